// The tone with Qt Multimedia (see TaskTone.h).

#include "ui/TaskTone.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QCoreApplication>
#include <QMediaDevices>

#include <cmath>
#include <cstring>

#include "task/Tone.h"

namespace sequora::ui {

namespace {

// The device's own rate and channels, so that nothing is resampled or mixed at the start of a
// beat, in one of the two sample formats made here.
QAudioFormat OutputFormat(const QAudioDevice& device) {
    QAudioFormat format = device.preferredFormat();
    if (format.sampleRate() <= 0 || format.channelCount() <= 0) return {};
    for (const QAudioFormat::SampleFormat sampleFormat :
         {format.sampleFormat(), QAudioFormat::Int16, QAudioFormat::Float}) {
        if (sampleFormat != QAudioFormat::Int16 && sampleFormat != QAudioFormat::Float) continue;
        format.setSampleFormat(sampleFormat);
        if (device.isFormatSupported(format)) return format;
    }
    return {};
}

// The samples in `format`, each on every channel.
QByteArray Pcm(const std::vector<float>& samples, const QAudioFormat& format) {
    const int channels = format.channelCount();
    QByteArray bytes(static_cast<qsizetype>(samples.size()) * format.bytesPerFrame(),
                     Qt::Uninitialized);
    char* out = bytes.data();
    for (const float v : samples) {
        for (int c = 0; c < channels; ++c) {
            if (format.sampleFormat() == QAudioFormat::Int16) {
                const auto s = static_cast<qint16>(std::lround(v * 32767.0f));
                std::memcpy(out, &s, sizeof s);
                out += sizeof s;
            } else {
                std::memcpy(out, &v, sizeof v);
                out += sizeof v;
            }
        }
    }
    return bytes;
}

const QString kNoDevice = QStringLiteral("no audio output device was found");
const QString kNoFormat = QStringLiteral("the audio output takes no format the tone is made in");

}  // namespace

// The sink is handed to the event loop to be deleted: deleting one makes Qt's audio backend
// run the event loop on the spot, which would deliver events to a session window in the middle
// of its own destruction. Until then it belongs to the application, so it is never leaked; the
// tone it reads is its child and goes with it.
struct TaskTone::Output {
    Output(const QAudioDevice& device, const QAudioFormat& format, const QByteArray& pcm)
        : sink(new QAudioSink(device, format, QCoreApplication::instance())),
          buffer(new QBuffer(sink)) {
        buffer->setData(pcm);
        buffer->open(QIODevice::ReadOnly);
    }
    ~Output() {
        sink->stop();
        sink->deleteLater();
    }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    QAudioSink* sink;
    QBuffer* buffer;
};

TaskTone::TaskTone(QObject* parent) : QObject(parent) {
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) {
        m_note = kNoDevice;
        return;
    }
    const QAudioFormat format = OutputFormat(device);
    if (!format.isValid()) {
        m_note = kNoFormat;
        return;
    }
    task::ToneShape shape;
    shape.sampleRate = format.sampleRate();
    m_output = std::make_unique<Output>(device, format, Pcm(task::ToneSamples(shape), format));
}

TaskTone::~TaskTone() = default;

bool TaskTone::play() {
    if (!m_output) return false;
    QAudioSink& sink = *m_output->sink;
    if (sink.state() != QAudio::StoppedState) sink.stop();
    m_output->buffer->seek(0);
    sink.start(m_output->buffer);
    return sink.state() != QAudio::StoppedState;
}

QString ToneUnavailableNote() {
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) return kNoDevice;
    return OutputFormat(device).isValid() ? QString() : kNoFormat;
}

}  // namespace sequora::ui
