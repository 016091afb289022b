// The start-up routine: the limits and the alternatives list, then the main window, loaded
// disabled behind the splash window, which enables it when it is dismissed.

#include <QApplication>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QMenu>
#include <QWindow>
#include <cstdio>

#include "core/SharedState.h"
#include "generation/RandomSet.h"
#include "ui/frmMain.h"
#include "ui/frmSplash.h"
#include "ui/platform/Dialogs.h"

int main(int argc, char** argv) {
    QCoreApplication::setApplicationName(QStringLiteral("sequora"));
    QCoreApplication::setApplicationVersion(QStringLiteral(SEQUORA_VERSION));

    // The start-up options. --help, --version and unknown options print and end the program
    // here, before any window is shown.
    QCommandLineParser options;
    options.setApplicationDescription(
        QStringLiteral("Scores response sequences from random generation tasks. Response sets "
                       "are opened from the File menu once the response alternatives are "
                       "defined."));
    const QCommandLineOption helpOption = options.addHelpOption();
    const QCommandLineOption versionOption = options.addVersionOption();
    const QCommandLineOption runMenuOption(
        QStringLiteral("run-menu"),
        QStringLiteral("Show the Run menu, which scores many pseudo-random sets into one "
                       "results file."));
    options.addOption(runMenuOption);

    // --help and --version are answered without opening the display, so that they work on a
    // terminal without one. Options the parser does not know may be the windowing system's own
    // (-platform, -style); those are left to QApplication, which takes them out of argv first.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    if (options.parse(arguments) && (options.isSet(helpOption) || options.isSet(versionOption))) {
        QCoreApplication terminal(argc, argv);
        options.process(terminal);  // prints and ends the program
    }

    QApplication app(argc, argv);
    options.process(app);
    // A file named at start-up could only be refused: no alternatives set is defined before the
    // alternatives window has been closed once, and a response set is read against one.
    if (!options.positionalArguments().isEmpty()) {
        std::fprintf(stderr,
                     "sequora: %s: response sets are opened from the File menu, after the "
                     "response alternatives are defined\n",
                     qPrintable(options.positionalArguments().constFirst()));
        return 1;
    }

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
