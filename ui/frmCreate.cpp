#include "ui/frmCreate.h"

#include <QAction>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "files/GridChecks.h"
#include "files/ItemFile.h"
#include "generation/NumericSeries.h"
#include "ui/GridEditing.h"
#include "ui/PanelDisplay.h"
#include "ui/WindowControls.h"
#include "ui/WindowStyle.h"
#include "ui/platform/CellGrid.h"
#include "ui/platform/Dialogs.h"
#include "ui/platform/Panels.h"
#include "ui/platform/Text.h"
#include "ui/platform/TextBox.h"
#include "ui/platform/Twips.h"

namespace sequora::ui {

frmCreate::frmCreate(SharedState& state, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), m_state(state), m_dialogs(dialogs) {
    setUpWindow();
    createGrid();
    createSeriesFrame();
    createEntryControls();
    createStatusPanel();
    createMenus();
    createTimer();
    connectEvents();
    load();
}

frmCreate::~frmCreate() = default;

Display& frmCreate::display() { return *m_display; }

// ---------------------------------------------------------------------------------------------
// The window and its controls

void frmCreate::setUpWindow() {
    setObjectName(QStringLiteral("frmCreate"));
    setWindowTitle(QStringLiteral("Response Alternatives"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setModal(true);
    setFont(formFont());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    menuBar = named(new QMenuBar(this), "menuBar");
    layout->setMenuBar(menuBar);
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    fixSizeInTwips(client, 6840, 4485);
    layout->addWidget(client);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    SSPanel1 = named(new Panel(client), "SSPanel1");
    placeInTwips(SSPanel1, 0, 0, 6795, 4095);
}

void frmCreate::createGrid() {
    Grid1 = named(new CellGrid(16, 11, SSPanel1), "Grid1");
    placeInTwips(Grid1, 120, 120, 6555, 2655);
}

void frmCreate::createSeriesFrame() {
    SSFrame1 = named(new QGroupBox(QStringLiteral("Numerical Series"), SSPanel1), "SSFrame1");
    placeInTwips(SSFrame1, 120, 2820, 2175, 1155);
    Label3 = named(new QLabel(QStringLiteral("From"), SSFrame1), "Label3");
    placeInTwips(Label3, 120, 360, 435, 195);
    Label4 = named(new QLabel(QStringLiteral("To"), SSFrame1), "Label4");
    placeInTwips(Label4, 1260, 360, 315, 255);
    for (int index = 0; index < 2; ++index) {
        txtGen[index] = named(new TextBox(SSFrame1), "txtGen");
        txtGen[index]->setProperty("index", index);
    }
    placeInTwips(txtGen[0], 540, 300, 555, 315);
    placeInTwips(txtGen[1], 1500, 300, 555, 315);
    cmdGenerate = plainButton(QStringLiteral("&Generate"), SSFrame1, "cmdGenerate");
    placeInTwips(cmdGenerate, 120, 720, 1935, 315);
}

void frmCreate::createEntryControls() {
    Label1 = named(new QLabel(QStringLiteral("Element"), SSPanel1), "Label1");
    placeInTwips(Label1, 2460, 2940, 1755, 195);
    Label1->setFont(formFont(true));
    Text1 = named(new TextBox(SSPanel1), "Text1");
    placeInTwips(Text1, 2460, 3240, 1755, 315);
    Text1->setFont(formFont(true));
    cmdClear = plainButton(QStringLiteral("&Empty Grid"), SSPanel1, "cmdClear");
    placeInTwips(cmdClear, 5520, 2820, 1155, 315);
    yieldMnemonicToMenu(cmdClear);
}

void frmCreate::createStatusPanel() {
    Status = named(new StatusPanel(SSPanel1->parentWidget()), "Status");
    placeInTwips(Status, 0, 4140, 6795, 315);
    m_display = std::make_unique<PanelDisplay>(Status, nullptr, m_dialogs);
    m_editing = new GridEditing({Grid1, Text1, Label1, &m_state.Alternatives,
                                 &m_state.AlternativesChanged, QStringLiteral("Element : ")},
                                m_dialogs, this);
}

void frmCreate::createMenus() {
    mnuFile = named(menuBar->addMenu(QStringLiteral("&File")), "mnuFile");
    mnuOpen = namedAction(mnuFile, QStringLiteral("&Open..."), "mnuOpen");
    mnuSep1 = mnuFile->addSeparator();
    mnuSep1->setObjectName(QStringLiteral("mnuSep1"));
    mnuSave = namedAction(mnuFile, QStringLiteral("&Save As..."), "mnuSave");
    mnuSep2 = mnuFile->addSeparator();
    mnuSep2->setObjectName(QStringLiteral("mnuSep2"));
    mnuExit = namedAction(mnuFile, QStringLiteral("&Exit"), "mnuExit");

    mnuEdit = named(menuBar->addMenu(QStringLiteral("&Edit")), "mnuEdit");
    mnuCut = namedAction(mnuEdit, QStringLiteral("Cu&t"), "mnuCut");
    mnuCopy = namedAction(mnuEdit, QStringLiteral("&Copy"), "mnuCopy");
    mnuPaste = namedAction(mnuEdit, QStringLiteral("&Paste"), "mnuPaste");
    mnuDelete = namedAction(mnuEdit, QStringLiteral("&Delete"), "mnuDelete");
}

void frmCreate::createTimer() {
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    Timer1->setInterval(1);
}

void frmCreate::connectEvents() {
    connect(Timer1, &QTimer::timeout, this, &frmCreate::Timer1_Timer);
    connect(cmdGenerate, &QPushButton::clicked, this, &frmCreate::cmdGenerate_Click);
    connect(cmdClear, &QPushButton::clicked, this, &frmCreate::cmdClear_Click);
    connect(mnuOpen, &QAction::triggered, this, &frmCreate::mnuOpen_Click);
    connect(mnuSave, &QAction::triggered, this, &frmCreate::mnuSave_Click);
    connect(mnuExit, &QAction::triggered, this, &QWidget::close);
    connect(Grid1, &CellGrid::doubleClicked, this, &frmCreate::mnuOpen_Click);
    connect(Grid1, &CellGrid::keyPressed, this, [this](int key) {
        if (key == Qt::Key_Escape) close();
    });
    connect(m_editing, &GridEditing::characterTyped, this, [this](int character) {
        if (character == 27) close();
    });
    // Letters and the characters between the two alphabets cannot be part of a bound.
    for (TextBox* box : txtGen)
        connect(box, &TextBox::keyPress, this, [](int character, bool& discard) {
            if (character >= 65 && character <= 122) discard = true;
        });
    m_editing->bindEditMenu({mnuEdit, mnuCut, mnuCopy, mnuPaste, mnuDelete, {}});
}

// Loading the window: centred, no set accepted yet; the timer does the set-up once shown.
void frmCreate::load() {
    adjustSize();
    centreOnScreen(this);
    m_state.AlternativesDefined = false;
    Timer1->start();
}

// ---------------------------------------------------------------------------------------------
// Set-up

void frmCreate::Timer1_Timer() {
    SetUpGrid();
    LoadArrayIntoGrid();
    Text1->setFocus();
    Text1->selectAll();
    Timer1->stop();
}

void frmCreate::SetUpGrid() {
    const std::string kept = m_state.Alternatives[1];
    Grid1->centreFixedCells();
    for (int c = 1; c <= Grid1->lastColumn(); ++c) {
        Grid1->setFixedText(0, c, QString::number(c));
        Grid1->centreColumn(c);
    }
    for (int r = 1; r <= Grid1->lastRow(); ++r)
        Grid1->setFixedText(r, 0, QString::number((r - 1) * 10));
    Grid1->setCurrentCell(1, 1);
    m_state.Alternatives[1] = kept;
    Text1->setText(toQString(kept));
    Label1->setText(QStringLiteral("Element  : 1"));
}

void frmCreate::LoadArrayIntoGrid() {
    m_display->setStatus("Status  :  Loading array");
    m_editing->showList(1, m_state.AlternativeCount);
    Grid1->setCurrentCell(1, 1);
    m_display->setStatus("");
}

// ---------------------------------------------------------------------------------------------
// The gap check and closing

bool frmCreate::CheckGridEntries() { return CheckAlternativesGridEntries(m_state, *m_display); }

void frmCreate::done(int result) {
    if (!CheckGridEntries()) return;
    QDialog::done(result);
}

void frmCreate::keyPressEvent(QKeyEvent* event) {
    // Only Esc in the entry box or on the grid closes the window; those handle it themselves.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------------
// Commands

void frmCreate::ClearGrid() {
    ClearAlternativeList(m_state, *m_display);
    m_editing->clearGridCells();
}

bool frmCreate::askToSaveAlternatives(const QString& text, const QString& title) {
    if (!m_state.AlternativesChanged) return true;
    // The Save As leaves the flag set (the main window still offers to save the set when it
    // closes); the command that goes on clears it, as it replaces the set.
    return askToSave(m_dialogs, text, title, [this] { return mnuSave_Click(); }) !=
           SaveAnswer::Stopped;
}

void frmCreate::cmdClear_Click() {
    if (!askToSaveAlternatives(alternativesChangedQuestion(), alternativesChangedTitle())) return;
    ClearGrid();
    m_state.AlternativesChanged = false;
}

void frmCreate::cmdGenerate_Click() {
    const NumericSeries series = MakeNumericSeries(
        toBytes(txtGen[0]->text()), toBytes(txtGen[1]->text()), m_state.MaxAlternatives);
    if (!series.ok) {
        m_dialogs.message(series.refusal);
        return;
    }
    if (!askToSaveAlternatives(
            QStringLiteral("Do you want to save the Response Alternatives Set ? "),
            QStringLiteral("Responses Change")))
        return;
    ClearGrid();
    m_display->setStatus("Status  :  Filling Grid");
    for (std::size_t i = 0; i < series.values.size(); ++i)
        m_state.Alternatives[i + 1] = series.values[i];
    m_editing->showList(1, static_cast<int>(series.values.size()));
    m_editing->setCurrentAndHighlight(1, 1);
    Grid1->setTopRow(1);
    m_editing->ShowCurrentCell();
    m_display->setStatus("");
    m_state.AlternativesChanged = false;
}

void frmCreate::mnuOpen_Click() {
    if (!askToSaveAlternatives(alternativesChangedQuestion(), alternativesChangedTitle())) return;
    const std::optional<QString> name =
        chooseFile(m_dialogs,
                   FileDialogRequest::open(QStringLiteral("Open Randomization Series File"),
                                           kItemFileOpenFilter, kOpenFlags),
                   SeriesFileName);
    if (!name) return;
    LoadSeries(SeriesFileName);
}

void frmCreate::LoadSeries(const QString& Filename) {
    const LoadResult result = sequora::LoadSeries(m_state, pathBytes(Filename), *m_display);
    m_editing->showLoadedList(result);
    if (result.message) m_dialogs.message(*result.message);
}

SaveOutcome frmCreate::mnuSave_Click() {
    if (!CheckGridEntries()) return SaveOutcome::NotSaved;
    if (m_state.AlternativeCount == 0) return SaveOutcome::NothingToSave;
    const std::optional<QString> name =
        chooseFile(m_dialogs,
                   FileDialogRequest::save(QStringLiteral("Save Response Alternatives File"),
                                           kItemFileSaveFilter, kSaveFlags),
                   SeriesFileName);
    if (!name) return SaveOutcome::NotSaved;
    return SaveSeries() ? SaveOutcome::Saved : SaveOutcome::NotSaved;
}

bool frmCreate::SaveSeries() {
    const SaveResult result = sequora::SaveSeries(m_state, pathBytes(SeriesFileName), *m_display);
    m_dialogs.message(result.message);
    return result.saved;
}

}  // namespace sequora::ui
