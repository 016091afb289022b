#include "ui/TaskWindow.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "ui/TaskTone.h"
#include "ui/WindowControls.h"
#include "ui/platform/Text.h"

namespace sequora::ui {

using task::kNanosecondsPerMillisecond;
using task::Nanoseconds;

namespace {

// How long before its onset the timer wakes, to wait out the rest on the clock: a precise timer
// may fire up to a millisecond late.
constexpr Nanoseconds kWakeEarly = 2 * kNanosecondsPerMillisecond;

QFont Sized(int pixels, bool bold = false) {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

}  // namespace

BeatLamp::BeatLamp(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("lamp"));
    setMinimumSize(160, 160);
}

void BeatLamp::setLit(bool lit) {
    if (lit == m_lit) return;
    m_lit = lit;
    repaint();  // now, not at the next turn of the event loop: the flash is the beat's onset
}

void BeatLamp::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int side = std::min(width(), height()) - 8;
    const QRect circle((width() - side) / 2, (height() - side) / 2, side, side);
    painter.setPen(QPen(QColor(0x70, 0x70, 0x70), 3));
    painter.setBrush(m_lit ? QColor(0xF5, 0xF5, 0xF0) : QColor(0x38, 0x38, 0x38));
    painter.drawEllipse(circle);
}

TaskWindow::TaskWindow(const TaskOptions& options, Dialogs& dialogs, const task::Clock& clock,
                       const QString& stamp, QWidget* parent)
    : QWidget(parent, Qt::Window),
      m_options(options),
      m_dialogs(dialogs),
      m_clock(clock),
      m_session(std::make_unique<task::PacedSession>(options.settings, clock, toBytes(stamp))) {
    setObjectName(QStringLiteral("TaskWindow"));
    setWindowTitle(QStringLiteral("Paced Task - %1").arg(toQString(options.settings.participant)));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    QPalette dark = palette();
    dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::WindowText, QColor(0xE8, 0xE8, 0xE8));
    setPalette(dark);
    resize(1024, 720);

    createPages();
    createKeyMap();

    m_wakeTimer = new QTimer(this);
    m_wakeTimer->setSingleShot(true);
    m_wakeTimer->setTimerType(Qt::PreciseTimer);
    m_flashTimer = new QTimer(this);
    m_flashTimer->setSingleShot(true);
    m_flashTimer->setTimerType(Qt::PreciseTimer);
    connect(m_wakeTimer, &QTimer::timeout, this, &TaskWindow::wake);
    connect(m_flashTimer, &QTimer::timeout, this, [this] { lamp->setLit(false); });
}

TaskWindow::~TaskWindow() = default;

void TaskWindow::createPages() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(60, 40, 60, 30);
    pages = named(new QStackedWidget, "pages");
    layout->addWidget(pages, 1);

    auto* instructions = new QWidget;
    auto* column = new QVBoxLayout(instructions);
    lblInstructions = named(new QLabel(m_options.instructions), "lblInstructions");
    lblInstructions->setWordWrap(true);
    lblInstructions->setFont(Sized(26));
    lblInstructions->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lblBegin = named(new QLabel(QStringLiteral("Press Space to begin")), "lblBegin");
    lblBegin->setFont(Sized(32, true));
    lblBegin->setAlignment(Qt::AlignCenter);
    column->addStretch(1);
    column->addWidget(lblInstructions, 0, Qt::AlignHCenter);
    column->addSpacing(40);
    column->addWidget(lblBegin);
    column->addStretch(1);
    pages->addWidget(instructions);

    auto* beats = new QWidget;
    auto* beatColumn = new QVBoxLayout(beats);
    lblPractice = named(new QLabel, "lblPractice");
    lblPractice->setFont(Sized(24));
    lblPractice->setAlignment(Qt::AlignCenter);
    lblPractice->setMinimumHeight(40);
    lamp = new BeatLamp;
    beatColumn->addWidget(lblPractice);
    beatColumn->addStretch(1);
    beatColumn->addWidget(lamp, 0, Qt::AlignCenter);
    beatColumn->addStretch(1);
    pages->addWidget(beats);

    auto* end = new QWidget;
    auto* endColumn = new QVBoxLayout(end);
    lblEnd = named(new QLabel(QStringLiteral("Thank you. The session is over.")), "lblEnd");
    lblEnd->setFont(Sized(32, true));
    lblEnd->setAlignment(Qt::AlignCenter);
    auto* closing = new QLabel(QStringLiteral("Space closes this window."));
    closing->setFont(Sized(16));
    closing->setAlignment(Qt::AlignCenter);
    endColumn->addStretch(1);
    endColumn->addWidget(lblEnd);
    endColumn->addSpacing(24);
    endColumn->addWidget(closing);
    endColumn->addStretch(1);
    pages->addWidget(end);

    keyMap = named(new QWidget, "keyMap");
    layout->addWidget(keyMap, 0, Qt::AlignHCenter);
    if (m_options.signal != PacingSignal::Flash) m_tone = new TaskTone(this);
    lblSound = named(new QLabel(m_tone && !m_tone->ready()
                                    ? QStringLiteral("Sound skipped: %1; the flash paces the "
                                                     "beats.")
                                          .arg(m_tone->note())
                                    : QString()),
                     "lblSound");
    lblSound->setFont(Sized(14));
    lblSound->setAlignment(Qt::AlignCenter);
    QPalette muted = lblSound->palette();
    muted.setColor(QPalette::WindowText, QColor(0x90, 0x90, 0x90));
    lblSound->setPalette(muted);
    layout->addWidget(lblSound);
}

void TaskWindow::createKeyMap() {
    auto* grid = new QGridLayout(keyMap);
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(4);
    const auto& s = m_options.settings;
    const int perRow = 12;
    for (std::size_t i = 0; i < s.alternatives.size(); ++i) {
        const QString key = QString(QChar::fromLatin1(s.keys[i])).toUpper();
        const QString alternative = toQString(s.alternatives[i]);
        // A key that is its alternative is shown once; an assigned one with what it stands for.
        const bool same = alternative.compare(key, Qt::CaseInsensitive) == 0;
        const QString caption = same ? key : QStringLiteral("%1\n%2").arg(key, alternative);
        QWidget* cell;
        if (m_options.onScreenButtons) {
            auto* button = new QPushButton(caption);
            button->setFocusPolicy(Qt::NoFocus);
            button->setMinimumSize(96, 80);
            // Pressing must not look like feedback: the button only shows that it is pressed.
            button->setStyleSheet(QStringLiteral(
                "QPushButton { background: #383838; color: #e8e8e8; border: 2px solid #777;"
                " border-radius: 6px; padding: 6px 16px; }"
                " QPushButton:pressed { background: #505050; }"));
            const QString name(QChar::fromLatin1(s.keys[i]));
            connect(button, &QPushButton::pressed, this,
                    [this, name] { respond(name, m_clock.now()); });
            cell = button;
        } else {
            auto* label = new QLabel(caption);
            label->setAlignment(Qt::AlignCenter);
            label->setMinimumSize(64, same ? 52 : 72);
            label->setFrameShape(QFrame::Box);
            label->setContentsMargins(10, 2, 10, 2);
            cell = label;
        }
        cell->setFont(Sized(24, true));
        const int row = static_cast<int>(i) / perRow;
        const int column = static_cast<int>(i) % perRow;
        grid->addWidget(cell, row, column);
    }
}

void TaskWindow::begin() {
    if (const auto problem = m_session->begin()) {
        m_dialogs.message(*problem);
        return;
    }
    pages->setCurrentIndex(1);
    lblPractice->setText(QString());
    schedule();
}

void TaskWindow::schedule() {
    const Nanoseconds wait = m_session->nextWake() - kWakeEarly - m_clock.now();
    m_wakeTimer->start(
        static_cast<int>(std::max<Nanoseconds>(0, wait / kNanosecondsPerMillisecond)));
}

void TaskWindow::wake() {
    if (m_session->phase() != task::PacedSession::Phase::Running) return;
    const Nanoseconds due = m_session->nextWake();
    // The last stretch waited out on the clock, for at most a little more than that stretch of
    // real time (a clock that a test moves by hand stands still meanwhile).
    QElapsedTimer waited;
    waited.start();
    while (m_clock.now() < due && due - m_clock.now() <= kWakeEarly &&
           waited.nsecsElapsed() <= 2 * kWakeEarly) {
    }
    if (m_clock.now() < due) {  // woken far too early (a timer of coarse resolution)
        schedule();
        return;
    }
    const task::PacedSession::Step step = m_session->advance();
    if (step.beatStarted) present(step);
    if (step.finished) {
        end();
        return;
    }
    schedule();
}

void TaskWindow::present(const task::PacedSession::Step& step) {
    Presentation shown{m_session->onset(step.beat), 0};
    const auto flash = [&] {
        lamp->setLit(true);
        m_flashTimer->start(std::min(120, m_options.settings.paceMs / 4));
        shown.flashed = true;
        shown.presented = m_clock.now();
    };
    const bool toneReady = m_tone && m_tone->ready();
    if (m_options.signal != PacingSignal::Tone || !toneReady) flash();
    if (toneReady) {
        if (m_tone->play()) {
            shown.toneStarted = m_clock.now();
            if (!shown.flashed) shown.presented = shown.toneStarted;
        } else if (!shown.flashed) {
            flash();  // the tone alone, and it would not start
        }
    }
    m_presentations.push_back(shown);
    lblPractice->setText(step.practice ? QStringLiteral("Practice") : QString());
}

void TaskWindow::respond(const QString& name, Nanoseconds at) { m_session->key(toBytes(name), at); }

void TaskWindow::keyPressEvent(QKeyEvent* event) {
    const Nanoseconds delivered = m_clock.now();
    if (event->isAutoRepeat()) return;
    const auto phase = m_session->phase();
    if (phase == task::PacedSession::Phase::Finished) {
        if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Escape ||
            event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            close();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        if (phase == task::PacedSession::Phase::Running) {
            pauseAndAsk();
        } else if (phase == task::PacedSession::Phase::Instructions) {
            close();
        }
        return;
    }
    if (phase == task::PacedSession::Phase::Instructions) {
        if (event->key() == Qt::Key_Space) begin();
        return;
    }
    if (phase != task::PacedSession::Phase::Running) return;
    const QString text = event->text();
    const QString name = !text.isEmpty() && text[0].isPrint()
                             ? text
                             : QKeySequence(event->key()).toString(QKeySequence::PortableText);
    respond(name, m_eventClock.map(event->timestamp(), delivered));
}

// Lines of the instructions stay short enough to read on a wide screen. The label's height is
// set for that width: a stacked layout never asks a wrapped label for its height at a width,
// and a label given less than it needs is cut off.
void TaskWindow::resizeEvent(QResizeEvent* event) {
    const int width = std::min(1100, std::max(200, event->size().width() - 120));
    lblInstructions->setFixedSize(width, lblInstructions->heightForWidth(width));
    QWidget::resizeEvent(event);
}

// A release is no response, but its timestamp tells the event clock's offset as well as a press.
void TaskWindow::keyReleaseEvent(QKeyEvent* event) {
    m_eventClock.map(event->timestamp(), m_clock.now());
    QWidget::keyReleaseEvent(event);
}

void TaskWindow::pauseAndAsk() {
    m_session->pause();
    m_wakeTimer->stop();
    lamp->setLit(false);
    lblPractice->setText(QStringLiteral("Paused"));
    const int given = m_session->responsesGiven();
    m_asking = true;
    const Answer answer = m_dialogs.question(
        QStringLiteral("The session is paused.\r\rStop it now and keep the %1 collected so far?")
            .arg(given == 1 ? QStringLiteral("1 response")
                            : QStringLiteral("%1 responses").arg(given)),
        QStringLiteral("Paced Task"));
    m_asking = false;
    if (answer == Answer::Yes) {
        end();
        return;
    }
    lblPractice->setText(QString());
    m_session->resume();
    schedule();
}

void TaskWindow::end() {
    m_wakeTimer->stop();
    m_flashTimer->stop();
    lamp->setLit(false);
    const task::SessionFiles files = m_session->finish();
    pages->setCurrentIndex(2);
    keyMap->hide();
    lblSound->hide();
    if (m_session->recoveryError()) m_dialogs.message(*m_session->recoveryError());
    if (files.error) m_dialogs.message(*files.error);
    emit ended(files);
}

void TaskWindow::closeEvent(QCloseEvent* event) {
    const auto phase = m_session->phase();
    if (m_asking) {
        event->ignore();
        return;
    }
    if (phase == task::PacedSession::Phase::Running || phase == task::PacedSession::Phase::Paused) {
        m_session->pause();
        end();
    }
    event->accept();
}

}  // namespace sequora::ui
