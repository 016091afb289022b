// The memory of the comparison with random sets, as the program uses it: a set of N responses
// over k alternatives is calculated in the main window, "Compare with Random Sets..." draws SETS
// random sets (seed 1) and opens the comparison window, which is closed as soon as it has been
// painted. Prints the resident memory before the draw, its peak (the kernel's high-water mark)
// and what is left once the window has closed, in megabytes:
//
//   ui_compare_memory [SETS [K [N [FILE]]]]   (default 100000 sets, k = 150, N = 1000)
//
// With FILE, "Save Baseline..." appends the sets' lines to FILE before the window closes, and the
// peak includes the save.
//
// scripts/bench-compare-memory.sh runs it, also under /usr/bin/time -v.

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/support/ui/ScriptedDialogs.h"
#include "ui/CompareDialog.h"
#include "ui/GridEditing.h"
#include "ui/frmCompare.h"
#include "ui/frmMain.h"
#include "ui/platform/Dialogs.h"
#include "ui/platform/TextBox.h"

namespace {

// A line of /proc/self/status ("VmRSS:", "VmHWM:") in megabytes.
double statusMegabytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string name;
    while (status >> name) {
        if (name == field) {
            double kilobytes = 0;
            status >> kilobytes;
            return kilobytes / 1024;
        }
        std::getline(status, name);
    }
    return -1;
}

// Resets the high-water mark to the memory now resident, so that the peak is the draw's own.
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Sets the number of sets and the seed in the dialog once it is up and presses OK; closes the
// comparison window once it has been painted, noting the memory it holds.
class Driver : public QObject {
public:
    int sets = 100000;
    QString saveTo;
    sequora::ui::ScriptedDialogs* dialogs = nullptr;
    bool clicked = false;
    bool shown = false;
    double shownMegabytes = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint) return false;
        if (auto* dialog = qobject_cast<sequora::ui::CompareDialog*>(watched); dialog && !clicked) {
            clicked = true;
            QTimer::singleShot(0, dialog, [this, dialog] {
                dialog->txtSets->setText(QString::number(sets));
                dialog->txtSeed->setText(QStringLiteral("1"));
                dialog->cmdOK->click();
            });
        } else if (auto* comparison = qobject_cast<sequora::ui::frmCompare*>(watched);
                   comparison && !shown) {
            shown = true;
            shownMegabytes = statusMegabytes("VmRSS:");
            QTimer::singleShot(0, comparison, [this, comparison] {
                if (!saveTo.isEmpty()) {
                    dialogs->pickFile(saveTo);
                    comparison->cmdSave->click();
                }
                comparison->close();
            });
        }
        return false;
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    using namespace sequora;
    const int sets = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int k = argc > 2 ? std::atoi(argv[2]) : 150;
    const int n = argc > 3 ? std::atoi(argv[3]) : 1000;

    SharedState state;
    ui::ScriptedDialogs dialogs;
    PseudoRandomSource random(7);
    ui::frmMain window(state, dialogs, random);
    window.setEnabled(true);
    window.show();
    for (int i = 1; i <= state.MaxAlternatives; ++i)
        state.Alternatives[i] = i <= k ? std::to_string(i) : std::string();
    state.AlternativeCount = static_cast<std::int16_t>(k);
    state.AlternativesDefined = true;
    window.Timer1_Timer();
    for (int i = 1; i <= n; ++i)
        state.Responses[i] = state.Alternatives[1 + static_cast<int>(random.next() * k)];
    window.editing().showList();
    // The results window closes as soon as it is up.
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
    app.processEvents();

    const double start = statusMegabytes("VmRSS:");
    resetPeak();
    Driver driver;
    driver.sets = sets;
    driver.dialogs = &dialogs;
    if (argc > 4) driver.saveTo = QString::fromLocal8Bit(argv[4]);
    app.installEventFilter(&driver);
    window.mnuCompare->trigger();
    app.removeEventFilter(&driver);
    if (!driver.shown) {
        std::fprintf(stderr, "the comparison window was not shown\n");
        return 1;
    }
    app.processEvents();
    const double peak = statusMegabytes("VmHWM:");
    const double after = statusMegabytes("VmRSS:");
    std::printf(
        "N = %d, k = %d, %d sets: resident %.1f MB before the draw, peak %.1f MB, %.1f MB with "
        "the window open, %.1f MB after it closed (%.1f MB above the start)%s\n",
        n, k, sets, start, peak, driver.shownMegabytes, after, after - start,
        driver.saveTo.isEmpty() ? "" : "; the baseline saved");
    return 0;
}
