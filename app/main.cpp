// The start-up routine: the limits and the alternatives list, then the main window, loaded
// disabled behind the splash window, which enables it when it is dismissed.

#include <QApplication>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QMenu>
#include <QWindow>

#include "core/SharedState.h"
#include "generation/RandomSet.h"
#include "ui/frmMain.h"
#include "ui/frmSplash.h"
#include "ui/platform/Dialogs.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("sequora"));

    // The start-up options. --help and unknown options print and end the program here, before
    // any window is shown.
    QCommandLineParser options;
    options.setApplicationDescription(
        QStringLiteral("Scores response sequences from random generation tasks."));
    options.addHelpOption();
    const QCommandLineOption runMenuOption(
        QStringLiteral("run-menu"),
        QStringLiteral("Show the Run menu, which scores many pseudo-random sets into one "
                       "results file."));
    options.addOption(runMenuOption);
    options.process(app);

    sequora::SharedState state;
    state.MaxSampleSize = sequora::kMaxSampleSize;
    state.MaxAlternatives = sequora::kMaxAlternatives;
    state.Alternatives.assign(static_cast<std::size_t>(state.MaxAlternatives) + 1, std::string());

    sequora::ui::WidgetDialogs dialogs;
    // One generator for the program: Generate reseeds it for every set, the splash window's
    // digits draw from it without reseeding.
    sequora::PseudoRandomSource random;

    // The splash window is shown first, without its OK button, and stays in front of the main
    // window as a window it owns. It is not the main window's child widget: a child would be
    // disabled together with the main window.
    sequora::ui::frmSplash splash;
    splash.setRandomDraw([&random] { return random.next(); });
    splash.hideOK();
    splash.show();
    QCoreApplication::processEvents();

    sequora::ui::frmMain mainWindow(state, dialogs, random);
    if (options.isSet(runMenuOption)) mainWindow.mnuRun->menuAction()->setVisible(true);
    mainWindow.winId();
    splash.windowHandle()->setTransientParent(mainWindow.windowHandle());
    QObject::connect(&splash, &sequora::ui::frmSplash::unloaded, &mainWindow,
                     [&mainWindow] { mainWindow.setEnabled(true); });

    mainWindow.show();
    splash.raise();
    splash.showOK();

    return app.exec();
}
