/*
 * Plays the message-arrival sound from beside the program without waiting. One QSoundEffect is
 * created on the first call that finds both the file and an audio output, and later calls reuse
 * it; without either, Play returns false.
 */
#include "community/ChatSound.h"

#include "base/Settings.h"
#include "widgets/Pictures.h"

#include <QAudioDevice>
#include <QFileInfo>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

ArrivalSound::ArrivalSound(QObject* parent) : QObject(parent) {}

bool ArrivalSound::Play()
{
    const QString file = ProgramFile(Pictures::MessageSound);
    if (!QFileInfo::exists(file) || QMediaDevices::audioOutputs().isEmpty())
        return false;
    if (!m_effect) {
        m_effect = new QSoundEffect(this);
        m_effect->setSource(QUrl::fromLocalFile(file));
    }
    m_effect->play();
    return true;
}
