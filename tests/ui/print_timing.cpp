// Times a full printout (every measure ticked) drawn into a PDF file, for N = 1000 responses over
// k = 150 alternatives unless other sizes are given.
//
//   ui_print_timing [runs] [file.pdf] [k N]
//
// Prints every run and the median in milliseconds; with a file name the last run's PDF is kept
// there, for looking at.

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/Display.h"
#include "core/SharedState.h"
#include "generation/RandomSet.h"
#include "run/CalculationRun.h"
#include "ui/Printout.h"
#include "ui/platform/PrinterSurface.h"

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    QTemporaryDir folder;
    const QString kept = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    const int k = argc > 4 ? std::atoi(argv[3]) : 150;
    const int n = argc > 4 ? std::atoi(argv[4]) : 1000;

    sequora::SharedState state;
    sequora::PseudoRandomSource random(7);
    for (int i = 1; i <= k; ++i) state.Alternatives[i] = std::to_string(i);
    state.AlternativeCount = static_cast<std::int16_t>(k);
    for (int i = 1; i <= n; ++i)
        state.Responses[i] = state.Alternatives[1 + static_cast<int>(random.next() * k)];
    sequora::SilentDisplay display;
    if (sequora::RunCalculationCommand(state, display) != sequora::CalculationOutcome::Calculated) {
        std::fprintf(stderr, "the set was not calculated\n");
        return 1;
    }
    state.PrintSelection.fill(-1);
    state.PrintTitle = "Timing of a full printout";

    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        const QString file = !kept.isEmpty() && run == runs - 1
                                 ? kept
                                 : folder.filePath(QStringLiteral("run%1.pdf").arg(run));
        QElapsedTimer clock;
        clock.start();
        auto surface = sequora::ui::PrinterSurface::toPdfFile(file);
        surface->choosePrinter(QString::fromStdString(state.PrintTitle));
        sequora::ui::Printout printout(state, *surface, display, '.');
        if (const auto failure = printout.Print()) {
            std::fprintf(stderr, "printing failed: %s\n", qPrintable(*failure));
            return 1;
        }
        times.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        std::printf("run %2d: %.2f ms\n", run + 1, times.back());
    }
    std::sort(times.begin(), times.end());
    std::printf("N = %d, k = %d: median %.2f ms for a full printout drawn into a PDF file\n", n, k,
                times[times.size() / 2]);
    return 0;
}
