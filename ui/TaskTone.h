#pragma once
// The tone of a paced task's beats. It is made once, when the session window opens (the
// samples of task::ToneSamples in the output device's own format, on an audio sink of that
// device), so that a beat only starts it. Starting opens a stream on the audio server (about a
// millisecond); Qt Multimedia 6.4 then hands the tone over at its next 20 ms tick, so the tone
// sounds a steady 20 ms plus the output's own latency after the start. Without an audio output
// device, and in a build without Qt Multimedia (ui/TaskToneSilent.cpp), there is no tone: ready()
// is false, note() says why, and the window paces with the flash.

#include <QObject>
#include <QString>

#include <memory>

namespace sequora::ui {

class TaskTone : public QObject {
    Q_OBJECT
public:
    explicit TaskTone(QObject* parent = nullptr);
    ~TaskTone() override;

    bool ready() const { return m_output != nullptr; }
    // Why there is no tone ("no audio output device was found"); empty when ready.
    const QString& note() const { return m_note; }
    // Starts the tone from its beginning, cutting short one that still sounds; false when it
    // could not be started (then the beat needs the flash).
    bool play();

    struct Output;

private:
    std::unique_ptr<Output> m_output;
    QString m_note;
};

// Why a tone could not sound now, as TaskTone's note(); empty when it could. For the set-up,
// which says so beside its choice of signal.
QString ToneUnavailableNote();

}  // namespace sequora::ui
