// Times the comparison with random sets for N = 1000 responses over k = 10 and k = 150:
//
//   ui_compare_timing [JOBS [SETS]]   (headless unless QT_QPA_PLATFORM or DISPLAY says otherwise)
//   taskset -c 0 ui_compare_timing 1   on one core
//
// JOBS: the threads of the engine's draw (default 1; 0: one per core). The window's draw scores
// on one thread per core. SETS: draw only that many sets in part 1, in place of 1000 and 10000
// (a short run, to see that it works).
//
// 1. the engine's draw and comparison (DrawBaseline and CompareWithDrawn) of 1000 and 10000
//    sets, and the results line's scores of those sets alone (what a multi-random run computes);
// 2. in the window: from the click on OK in the dialog to the first paint of the comparison
//    window, for 1000 sets.

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "api/Analysis.h"
#include "api/Scoring.h"
#include "files/ResultsLine.h"
#include "generation/RandomSet.h"
#include "run/OrderedWork.h"
#include "tests/support/ui/ScriptedDialogs.h"
#include "ui/CompareDialog.h"
#include "ui/GridEditing.h"
#include "ui/frmCompare.h"
#include "ui/frmMain.h"
#include "ui/platform/Dialogs.h"
#include "ui/platform/TextBox.h"

namespace {

double secondsOf(const QElapsedTimer& clock) {
    return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

std::vector<std::string> alternatives(int k) {
    std::vector<std::string> texts;
    for (int i = 1; i <= k; ++i) texts.push_back(std::to_string(i));
    return texts;
}

// Presses OK in the dialog once it is up and notes the first paint of the comparison window.
class OkWatcher : public QObject {
public:
    qint64 clickedAt = -1;
    qint64 shownAt = -1;
    QElapsedTimer clock;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint) return false;
        if (auto* dialog = qobject_cast<sequora::ui::CompareDialog*>(watched);
            dialog && clickedAt < 0) {
            clickedAt = 0;
            QTimer::singleShot(0, dialog, [this, dialog] {
                dialog->txtSeed->setText(QStringLiteral("1"));
                clock.start();
                clickedAt = 1;
                dialog->cmdOK->click();
            });
        } else if (auto* comparison = qobject_cast<sequora::ui::frmCompare*>(watched);
                   comparison && shownAt < 0) {
            shownAt = clock.nsecsElapsed();
            QTimer::singleShot(0, comparison, &QWidget::close);
        }
        return false;
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure as it is measured
    using namespace sequora;
    const int jobs = argc > 1 ? std::atoi(argv[1]) : 1;
    const std::vector<int> setCounts = argc > 2 ? std::vector<int>{std::max(1, std::atoi(argv[2]))}
                                                : std::vector<int>{1000, 10000};

    for (const int k : {10, 150}) {
        SequenceScorer participant(alternatives(k));
        participant.scoreCodes(RandomSets(k, 1000, 1, 12345).front());
        for (const int sets : setCounts) {
            std::atomic<bool> stop{false};
            QElapsedTimer clock;
            clock.start();
            const DrawnBaseline drawn =
                DrawBaseline(alternatives(k), 1000, {sets, 1, jobs}, {}, stop);
            const BaselineComparisonTable table =
                CompareWithDrawn(participant.state(), participant.extended(), drawn);
            const double all = secondsOf(clock);
            clock.start();
            SequenceScorer scorer(alternatives(k));
            RandomSetStream stream(k, 1000, 1);
            CalculationScope scope;
            scope.preferredLists = false;
            std::size_t bytes = 0;
            for (int set = 0; set < sets; ++set) {
                scorer.scoreCodes(stream.next(), scope);
                bytes += BuildResultsLine(scorer.state()).size();
                (void)ComparedValuesOf(scorer.state());
            }
            const double scores = secondsOf(clock);
            std::printf(
                "N = 1000, k = %3d, %5d sets, %d threads: draw and compare %.2f s "
                "(results line's scores alone, one thread: %.2f s; %d lines compared, "
                "%zu bytes)\n",
                k, sets, WorkerCount(jobs), all, scores, table.baselineCount, bytes);
        }
    }

    SharedState state;
    ui::ScriptedDialogs dialogs;
    PseudoRandomSource random(7);
    ui::frmMain window(state, dialogs, random);
    window.setEnabled(true);
    window.show();
    for (const int k : {10, 150}) {
        for (int i = 1; i <= state.MaxAlternatives; ++i)
            state.Alternatives[i] = i <= k ? std::to_string(i) : std::string();
        state.AlternativeCount = static_cast<std::int16_t>(k);
        state.AlternativesDefined = true;
        window.Timer1_Timer();
        for (int i = 1; i <= state.MaxSampleSize; ++i)
            state.Responses[i] = state.Alternatives[1 + static_cast<int>(random.next() * k)];
        window.editing().showList();
        // The results window closes as soon as it is up (the calculation yields before it opens).
        QTimer closer;
        closer.setInterval(2);
        QObject::connect(&closer, &QTimer::timeout, [&closer] {
            if (QWidget* results = QApplication::activeModalWidget()) {
                closer.stop();
                results->close();
            }
        });
        closer.start();
        window.cmdCalculate->click();
        OkWatcher watcher;
        app.installEventFilter(&watcher);
        window.mnuCompare->trigger();
        app.removeEventFilter(&watcher);
        if (watcher.shownAt < 0) {
            std::fprintf(stderr, "the comparison window was not shown\n");
            return 1;
        }
        std::printf("N = 1000, k = %3d, 1000 sets: %.2f s from OK to the comparison window\n", k,
                    static_cast<double>(watcher.shownAt) / 1e9);
        state.ResponsesChanged = false;
    }
    return 0;
}
