#pragma once

#include <QObject>

class QSoundEffect;

// The arrival sound "msg.wav" from beside the program, played without waiting. Where the
// machine has no audio output or the file is missing, nothing is played and nothing is said.
class ArrivalSound : public QObject
{
    Q_OBJECT

public:
    explicit ArrivalSound(QObject* parent = nullptr);

    // True when the sound was started.
    bool Play();

private:
    QSoundEffect* m_effect = nullptr;
};
