// The start-up routine: the limits and the alternatives list, then the main window, loaded
// disabled behind the splash window, which enables it when it is dismissed.

#include <QApplication>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QMenu>
#include <QWindow>
#include <cstdio>
#include <optional>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h, whose declarations it uses.
#include <shellapi.h>
#endif

#include "core/SharedState.h"
#include "generation/RandomSet.h"
#include "ui/PacedTask.h"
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
    // The paced task for lab use: with every value given the session starts at its
    // instructions, without the set-up dialog and without the splash window.
    const QCommandLineOption taskOption(
        QStringLiteral("task"),
        QStringLiteral("Run the paced random generation task (Task > Run Paced Task...). With "
                       "every value below given, the session starts at its instructions."));
    const QCommandLineOption participantOption(QStringLiteral("participant"),
                                               QStringLiteral("The participant's id."),
                                               QStringLiteral("ID"));
    const QCommandLineOption alternativesOption(QStringLiteral("alternatives"),
                                                QStringLiteral("The alternatives file."),
                                                QStringLiteral("FILE"));
    const QCommandLineOption responsesOption(QStringLiteral("responses"),
                                             QStringLiteral("The number of responses."),
                                             QStringLiteral("N"));
    const QCommandLineOption paceOption(QStringLiteral("pace"),
                                        QStringLiteral("The pace in milliseconds per beat."),
                                        QStringLiteral("MS"));
    const QCommandLineOption practiceOption(QStringLiteral("practice"),
                                            QStringLiteral("The practice beats (not stored)."),
                                            QStringLiteral("N"));
    const QCommandLineOption outputOption(
        QStringLiteral("output-dir"),
        QStringLiteral("The folder for the session's files and its recovery file."),
        QStringLiteral("DIR"));
    const QCommandLineOption resultsOption(
        QStringLiteral("results"),
        QStringLiteral("The results file the session's scores are appended to (\"\" for none)."),
        QStringLiteral("FILE"));
    options.addOptions({taskOption, participantOption, alternativesOption, responsesOption,
                        paceOption, practiceOption, outputOption, resultsOption});

    // --help and --version are answered without opening the display, so that they work on a
    // terminal without one. Options the parser does not know may be the windowing system's own
    // (-platform, -style); those are left to QApplication, which takes them out of argv first.
    // On Windows argv holds the ANSI code page's text (with "?" for what it lacks): the command
    // line is taken as the system keeps it, in UTF-16, as QApplication itself takes it.
    QStringList arguments;
#ifdef _WIN32
    int count = 0;
    if (wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count)) {
        for (int i = 0; i < count; ++i) arguments << QString::fromWCharArray(wide[i]);
        ::LocalFree(wide);
    }
#else
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
#endif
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

    // The task's values, checked before any window opens.
    sequora::ui::TaskStartValues taskValues;
    const QCommandLineOption* numberOptions[] = {&responsesOption, &paceOption, &practiceOption};
    std::optional<int>* numberValues[] = {&taskValues.responses, &taskValues.paceMs,
                                          &taskValues.practiceBeats};
    for (int i = 0; i < 3; ++i) {
        if (!options.isSet(*numberOptions[i])) continue;
        bool ok = false;
        const int value = options.value(*numberOptions[i]).toInt(&ok);
        if (!ok) {
            std::fprintf(stderr, "sequora: --%s needs a whole number, not \"%s\"\n",
                         qPrintable(numberOptions[i]->names().constFirst()),
                         qPrintable(options.value(*numberOptions[i])));
            return 2;
        }
        *numberValues[i] = value;
    }
    if (options.isSet(participantOption)) taskValues.participant = options.value(participantOption);
    if (options.isSet(alternativesOption))
        taskValues.alternativesFile = options.value(alternativesOption);
    if (options.isSet(outputOption)) taskValues.outputFolder = options.value(outputOption);
    if (options.isSet(resultsOption)) taskValues.resultsFile = options.value(resultsOption);
    if (!options.isSet(taskOption) &&
        (taskValues.participant || taskValues.alternativesFile || taskValues.responses ||
         taskValues.paceMs || taskValues.practiceBeats || taskValues.outputFolder ||
         taskValues.resultsFile)) {
        std::fprintf(stderr, "sequora: the values of the paced task go with --task\n");
        return 2;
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
    if (options.isSet(taskOption)) {
        sequora::ui::frmMain mainWindow(state, dialogs, random);
        mainWindow.setEnabled(true);
        mainWindow.show();
        if (!mainWindow.pacedTask->runWith(taskValues)) return 1;
        return app.exec();
    }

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
