#include "ui/frmMain.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

#include "api/RandomRun.h"
#include "core/LeadingNumber.h"
#include "core/NumberText.h"
#include "files/GridChecks.h"
#include "files/ItemFile.h"
#include "generation/MultiRandom.h"
#include "generation/RandomSet.h"
#include "run/CalculationRun.h"
#include "ui/CompareDialog.h"
#include "ui/GridEditing.h"
#include "ui/MultiRand.h"
#include "ui/PacedTask.h"
#include "ui/PanelDisplay.h"
#include "ui/ResultsControls.h"
#include "ui/RunProgress.h"
#include "ui/WholeNumberText.h"
#include "ui/WindowControls.h"
#include "ui/WindowStyle.h"
#include "ui/frmCompare.h"
#include "ui/frmCreate.h"
#include "ui/frmExtended.h"
#include "ui/frmResults.h"
#include "ui/frmSplash.h"
#include "ui/platform/CellGrid.h"
#include "ui/platform/Dialogs.h"
#include "ui/platform/ElidedLabel.h"
#include "ui/platform/Panels.h"
#include "ui/platform/Text.h"
#include "ui/platform/TextBox.h"
#include "ui/platform/Twips.h"

namespace sequora::ui {

frmMain::frmMain(SharedState& state, Dialogs& dialogs, PseudoRandomSource& random, QWidget* parent)
    : QMainWindow(parent), m_state(state), m_dialogs(dialogs), m_random(random) {
    setUpWindow();
    createAlternativesStrip();
    createResponsePanel();
    createGenerateFrame();
    createStatusPanels();
    createMenus();
    createTimer();
    connectEvents();
    loadState();
}

frmMain::~frmMain() = default;

Display& frmMain::display() { return *m_display; }

// ---------------------------------------------------------------------------------------------
// The window and its controls

void frmMain::setUpWindow() {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QString::fromLatin1(kProgramName));
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFont(formFont());
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    fixSizeInTwips(client, 6765, 5850);
    setCentralWidget(client);
    // A fixed single border: the window keeps the size of its menu bar and client area.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // The design starts the window disabled; the start-up routine enables it when the splash
    // window is dismissed.
    setEnabled(false);
}

void frmMain::createAlternativesStrip() {
    QWidget* client = centralWidget();
    SSPanel2 = named(new Panel(client), "SSPanel2");
    placeInTwips(SSPanel2, 0, 0, 6735, 1455);
    Label3 = named(new QLabel(QStringLiteral("Response Alternatives"), SSPanel2), "Label3");
    placeInTwips(Label3, 120, 60, 6555, 195);
    Label3->setAlignment(Qt::AlignCenter);
    Label3->setFont(formFont(true));
    Grid2 = named(new CellGrid(16, 11, SSPanel2), "Grid2");
    placeInTwips(Grid2, 60, 300, 6555, 975);
    SSPanel2->hide();
}

void frmMain::createResponsePanel() {
    QWidget* client = centralWidget();
    SSPanel1 = named(new Panel(client), "SSPanel1");
    placeInTwips(SSPanel1, 0, 1500, 6735, 3975);
    // The caption names the file a set came from; a long path is drawn cut in the middle.
    Label2 = named(new ElidedLabel(QStringLiteral("Responses"), SSPanel1), "Label2");
    placeInTwips(Label2, 60, 60, 6555, 195);
    Label2->setAlignment(Qt::AlignCenter);
    Label2->setFont(formFont(true));
    Grid1 = named(new CellGrid(101, 11, SSPanel1), "Grid1");
    placeInTwips(Grid1, 120, 300, 6555, 2655);
    Label1 = named(new QLabel(QStringLiteral("Response : 1"), SSPanel1), "Label1");
    placeInTwips(Label1, 3180, 3120, 1515, 195);
    Label1->setFont(formFont(true));
    Text1 = named(new TextBox(SSPanel1), "Text1");
    placeInTwips(Text1, 3180, 3360, 1755, 315);
    Text1->setFont(formFont(true));
    cmdClear = commandButton(QStringLiteral("&Empty Grid"), SSPanel1, "cmdClear");
    placeInTwips(cmdClear, 5160, 3000, 1455, 315);
    yieldMnemonicToMenu(cmdClear);
    cmdCalculate = commandButton(QStringLiteral("&Calculate"), SSPanel1, "cmdCalculate");
    placeInTwips(cmdCalculate, 5160, 3480, 1455, 315);
    SSPanel1->hide();

    m_editing = new GridEditing({Grid1, Text1, Label1, &m_state.Responses,
                                 &m_state.ResponsesChanged, QStringLiteral("Response : ")},
                                m_dialogs, this);
}

void frmMain::createGenerateFrame() {
    SSFrame1 = named(new QGroupBox(QStringLiteral("Pseudo-random Set"), SSPanel1), "SSFrame1");
    placeInTwips(SSFrame1, 120, 3000, 2775, 795);
    Label6 = named(new QLabel(QStringLiteral("Sample Size"), SSFrame1), "Label6");
    placeInTwips(Label6, 120, 360, 975, 195);
    txtSize = named(new TextBox(SSFrame1), "txtSize");
    placeInTwips(txtSize, 1080, 300, 555, 285);
    cmdGenerate = commandButton(QStringLiteral("&Generate"), SSFrame1, "cmdGenerate");
    placeInTwips(cmdGenerate, 1740, 300, 915, 315);
}

void frmMain::createStatusPanels() {
    QWidget* client = centralWidget();
    Status = named(new StatusPanel(client), "Status");
    placeInTwips(Status, 0, 5520, 4395, 315);
    Status->hide();
    Percent = named(new ProgressPanel(client), "Percent");
    placeInTwips(Percent, 4440, 5520, 2295, 315);
    Percent->hide();
    m_display = std::make_unique<PanelDisplay>(Status, Percent, m_dialogs);
}

void frmMain::createMenus() {
    QMenuBar* bar = menuBar();
    mnuFile = named(bar->addMenu(QStringLiteral("&File")), "mnuFile");
    mnuSelect =
        namedAction(mnuFile, QStringLiteral("O&pen/ Define Response Alternatives.."), "mnuSelect");
    mnuOpenResp = namedAction(mnuFile, QStringLiteral("&Open Response Set ..."), "mnuOpenResp");
    mnuFile->addSeparator();
    mnuSaveResp = namedAction(mnuFile, QStringLiteral("&Save Response Set..."), "mnuSaveResp");
    mnuFile->addSeparator();
    mnuExit = namedAction(mnuFile, QStringLiteral("&Exit"), "mnuExit");
    mnuOpenResp->setEnabled(false);
    mnuSaveResp->setEnabled(false);

    mnuEdit = named(bar->addMenu(QStringLiteral("&Edit")), "mnuEdit");
    mnuCut = namedAction(mnuEdit, QStringLiteral("Cu&t"), "mnuCut");
    mnuCopy = namedAction(mnuEdit, QStringLiteral("&Copy"), "mnuCopy");
    mnuPaste = namedAction(mnuEdit, QStringLiteral("&Paste"), "mnuPaste");
    mnuDelete = namedAction(mnuEdit, QStringLiteral("&Delete"), "mnuDelete");
    for (QAction* entry : {mnuCut, mnuCopy, mnuPaste, mnuDelete}) entry->setEnabled(false);

    // The multi-random run's menu is kept out of sight; the start-up option --run-menu shows it.
    mnuRun = named(bar->addMenu(QStringLiteral("&Run")), "mnuRun");
    mnuMulti = namedAction(mnuRun, QStringLiteral("&Multiple Pseudo-random Sets..."), "mnuMulti");
    mnuRun->menuAction()->setVisible(false);

    mnuAnalysis = named(bar->addMenu(QStringLiteral("A&nalysis")), "mnuAnalysis");
    mnuCompare =
        namedAction(mnuAnalysis, QStringLiteral("&Compare with Random Sets..."), "mnuCompare");
    mnuExtended = namedAction(mnuAnalysis, QStringLiteral("&Extended Indices..."), "mnuExtended");
    keepCalculatedSet(false);

    mnuTask = named(bar->addMenu(QStringLiteral("&Task")), "mnuTask");
    mnuRunTask = namedAction(mnuTask, QStringLiteral("&Run Paced Task..."), "mnuRunTask");
    pacedTask = new PacedTask(*this, m_state, m_dialogs);

    mnuAbout = bar->addAction(QStringLiteral("&About"));
    mnuAbout->setObjectName(QStringLiteral("mnuAbout"));
}

void frmMain::createTimer() {
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    Timer1->setInterval(1);
}

void frmMain::connectEvents() {
    connect(mnuSelect, &QAction::triggered, this, &frmMain::mnuSelect_Click);
    connect(mnuOpenResp, &QAction::triggered, this, &frmMain::mnuOpenResp_Click);
    connect(mnuSaveResp, &QAction::triggered, this, &frmMain::mnuSaveResp_Click);
    connect(mnuExit, &QAction::triggered, this, &QWidget::close);
    connect(mnuAbout, &QAction::triggered, this, &frmMain::mnuAbout_Click);
    connect(mnuRun, &QMenu::aboutToShow, this, &frmMain::mnuRun_Click);
    connect(mnuMulti, &QAction::triggered, this, &frmMain::mnuMulti_Click);
    connect(mnuCompare, &QAction::triggered, this, &frmMain::mnuCompare_Click);
    connect(mnuExtended, &QAction::triggered, this, &frmMain::mnuExtended_Click);
    connect(mnuRunTask, &QAction::triggered, pacedTask, &PacedTask::run);
    connect(Timer1, &QTimer::timeout, this, &frmMain::Timer1_Timer);
    connect(Grid2, &CellGrid::doubleClicked, this, &frmMain::mnuSelect_Click);
    connect(Grid1, &CellGrid::doubleClicked, this, &frmMain::mnuOpenResp_Click);
    connect(cmdCalculate, &QPushButton::clicked, this, &frmMain::cmdCalculate_Click);
    connect(cmdClear, &QPushButton::clicked, this, &frmMain::cmdClear_Click);
    connect(cmdGenerate, &QPushButton::clicked, this, &frmMain::cmdGenerate_Click);
    m_editing->bindEditMenu({mnuEdit, mnuCut, mnuCopy, mnuPaste, mnuDelete,
                             [this] { return m_state.AlternativesDefined; }});
}

// Creates the response lists and clears the flags, as loading the window does.
void frmMain::loadState() {
    adjustSize();
    centreOnScreen(this);
    m_state.Responses.assign(static_cast<std::size_t>(m_state.MaxSampleSize) + 1, std::string());
    m_state.CodedSequence.assign(static_cast<std::size_t>(m_state.MaxSampleSize) + 1, 0);
    m_state.ResponsesChanged = false;
    m_state.AlternativesChanged = false;
    m_state.AlternativesDefined = false;
    m_state.GridsLaidOut = false;
    mnuOpenResp->setEnabled(false);
}

// ---------------------------------------------------------------------------------------------
// The refresh after an alternatives set was accepted

namespace {
// The accepted alternatives, 1..k.
std::vector<std::string> acceptedAlternatives(const SharedState& state) {
    const std::size_t count = std::min<std::size_t>(
        state.Alternatives.size(),
        static_cast<std::size_t>(std::max<int>(0, state.AlternativeCount)) + 1);
    return {state.Alternatives.begin(),
            state.Alternatives.begin() + static_cast<std::ptrdiff_t>(count)};
}
}  // namespace

void frmMain::mnuSelect_Click() {
    {
        frmCreate window(m_state, m_dialogs, this);
        window.exec();
    }
    Timer1->start();
}

void frmMain::Timer1_Timer() {
    Timer1->stop();
    if (!m_state.AlternativesDefined) return;
    // Only another set of alternatives makes the calculated scores another set's: the window
    // opened and closed without a change leaves the Analysis menu as it was.
    std::vector<std::string> accepted = acceptedAlternatives(m_state);
    if (accepted != m_shownAlternatives) {
        keepCalculatedSet(false);  // the scores were of other alternatives
        m_responseFile.clear();
        m_shownAlternatives = std::move(accepted);
    }
    UpdateGrid2();
    for (QAction* entry : {mnuOpenResp, mnuSaveResp, mnuCut, mnuCopy, mnuPaste, mnuDelete})
        entry->setEnabled(true);
    Text1->setFocus();
    Text1->selectAll();
}

void frmMain::UpdateGrid2() {
    ShowControls();
    if (!m_state.GridsLaidOut) SetUpGrid();
    ClearGrid2();
    AddRandomSet();
    // A strip scrolled down before would show empty rows of the new set.
    Grid2->setTopRow(1);
}

void frmMain::ShowControls() {
    for (QWidget* panel : std::initializer_list<QWidget*>{SSPanel2, SSPanel1, Status, Percent})
        panel->show();
    repaint();
}

void frmMain::setUpOneGrid(CellGrid* grid) {
    grid->centreFixedCells();
    for (int c = 1; c <= grid->lastColumn(); ++c) {
        grid->setFixedText(0, c, QString::number(c));
        grid->centreColumn(c);
    }
    for (int r = 1; r <= grid->lastRow(); ++r)
        grid->setFixedText(r, 0, QString::number((r - 1) * 10));
    grid->setCurrentCell(1, 1);
}

void frmMain::SetUpGrid() {
    setUpOneGrid(Grid1);
    setUpOneGrid(Grid2);
    m_state.GridsLaidOut = true;
}

void frmMain::ClearGrid2() {
    m_display->setStatus("Status  :  Clearing Grid");
    Grid2->setSelection({1, 1, Grid2->lastRow(), Grid2->lastColumn()});
    Grid2->fillSelection(QString());
    Grid2->setSelection({1, 1, 1, 1});
    Grid2->setCurrentCell(1, 1);
    m_display->setStatus("");
}

void frmMain::AddRandomSet() {
    QStringList texts;
    for (int i = 1; i <= m_state.AlternativeCount; ++i)
        texts.append(toQString(m_state.Alternatives[static_cast<std::size_t>(i)]));
    Grid2->setTextsInOrder(0, texts);
}

void frmMain::mnuRun_Click() { mnuMulti->setEnabled(m_state.AlternativesDefined); }

void frmMain::mnuAbout_Click() {
    frmSplash about(this);
    about.setRandomDraw([this] { return m_random.next(); });
    about.exec();
}

// ---------------------------------------------------------------------------------------------
// Response set files

void frmMain::mnuOpenResp_Click() {
    if (!askToSaveResponses(responsesChangedQuestion())) return;
    const std::optional<QString> name =
        chooseFile(m_dialogs,
                   FileDialogRequest::open(QStringLiteral("Open Response File"),
                                           kItemFileOpenFilter, kOpenFlags),
                   CommonDialog1.FileName);
    if (!name) return;
    LoadResponses(*name);
}

void frmMain::LoadResponses(const QString& Filename) {
    const LoadResult result = sequora::LoadResponses(m_state, pathBytes(Filename), *m_display);
    m_editing->showLoadedList(result);
    // Whatever part of the file was read, the grid holds another set than the one calculated; a
    // file refused before its list was touched leaves the grid, and the menu, as they were.
    if (result.listReplaced()) {
        keepCalculatedSet(false);
        m_responseFile = result.completed() ? Filename : QString();
    }
    if (result.completed())
        Label2->setText(fromPathBytes(ResponsesLoadedCaption(pathBytes(Filename))));
    if (result.message) m_dialogs.message(*result.message);
}

SaveOutcome frmMain::mnuSaveResp_Click() {
    if (!CheckGridEntries()) return SaveOutcome::NotSaved;
    if (m_state.ResponseCount == 0) return SaveOutcome::NothingToSave;
    const std::optional<QString> name =
        chooseFile(m_dialogs,
                   FileDialogRequest::save(QStringLiteral("Save Response File"),
                                           kItemFileSaveFilter, kSaveFlags),
                   CommonDialog1.FileName);
    if (!name) return SaveOutcome::NotSaved;
    return SaveResponses(*name) ? SaveOutcome::Saved : SaveOutcome::NotSaved;
}

bool frmMain::SaveResponses(const QString& Filename) {
    const SaveResult result = sequora::SaveResponses(m_state, pathBytes(Filename), *m_display);
    if (result.saved) {
        Label2->setText(fromPathBytes(ResponsesSavedCaption(pathBytes(Filename))));
        m_responseFile = Filename;
    }
    m_dialogs.message(result.message);
    return result.saved;
}

bool frmMain::CheckGridEntries() { return CheckResponsesGridEntries(m_state, *m_display); }

SaveOutcome frmMain::SaveAlternativesAs() {
    if (m_state.AlternativeCount == 0) return SaveOutcome::NothingToSave;
    const std::optional<QString> name =
        chooseFile(m_dialogs,
                   FileDialogRequest::save(QStringLiteral("Save Response Alternatives File"),
                                           kItemFileSaveFilter, kSaveFlags),
                   CommonDialog1.FileName);
    if (!name) return SaveOutcome::NotSaved;
    const SaveResult result = SaveRespAlternatives(m_state, pathBytes(*name), *m_display);
    m_dialogs.message(result.message);
    return result.saved ? SaveOutcome::Saved : SaveOutcome::NotSaved;
}

// ---------------------------------------------------------------------------------------------
// Commands of the response panel

bool frmMain::askToSaveResponses(const QString& text) {
    if (!m_state.ResponsesChanged) return true;
    const SaveAnswer answer = askToSave(m_dialogs, text, QStringLiteral("Responses Change"),
                                        [this] { return mnuSaveResp_Click(); });
    if (answer == SaveAnswer::Kept) m_state.ResponsesChanged = false;
    return answer != SaveAnswer::Stopped;
}

void frmMain::ClearGrid1() {
    ClearResponseList(m_state, *m_display);
    m_editing->clearGridCells();
}

void frmMain::cmdClear_Click() {
    if (!askToSaveResponses(responsesChangedQuestion())) return;
    ClearGrid1();
    Label2->setText(QStringLiteral("Responses"));
    m_state.ResponsesChanged = false;
    m_responseFile.clear();
    keepCalculatedSet(false);
}

void frmMain::cmdCalculate_Click() {
    if (m_commandRunning) return;
    m_commandRunning = true;
    const CalculationOutcome outcome = RunCalculationCommand(m_state, *m_display);
    // A refused set may have recoded part of the sequence: only a calculated one is analysed.
    keepCalculatedSet(outcome == CalculationOutcome::Calculated);
    if (outcome == CalculationOutcome::Calculated) {
        frmResults results(m_state, m_dialogs, this);
        results.exec();
    }
    m_commandRunning = false;
    if (outcome != CalculationOutcome::TooFewAlternatives) Text1->setFocus();
}

void frmMain::cmdGenerate_Click() {
    if (const std::optional<Message> refusal = NotAWholeNumber(txtSize->text(), "Sample Size")) {
        m_dialogs.message(*refusal);
        txtSize->setFocus();
        return;
    }
    const std::string sizeText = toBytes(txtSize->text());
    const GenerateCheck check = CheckGenerateRequest(m_state, sizeText);
    if (!check.passed()) {
        m_dialogs.message(*check.message);
        if (check.focusSize()) txtSize->setFocus();
        return;
    }
    if (!askToSaveResponses(responsesChangedQuestion())) return;
    GenerateRandomNumbers(m_state, LeadingNumber(sizeText), m_random, *m_display);
    showGeneratedSet();
    m_state.ResponsesChanged = true;
    m_responseFile.clear();
    keepCalculatedSet(false);
}

void frmMain::showGeneratedSet() {
    // The set was drawn into Responses; the grid shows it in one batch, from the first cell.
    m_editing->clearGridCells();
    m_editing->showList();
    m_editing->setCurrentAndHighlight(1, 1);
    Grid1->setTopRow(1);
    m_editing->ShowCurrentCell();
    Label2->setText(QStringLiteral("Responses"));
}

// ---------------------------------------------------------------------------------------------
// The multi-random run

void frmMain::mnuMulti_Click() {
    if (m_commandRunning) return;
    if (const std::optional<Message> refusal = CheckMultiRandomStart(m_state)) {
        m_dialogs.message(*refusal);
        return;
    }
    {
        // The close box means no run, as a dialog's close box does everywhere.
        MultiRand dialog(m_state, m_dialogs, this);
        if (dialog.exec() != QDialog::Accepted) return;
    }
    if (const std::optional<Message> refusal = CheckMultiRandomSettings(m_state)) {
        m_dialogs.message(*refusal);
        return;
    }
    txtSize->setText(toQString(IntegerText(m_state.MultiRandomSampleSize)));
    MultiRandom();
}

void frmMain::MultiRandom() {
    // A run that draws sets replaces the response set, as Generate does: a changed set is offered
    // for saving first, so that a typed set is not lost without a word. A run of no sets leaves
    // it, and asks nothing.
    if (m_state.MultiRandomIterations >= 1 && !askToSaveResponses(responsesChangedQuestion()))
        return;
    const std::optional<QString> name =
        chooseFile(m_dialogs, resultsFileRequest(), m_resultsFileName);
    if (!name) return;
    m_commandRunning = true;
    m_multiRandomRunning = true;
    // The hourglass stays up for the whole run, over the window; the progress window beside it
    // keeps the arrow for its Cancel button.
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    // The sets are drawn from the window's source in order and scored on every core; the grid
    // shows the newest set taken once a screen frame (a set takes about a millisecond, faster
    // than any eye can follow), before any message (the success message after the last set's
    // line, a failed append's), and at the end; the status line and the progress window show the
    // sets done of all.
    const long sets = m_state.MultiRandomIterations;
    RunProgress progress(QStringLiteral("Multi-Random Run"), sets, this);
    FrameGate frame;
    DrawnSet newest;
    bool newestShown = true;
    const auto showNewest = [&] {
        if (newestShown) return;
        WriteDrawnTexts(m_state, newest);
        showGeneratedSet();
        newestShown = true;
    };
    const auto showProgress = [&](long done) {
        m_display->setStatus(toBytes(QStringLiteral("Status  :  Multi-random run  ") +
                                     RunProgress::countText(done, sets)));
        m_display->setProgressVisible(true);
        m_display->setProgress(
            static_cast<float>(100.0 * static_cast<double>(done) / static_cast<double>(sets)));
        progress.update(done);
    };
    long taken = 0;
    m_display->setBeforeMessage([&] {
        showNewest();
        if (taken > 0) showProgress(taken);
        progress.finish();
    });
    // The close box pressed during the run reaches closeEvent, which notes it for the end.
    m_display->setCloseRequestsPass(true);
    if (sets >= 1) showProgress(0);
    RandomRunHooks hooks;
    hooks.taken = [&](const DrawnSet& drawn, long set, long) {
        newest.from.assign(drawn.from.begin(), drawn.from.end());
        newest.count = drawn.count;
        newestShown = false;
        taken = set;
        if (frame.due()) {
            showNewest();
            showProgress(set);
            frame.painted();
        }
        m_display->yield();  // every few milliseconds: Cancel, and the commands held back
    };
    hooks.stop = [&] { return progress.cancelled(); };
    // A failed append ends the run: its message once, not once for each of the sets still to come.
    const RandomRunSummary summary = AppendRandomSets(m_state, pathBytes(*name), m_random,
                                                      *m_display, userDecimalMark(), 0, hooks);
    progress.finish();
    m_display->setCloseRequestsPass(false);
    m_display->setBeforeMessage({});
    // The last set taken is the window's set, checked and calculated as the run one set at a
    // time leaves it.
    if (summary.setsScored > 0) {
        showNewest();
        m_state.ResponsesChanged = true;
        if (CheckForGaps(m_state, *m_display) && CheckResponses(m_state, *m_display))
            Calculate(m_state, *m_display);
    }
    m_display->setStatus("");
    m_display->setProgressVisible(false);
    m_display->setProgress(0);
    if (summary.stopped)
        m_dialogs.message(Message{
            "The run was cancelled after " + std::to_string(summary.linesSaved) + " of " +
                std::to_string(sets) + " sets; the results file holds the lines of those sets.",
            "Multi-Random Run", MessageIcon::Information});
    // The last set scored is the calculated set, as after Calculate.
    if (m_state.MultiRandomIterations >= 1) m_responseFile.clear();
    if (summary.setsScored > 0) keepCalculatedSet(true);
    QApplication::restoreOverrideCursor();
    m_multiRandomRunning = false;
    m_commandRunning = false;
    if (m_closeRequested) {
        m_closeRequested = false;
        close();
    }
}

// ---------------------------------------------------------------------------------------------
// The analysis of the calculated set

void frmMain::keepCalculatedSet(bool calculated) {
    if (calculated) {
        m_calculated = std::make_unique<SharedState>(m_state);
        // An edited set is no longer the file's.
        m_analysedSet = {m_state.ResponsesChanged ? QString() : m_responseFile,
                         m_state.ResponseCount, m_state.AlternativeCount,
                         QDateTime::currentDateTime()};
    } else {
        m_calculated.reset();
        m_analysedSet = {};
    }
    mnuCompare->setEnabled(calculated);
    mnuExtended->setEnabled(calculated);
}

void frmMain::mnuCompare_Click() {
    if (!m_calculated || m_commandRunning) return;
    std::optional<ComparisonOutcome> outcome;
    {
        CompareDialog dialog(*m_calculated, m_dialogs, *m_display, this);
        if (dialog.exec() == QDialog::Accepted) outcome = dialog.takeOutcome();
    }
    if (!outcome) return;
    frmCompare window(std::move(*outcome), m_analysedSet, m_dialogs, this);
    window.exec();
}

void frmMain::mnuExtended_Click() {
    if (!m_calculated) return;
    frmExtended window(*m_calculated, m_analysedSet, this);
    window.exec();
}

// ---------------------------------------------------------------------------------------------
// Closing

void frmMain::closeEvent(QCloseEvent* event) {
    // A command that yields to the event loop is still on the stack: the window must outlive it.
    // A close asked for during the multi-random run is carried out when the run has ended.
    if (m_commandRunning) {
        if (m_multiRandomRunning) m_closeRequested = true;
        event->ignore();
        return;
    }
    // Cancel, or a save that did not happen, keeps the window; the second question is asked all
    // the same, so that both sets can be saved in one go.
    bool cancel = false;
    if (m_state.ResponsesChanged) {
        switch (askToSave(m_dialogs, responsesChangedClosingQuestion(),
                          QStringLiteral("Responses Change"),
                          [this] { return mnuSaveResp_Click(); })) {
            case SaveAnswer::Kept:
                m_state.ResponsesChanged = false;
                break;
            case SaveAnswer::Declined:
                break;
            case SaveAnswer::Stopped:
                cancel = true;
                break;
        }
    }
    if (m_state.AlternativesChanged) {
        switch (askToSave(m_dialogs, alternativesChangedQuestion(), alternativesChangedTitle(),
                          [this] { return SaveAlternativesAs(); })) {
            case SaveAnswer::Kept:
                m_state.AlternativesChanged = false;
                break;
            case SaveAnswer::Declined:
                break;
            case SaveAnswer::Stopped:
                cancel = true;
                break;
        }
    }
    if (cancel)
        event->ignore();
    else
        event->accept();
}

}  // namespace sequora::ui
