// Times opening each window behind the results window, as the user sees it: from the click on
// its button to the first paint of the window, for N = 1000 responses over k alternatives.
//
//   ui_details_timing [k] [runs]          (k = 150 by default; headless unless QT_QPA_PLATFORM
//                                          or DISPLAY says otherwise)
//   ui_details_timing k show BUTTON [PREFIX]
//                                          leaves the window of one button open, for a look
//                                          (BUTTON: plot0 plot1 plot2 pairs adj phi results);
//                                          the alternatives are PREFIX1, PREFIX2, ...
//
// Prints the median of every window in milliseconds.

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/SharedState.h"
#include "generation/RandomSet.h"
#include "run/CalculationRun.h"
#include "tests/support/ui/ScriptedDialogs.h"
#include "ui/frmGraph.h"
#include "ui/frmResults.h"
#include "ui/platform/ChartView.h"
#include "ui/platform/Dialogs.h"

namespace {

// Notes the first paint of a window above the results window, then closes it. A graph window
// counts as shown when its chart is painted with its point labels laid out.
class FirstPaint : public QObject {
public:
    FirstPaint(QElapsedTimer& clock, QWidget* results) : m_clock(clock), m_results(results) {}
    qint64 shownAt = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && shownAt < 0) {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (!widget || widget->window() == m_results || !widget->window()->isModal())
                return false;
            auto* graph = qobject_cast<sequora::ui::frmGraph*>(widget->window());
            if (!graph ||
                (widget == graph->Graph1->viewport() && !graph->Graph1->placedLabels().empty())) {
                shownAt = m_clock.nsecsElapsed();
                QTimer::singleShot(0, widget->window(), &QWidget::close);
            }
        }
        return false;
    }

private:
    QElapsedTimer& m_clock;
    QWidget* m_results;
};

QPushButton* buttonOf(sequora::ui::frmResults& results, const std::string& name) {
    if (name.rfind("plot", 0) == 0) return results.cmdPlot.at(std::stoul(name.substr(4)));
    if (name == "pairs") return results.cmdPairs;
    if (name == "adj") return results.cmdAdj;
    if (name == "phi") return results.cmdPhi;
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    const int k = argc > 1 ? std::clamp(std::atoi(argv[1]), 2, 150) : 150;
    const bool show = argc > 3 && std::strcmp(argv[2], "show") == 0;
    const int runs = !show && argc > 2 ? std::max(1, std::atoi(argv[2])) : 15;

    sequora::SharedState state;
    sequora::PseudoRandomSource random(7);
    const std::string prefix = show && argc > 4 ? argv[4] : "";
    for (int i = 1; i <= k; ++i) state.Alternatives[i] = prefix + std::to_string(i);
    state.AlternativeCount = static_cast<std::int16_t>(k);
    state.AlternativesDefined = true;
    for (int i = 1; i <= state.MaxSampleSize; ++i)
        state.Responses[i] = state.Alternatives[1 + static_cast<int>(random.next() * k)];
    sequora::SilentDisplay display;
    if (sequora::RunCalculationCommand(state, display) != sequora::CalculationOutcome::Calculated) {
        std::fprintf(stderr, "the calculation was refused\n");
        return 1;
    }

    sequora::ui::ScriptedDialogs dialogs;
    sequora::ui::frmResults results(state, dialogs, nullptr);
    results.show();
    QCoreApplication::processEvents();
    if (show) {
        const std::string name = argv[3];
        if (name == "results") return app.exec();
        QPushButton* button = buttonOf(results, name);
        if (!button) return 2;
        QTimer::singleShot(0, button, &QPushButton::click);
        return app.exec();
    }

    for (const char* name : {"plot0", "plot1", "plot2", "pairs", "adj", "phi"}) {
        QPushButton* button = buttonOf(results, name);
        std::vector<double> times;
        for (int run = 0; run < runs && button->isEnabled(); ++run) {
            QElapsedTimer clock;
            FirstPaint watcher(clock, &results);
            app.installEventFilter(&watcher);
            clock.start();
            button->click();
            app.removeEventFilter(&watcher);
            if (watcher.shownAt < 0) {
                std::fprintf(stderr, "%s: no window was shown\n", name);
                return 1;
            }
            times.push_back(static_cast<double>(watcher.shownAt) / 1e6);
        }
        if (times.empty()) {
            std::printf("%-6s disabled\n", name);
            continue;
        }
        std::sort(times.begin(), times.end());
        std::printf("%-6s k = %3d: median %.2f ms, slowest %.2f ms (%d runs)\n", name, k,
                    times[times.size() / 2], times.back(), static_cast<int>(times.size()));
    }
    return 0;
}
