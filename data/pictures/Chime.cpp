#include "Drawings.h"

#include <QDataStream>
#include <QIODevice>

#include <cmath>
#include <numbers>
#include <vector>

namespace Paint {
namespace {

constexpr int SampleRate = 44100;
constexpr double Duration = 1.0; // seconds

// One soft bell-like note: a sine with two quiet overtones, a short attack and a slow decay.
double Note(double frequency, double t)
{
    if (t < 0)
        return 0;
    const double attack = std::min(1.0, t / 0.006);
    const double decay = std::exp(-t / 0.32);
    const double w = 2 * std::numbers::pi * frequency * t;
    return attack * decay * (std::sin(w) + 0.22 * std::sin(2 * w) + 0.06 * std::sin(3 * w));
}

// "Ding-dong": E6 then C6, the second note 180 ms after the first.
std::vector<double> Chime()
{
    const int count = int(SampleRate * Duration);
    std::vector<double> samples(std::size_t(count), 0.0);
    double peak = 0;
    for (int i = 0; i < count; ++i) {
        const double t = double(i) / SampleRate;
        const double tail = std::min(1.0, (Duration - t) / 0.05); // fade to silence
        const double value = (Note(1318.51, t) + Note(1046.50, t - 0.18)) * tail;
        samples[std::size_t(i)] = value;
        peak = std::max(peak, std::abs(value));
    }
    for (double& value : samples)
        value *= 0.55 / peak; // comfortably below full scale
    return samples;
}

} // namespace

QByteArray ChimeWav()
{
    const std::vector<double> samples = Chime();
    const quint32 dataBytes = quint32(samples.size() * 2);
    QByteArray wav;
    QDataStream out(&wav, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + dataBytes);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) // PCM, mono
        << quint32(SampleRate) << quint32(SampleRate * 2) << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << dataBytes;
    for (double value : samples)
        out << qint16(std::lround(value * 32767));
    return wav;
}

} // namespace Paint
