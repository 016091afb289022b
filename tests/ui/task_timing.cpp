// Times the paced task's session window as it runs: how far each beat's presentation is from its
// scheduled onset, whether that error grows over the session (drift), and how far each response
// time is from the true one, with synthetic key events.
//
//   ui_task_timing [beats] [pace ms] [both|flash|tone]
//       (default 500 beats at 250 ms with tone and flash; headless unless QT_QPA_PLATFORM or
//       DISPLAY says otherwise)
//
// A key is "pressed" at a random moment of every beat (a precise timer fires then). Its event
// carries a timestamp in whole milliseconds of a window-system clock of its own origin, as real
// key events do, and is handed to the window 0 to 15 ms later (a busy event loop, a slow
// window system). The response time the session records is compared with the time from the
// beat's scheduled onset to the moment of the press.

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "task/Clock.h"
#include "task/KeyMap.h"
#include "tests/support/ui/ScriptedDialogs.h"
#include "ui/TaskWindow.h"
#include "ui/platform/Dialogs.h"

namespace {

using sequora::task::Nanoseconds;
constexpr double kMs = 1e6;

struct Summary {
    double median, p99, max;
};

Summary Summarise(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const auto at = [&](double q) {
        return values[static_cast<std::size_t>(
            std::lround(q * static_cast<double>(values.size() - 1)))];
    };
    return {at(0.5), at(0.99), values.back()};
}

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr && std::getenv("DISPLAY") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    const int beats = argc > 1 ? std::atoi(argv[1]) : 500;
    const int pace = argc > 2 ? std::atoi(argv[2]) : 250;
    const QString signal = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("both");

    QTemporaryDir folder;
    sequora::ui::TaskOptions options;
    auto& s = options.settings;
    s.participant = "bench";
    s.alternatives = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    s.keys = *sequora::task::AssignKeys(s.alternatives);
    s.responses = beats;
    s.paceMs = pace;
    s.practiceBeats = 0;
    s.outputFolder = folder.path().toStdString();
    options.instructions = QStringLiteral("benchmark");
    options.signal = signal == QLatin1String("flash")  ? sequora::ui::PacingSignal::Flash
                     : signal == QLatin1String("tone") ? sequora::ui::PacingSignal::Tone
                                                       : sequora::ui::PacingSignal::ToneAndFlash;
    options.fullScreen = false;

    sequora::task::SteadyClock clock;
    sequora::ui::ScriptedDialogs dialogs;
    sequora::ui::TaskWindow window(options, dialogs, clock, QStringLiteral("20000101-000000"));
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);

    // The window system's clock: whole milliseconds from an origin of its own.
    const Nanoseconds origin = clock.now() - 987654321LL * 1000;
    std::mt19937 random(2027);
    std::vector<double> truth(static_cast<std::size_t>(beats), -1);
    QEventLoop loop;
    QObject::connect(&window, &sequora::ui::TaskWindow::ended, &loop, &QEventLoop::quit);

    QTest::keyClick(&window, Qt::Key_Space);
    auto& session = window.session();
    // Each beat's press, timed from its scheduled onset.
    std::function<void(int)> pressIn = [&](int beat) {
        if (beat >= beats) return;
        // Inside the beat, 40 ms from its ends (a quarter of a short beat).
        const int margin = std::min(40, pace / 4);
        std::uniform_int_distribution<int> at(margin, pace - margin);
        const Nanoseconds target = session.onset(beat) + static_cast<Nanoseconds>(at(random) * kMs);
        const Nanoseconds wait = std::max<Nanoseconds>(0, target - clock.now());
        QTimer::singleShot(static_cast<int>(wait / 1000000), Qt::PreciseTimer, &window, [&, beat] {
            const Nanoseconds pressed = clock.now();
            truth[static_cast<std::size_t>(beat)] =
                static_cast<double>(pressed - session.onset(beat));
            const int key = static_cast<int>(random() % 10);
            auto* event = new QKeyEvent(QEvent::KeyPress, Qt::Key_0 + key, Qt::NoModifier,
                                        QString::number(key));
            event->setTimestamp(static_cast<quint64>((pressed - origin) / 1000000));
            std::uniform_int_distribution<int> late(0, 15);
            QTimer::singleShot(late(random), Qt::PreciseTimer, &window,
                               [&window, event] { QCoreApplication::postEvent(&window, event); });
            pressIn(beat + 1);
        });
    };
    pressIn(0);
    loop.exec();

    std::vector<double> schedule;
    std::vector<double> tone;
    for (const auto& p : window.presentations()) {
        schedule.push_back(static_cast<double>(p.presented - p.scheduled) / kMs);
        if (p.toneStarted >= 0)
            tone.push_back(static_cast<double>(p.toneStarted - p.scheduled) / kMs);
    }
    std::vector<double> response;
    int missed = 0;
    for (const auto& b : session.beats()) {
        const double t = truth[static_cast<std::size_t>(b.trial - 1)];
        if (b.missed() || t < 0) {
            ++missed;
            continue;
        }
        response.push_back(std::fabs(static_cast<double>(b.responseTime) - t) / kMs);
    }
    const Summary sched = Summarise(schedule);
    const Summary resp = Summarise(response);
    // Drift: the error of the last 50 presentations against the first 50, and the whole span
    // of the schedule against beats x pace.
    const std::size_t n = schedule.size();
    const std::size_t w = std::min<std::size_t>(50, n / 2);
    std::vector<double> first(schedule.begin(), schedule.begin() + static_cast<long>(w));
    std::vector<double> last(schedule.end() - static_cast<long>(w), schedule.end());
    const double drift = Summarise(last).median - Summarise(first).median;
    const auto& ps = window.presentations();
    const double span = static_cast<double>(ps.back().scheduled - ps.front().scheduled) / kMs;
    const QString sound = window.lblSound->text();
    std::printf("%d beats at %d ms, signal %s%s (%zu presented, %d without a response)\n", beats,
                pace, qPrintable(signal),
                options.signal == sequora::ui::PacingSignal::Flash
                    ? ""
                    : qPrintable(sound.isEmpty() ? QStringLiteral(", tone played")
                                                 : QStringLiteral(", ") + sound),
                n, missed);
    std::printf(
        "schedule error (presented - onset): median %.3f ms, 99th percentile %.3f ms, max %.3f "
        "ms\n",
        sched.median, sched.p99, sched.max);
    if (!tone.empty()) {
        const Summary started = Summarise(tone);
        std::printf(
            "tone started (start - onset, %zu beats): median %.3f ms, 99th percentile %.3f ms, "
            "max %.3f ms\n",
            tone.size(), started.median, started.p99, started.max);
    }
    std::printf(
        "drift: median error of the last %zu beats - first %zu: %+.3f ms; scheduled span "
        "%.3f ms for %zu x %d ms\n",
        w, w, drift, span, n - 1, pace);
    std::printf(
        "response time error |recorded - true|: median %.3f ms, 99th percentile %.3f ms, "
        "max %.3f ms (%zu responses, delivered 0-15 ms late)\n",
        resp.median, resp.p99, resp.max, response.size());
    return 0;
}
