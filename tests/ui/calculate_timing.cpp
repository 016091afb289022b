// Times the Calculate command as the user sees it: from the click on cmdCalculate to the first
// paint of the results window, for N = 1000 responses over k = 150 alternatives.
//
//   ui_calculate_timing [runs]      (headless unless QT_QPA_PLATFORM or DISPLAY says otherwise)
//   taskset -c 0 ui_calculate_timing   on one core
//
// Prints every run and the median in milliseconds, then the time of the commands that fill all
// 1000 cells of the response grid (Generate, Paste, Open, Empty Grid), then the time of a
// multi-random run of 1000 sets of 1000 responses over 150 and over 10 alternatives, in the
// window (every set drawn into the grid, scored and appended to a results file).

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/SharedState.h"
#include "generation/RandomSet.h"
#include "tests/support/ui/ScriptedDialogs.h"
#include "ui/GridEditing.h"
#include "ui/frmMain.h"
#include "ui/frmResults.h"
#include "ui/platform/Dialogs.h"
#include "ui/platform/TextBox.h"

namespace {

// Notes the first paint of a results window, then closes it.
class ResultsWatcher : public QObject {
public:
    explicit ResultsWatcher(QElapsedTimer& clock) : m_clock(clock) {}
    qint64 shownAt = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && shownAt < 0) {
            if (auto* results = qobject_cast<sequora::ui::frmResults*>(watched)) {
                shownAt = m_clock.nsecsElapsed();
                QTimer::singleShot(0, results, &QWidget::close);
            }
        }
        return false;
    }

private:
    QElapsedTimer& m_clock;
};

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;

    sequora::SharedState state;
    sequora::ui::ScriptedDialogs dialogs;
    sequora::PseudoRandomSource random(7);
    sequora::ui::frmMain window(state, dialogs, random);
    window.setEnabled(true);
    window.show();

    for (int i = 1; i <= state.MaxAlternatives; ++i) state.Alternatives[i] = std::to_string(i);
    state.AlternativeCount = state.MaxAlternatives;
    state.AlternativesDefined = true;
    window.Timer1_Timer();
    for (int i = 1; i <= state.MaxSampleSize; ++i)
        state.Responses[i] = state.Alternatives[1 + static_cast<int>(random.next() * 150)];
    window.editing().showList();
    QCoreApplication::processEvents();

    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        ResultsWatcher watcher(clock);
        app.installEventFilter(&watcher);
        clock.start();
        window.cmdCalculate->click();
        app.removeEventFilter(&watcher);
        if (watcher.shownAt < 0 || !dialogs.messages.empty()) {
            std::fprintf(stderr, "the results window was not shown\n");
            return 1;
        }
        times.push_back(static_cast<double>(watcher.shownAt) / 1e6);
        std::printf("run %2d: %.2f ms\n", run + 1, times.back());
    }
    std::sort(times.begin(), times.end());
    std::printf("N = %d, k = %d: median %.2f ms from the click to the results window shown\n",
                static_cast<int>(state.ResponseCount), static_cast<int>(state.AlternativeCount),
                times[times.size() / 2]);

    const auto timed = [](const char* name, const std::function<void()>& command) {
        QElapsedTimer clock;
        clock.start();
        command();
        QCoreApplication::processEvents();  // the repaint that shows the result
        std::printf("%-24s %.2f ms\n", name, static_cast<double>(clock.nsecsElapsed()) / 1e6);
    };
    state.ResponsesChanged = false;
    window.txtSize->setText(QStringLiteral("1000"));
    timed("Generate 1000", [&] { window.cmdGenerate->click(); });
    QStringList items;
    for (int i = 1; i <= 1000; ++i) items.append(QString::number(1 + i % 150));
    QGuiApplication::clipboard()->setText(items.join(QLatin1Char(' ')));
    window.editing().setCurrentAndHighlight(1, 1);
    timed("Paste 1000", [&] { window.mnuPaste->trigger(); });
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("set.txt"));
    state.ResponsesChanged = false;
    dialogs.pickFile(file);
    timed("Save 1000", [&] { window.mnuSaveResp->trigger(); });
    dialogs.pickFile(file);
    timed("Open 1000", [&] { window.mnuOpenResp->trigger(); });
    timed("Empty Grid of 1000", [&] { window.cmdClear->click(); });
    state.ResponsesChanged = false;

    for (const int k : {150, 10}) {
        for (int i = 1; i <= state.MaxAlternatives; ++i)
            state.Alternatives[i] = i <= k ? std::to_string(i) : std::string();
        state.AlternativeCount = static_cast<std::int16_t>(k);
        window.Timer1_Timer();
        state.MultiRandomSampleSize = 1000;
        state.MultiRandomIterations = 1000;
        window.txtSize->setText(QStringLiteral("1000"));
        const QString results = folder.filePath(QStringLiteral("multi-%1.txt").arg(k));
        dialogs.clear();
        dialogs.pickFile(results);
        QElapsedTimer clock;
        clock.start();
        window.MultiRandom();
        QCoreApplication::processEvents();
        const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        QFile file(results);
        int lines = 0;
        if (file.open(QIODevice::ReadOnly))
            while (!file.readLine().isEmpty()) ++lines;
        if (lines != 1000 || dialogs.messages.size() != 1) {
            std::fprintf(stderr, "the multi-random run over k = %d wrote %d lines\n", k, lines);
            return 1;
        }
        std::printf("Multi-random run, 1000 sets x 1000 responses, k = %3d: %.2f s\n", k, seconds);
        state.ResponsesChanged = false;
    }
    return 0;
}
