#include "ui/PacedTask.h"

#include <QDateTime>
#include <QFileInfo>
#include <QScreen>
#include <QSettings>

#include "files/GridChecks.h"
#include "files/ItemFile.h"
#include "files/ResultsFile.h"
#include "run/CalculationRun.h"
#include "task/KeyMap.h"
#include "task/PacedSession.h"
#include "ui/ResultsControls.h"
#include "ui/SaveQuestion.h"
#include "ui/TaskSetupDialog.h"
#include "ui/TaskWindow.h"
#include "ui/WindowControls.h"
#include "ui/frmMain.h"
#include "ui/platform/Text.h"

namespace sequora::ui {

namespace {

const QString kTitle = QStringLiteral("Paced Task");

}  // namespace

PacedTask::PacedTask(frmMain& window, SharedState& state, Dialogs& dialogs)
    : QObject(&window), m_main(window), m_state(state), m_dialogs(dialogs) {}

PacedTask::~PacedTask() = default;

TaskSetupDialog* PacedTask::setupDialog() const { return m_setup.data(); }

void PacedTask::run() {
    if (m_window && m_window->isVisible()) {
        m_window->raise();
        return;
    }
    if (m_state.ResponsesChanged) {
        const Answer answer = m_dialogs.question(responsesChangedQuestion(), QString());
        if (answer == Answer::Cancel) return;
        if (answer == Answer::Yes && m_main.mnuSaveResp_Click() == SaveOutcome::NotSaved) return;
    }
    QSettings settings;
    showSetup(LoadTaskOptions(settings, m_state));
}

bool PacedTask::runWith(const TaskStartValues& values) {
    QSettings settings;
    TaskOptions options = LoadTaskOptions(settings, m_state);
    if (values.participant) options.settings.participant = toBytes(*values.participant);
    if (values.alternativesFile) {
        const ItemFileContents contents =
            ReadItemFile(pathBytes(*values.alternativesFile), kMaxAlternatives);
        if (contents.message) {
            m_dialogs.message(*contents.message);
            if (contents.outcome == ReadOutcome::Refused) return false;
        }
        options.settings.alternatives = contents.items;
        options.settings.keys = task::AssignKeys(contents.items).value_or(std::vector<char>());
        options.alternativesFile = QFileInfo(*values.alternativesFile).absoluteFilePath();
    }
    if (values.responses) options.settings.responses = *values.responses;
    if (values.paceMs) options.settings.paceMs = *values.paceMs;
    if (values.practiceBeats) {
        if (options.instructions == DefaultInstructions(options.settings.practiceBeats))
            options.instructions = DefaultInstructions(*values.practiceBeats);
        options.settings.practiceBeats = *values.practiceBeats;
    }
    if (values.outputFolder) options.settings.outputFolder = pathBytes(*values.outputFolder);
    if (values.resultsFile)
        options.resultsFile = values.resultsFile->isEmpty()
                                  ? QString()
                                  : QFileInfo(*values.resultsFile).absoluteFilePath();
    if (!values.complete()) {
        showSetup(options);
        return true;
    }
    if (const auto problem = task::CheckSettings(options.settings)) {
        m_dialogs.message(Message{*problem, toBytes(kTitle), MessageIcon::Warning});
        showSetup(options);
        return true;
    }
    SaveTaskOptions(settings, options);
    start(options);
    return true;
}

void PacedTask::showSetup(const TaskOptions& options) {
    if (m_setup) m_setup->deleteLater();
    m_setup = new TaskSetupDialog(options, m_dialogs, &m_main);
    m_setup->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_setup, &QDialog::accepted, this, [this] {
        const TaskOptions chosen = m_setup->options();
        QSettings settings;
        SaveTaskOptions(settings, chosen);
        start(chosen);
    });
    m_setup->open();
}

bool PacedTask::offerRecovery(const std::string& folder) {
    for (const std::string& path : task::FindRecoveryFiles(folder)) {
        const task::RecoveredSession recovered = task::ReadRecoveryFile(path);
        if (recovered.error) {
            m_dialogs.message(*recovered.error);
            continue;
        }
        int given = 0;
        for (const task::Beat& b : recovered.beats) given += b.missed() ? 0 : 1;
        const Answer answer = m_dialogs.question(
            QStringLiteral("An unfinished session was found: %1, %2 of %3 responses given.\r\r"
                           "Save what it collected and load it into the grid?")
                .arg(toQString(recovered.name))
                .arg(given)
                .arg(recovered.settings.responses),
            kTitle);
        if (answer == Answer::Cancel) return false;
        if (answer == Answer::No) continue;
        const task::SessionFiles files = task::SaveRecoveredSession(recovered, path);
        if (files.error) {
            m_dialogs.message(*files.error);
            return false;
        }
        if (!files.responseSet.empty())
            loadIntoGrid(recovered.settings.alternatives, files.responseSet);
        return false;
    }
    return true;
}

void PacedTask::start(const TaskOptions& options) {
    if (!offerRecovery(options.settings.outputFolder)) return;
    TaskOptions shown = options;
    shown.fullScreen = m_fullScreen;
    m_window = std::make_unique<TaskWindow>(
        shown, m_dialogs, *m_clock,
        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    const std::vector<std::string> alternatives = options.settings.alternatives;
    const QString resultsFile = options.resultsFile;
    connect(m_window.get(), &TaskWindow::ended, this,
            [this, alternatives, resultsFile](const task::SessionFiles& files) {
                if (files.responseSet.empty()) return;
                loadIntoGrid(alternatives, files.responseSet);
                if (!resultsFile.isEmpty()) appendResults(resultsFile);
            });
    if (m_fullScreen) {
        // The screen's size first: without a window manager (a lab's kiosk session) a request
        // for full screen alone leaves the window at its own size.
        if (QScreen* screen = m_main.screen()) m_window->setGeometry(screen->geometry());
        m_window->showFullScreen();
    } else {
        m_window->show();
    }
    m_window->activateWindow();
    m_window->setFocus();
    emit sessionStarted();
}

void PacedTask::loadIntoGrid(const std::vector<std::string>& alternatives,
                             const std::string& responseSet) {
    // The session's alternatives become the main window's, unless they are already.
    std::vector<std::string> current;
    for (const QString& a : CurrentAlternatives(m_state)) current.push_back(toBytes(a));
    if (current != alternatives) {
        std::fill(m_state.Alternatives.begin(), m_state.Alternatives.end(), std::string());
        for (std::size_t i = 0; i < alternatives.size(); ++i)
            m_state.Alternatives[i + 1] = alternatives[i];
        m_state.AlternativesChanged = false;
        CheckAlternativesGridEntries(m_state, m_main.display());
        m_main.Timer1_Timer();
    }
    m_main.LoadResponses(fromPathBytes(responseSet));
    emit sessionLoaded();
}

void PacedTask::appendResults(const QString& resultsFile) {
    // Scored on a copy: the grid's set stays as it was loaded, and what the Analysis menu works
    // on stays the set that Calculate last scored.
    SharedState scored = m_state;
    if (RunCalculationCommand(scored, m_main.display()) != CalculationOutcome::Calculated) return;
    SaveResults(scored, pathBytes(resultsFile), 1, m_main.display(), userDecimalMark());
}

}  // namespace sequora::ui
