/*
 * Builds the print options from a layout table and ties each control to the shared state by
 * signals, so no step has to collect the input at the end. The controls must exist before the tab
 * order and the connections are made, and load() comes last because the ticks it sets travel
 * through those connections. Print checks the state rather than the controls. Print and Cancel
 * raise m_closing before they end the dialog, and reject() and closeEvent() refuse to close it
 * while that flag is down.
 */
#include "ui/frmPrint.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

#include "core/Display.h"
#include "ui/WindowControls.h"
#include "ui/WindowStyle.h"
#include "ui/platform/Dialogs.h"
#include "ui/platform/Panels.h"
#include "ui/platform/Text.h"
#include "ui/platform/Twips.h"

namespace sequora::ui {

namespace {

// One row of the layout: `index` is the place in both Check1 and PrintSelection, `left` and `top`
// are in twips.
struct MeasureBox {
    int index;
    const char* caption;
    int left;
    int top;
};

// In screen order: the left column, then the right column top to bottom.
constexpr MeasureBox kBoxLayout[] = {
    {0, "Sample size", 420, 1560},
    {1, "R", 420, 1860},
    {2, "Evans' RNG", 420, 2160},
    {3, "NSQ", 420, 2460},
    {4, "RNG2", 420, 2760},
    {5, "TPI", 420, 3060},
    {6, "Runs", 420, 3360},
    {7, "Coupon", 420, 3660},
    {8, "Adjacency", 2880, 1560},
    {9, "Response Frequencies", 2880, 1860},
    {10, "First Order Differences", 2880, 2160},
    {11, "Repetition Distances", 2880, 2460},
    {16, "Repetition Gap", 2880, 2760},
    {12, "Phase Lengths", 2880, 3060},
    {13, "Preferred Pairs", 2880, 3360},
    {14, "Preferred Triplets", 2880, 3660},
    {15, "Phi Index", 2880, 3960},
};

// A check box that toggles on a click anywhere in its box, not only on its mark and caption.
class CheckBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

constexpr int kBoxHeight = 255;
// The left column ends at 420 + 2340 = 2760, short of the right one at 2880, which ends at 2880 +
// 2295 = 5175, inside the window's 5295.
constexpr int kLeftBoxWidth = 2340;
constexpr int kRightBoxWidth = 2295;

QLabel* boldLabel(const QString& text, QWidget* parent, const char* name, int left, int top) {
    auto* label = named(new QLabel(text, parent), name);
    label->setTextFormat(Qt::PlainText);
    // The font is set before adjustSize(), as bold text needs more room than the plain text would.
    label->setFont(formFont(true));
    label->adjustSize();
    label->move(twipsToPixels(left), twipsToPixels(top));
    return label;
}

}  // namespace

frmPrint::frmPrint(SharedState& state, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), m_state(state), m_dialogs(dialogs) {
    setUpWindow();
    createTitleControls();
    createMeasureBoxes();
    createButtons();
    orderTabs();
    connectEvents();
    load();
}

void frmPrint::setUpWindow() {
    setObjectName(QStringLiteral("frmPrint"));
    // A fixed dialog border without caption text, control box, minimise or maximise box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(QString());
    setModal(true);
    setFont(formFont());
    fixSizeInTwips(this, 5295, 4935);
    SSPanel1 = named(new Panel(this), "SSPanel1");
    placeInTwips(SSPanel1, 0, 0, 5295, 4935);
}

void frmPrint::createTitleControls() {
    Label1 = boldLabel(QStringLiteral("Title for printout"), SSPanel1, "Label1", 180, 300);
    Text1 = named(new QLineEdit(SSPanel1), "Text1");
    placeInTwips(Text1, 1680, 240, 3375, 285);
    Label2 =
        boldLabel(QStringLiteral("Select measures to print..."), SSPanel1, "Label2", 1560, 780);
    chkAll = named(new CheckBox(QStringLiteral("All Measures"), SSPanel1), "chkAll");
    placeInTwips(chkAll, 2040, 1140, 1815, kBoxHeight);
}

void frmPrint::createMeasureBoxes() {
    for (const MeasureBox& box : kBoxLayout) {
        auto* check = named(new CheckBox(QString::fromLatin1(box.caption), SSPanel1), "Check1");
        check->setProperty("index", box.index);
        placeInTwips(check, box.left, box.top, box.left < 2880 ? kLeftBoxWidth : kRightBoxWidth,
                     kBoxHeight);
        check->installEventFilter(this);
        // Stored by index, not by table row: the thirteenth row fills Check1[16]. The handlers and
        // load() rely on box and flag sharing one index.
        Check1[static_cast<std::size_t>(box.index)] = check;
    }
}

void frmPrint::createButtons() {
    cmdCancel = plainButton(QStringLiteral("Cancel"), SSPanel1, "cmdCancel");
    placeInTwips(cmdCancel, 2880, 4380, 1095, 315);
    cmdOK = plainButton(QStringLiteral("Print"), SSPanel1, "cmdOK");
    placeInTwips(cmdOK, 4020, 4380, 1095, 315);
}

// Links each widget to the one before it, starting at the title box, so Tab follows the table down
// the left column and then the right.
void frmPrint::orderTabs() {
    QWidget* previous = Text1;
    const auto next = [&previous](QWidget* widget) {
        QWidget::setTabOrder(previous, widget);
        previous = widget;
    };
    next(chkAll);
    for (const MeasureBox& box : kBoxLayout) next(Check1[static_cast<std::size_t>(box.index)]);
    next(cmdCancel);
    next(cmdOK);
}

void frmPrint::connectEvents() {
    for (int index = 0; index < kMeasureBoxes; ++index) {
        connect(Check1[static_cast<std::size_t>(index)], &QCheckBox::toggled, this,
                [this, index](bool ticked) {
                    // Ticked is stored as -1; load() and CompleteInput() accept any value other
                    // than 0 as ticked.
                    m_state.PrintSelection[static_cast<std::size_t>(index)] = ticked ? -1 : 0;
                });
    }
    // Unticking "All Measures" leaves the measure boxes as they are.
    connect(chkAll, &QCheckBox::toggled, this, [this](bool ticked) {
        if (!ticked) return;
        // Each box that changes emits toggled and so sets its own flag; a box already ticked emits
        // nothing and its flag stays as it was.
        for (QCheckBox* box : Check1) box->setChecked(true);
    });
    connect(Text1, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_state.PrintTitle = toBytes(text); });
    connect(cmdOK, &QPushButton::clicked, this, &frmPrint::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmPrint::cmdCancel_Click);
}

void frmPrint::load() {
    centreOnScreen(this);
    m_state.PrintConfirmed = 0;
    // Cleared directly, because the new title box is already empty and would send no change to do
    // it.
    m_state.PrintTitle.clear();
    for (int index = 0; index < kMeasureBoxes; ++index)
        Check1[static_cast<std::size_t>(index)]->setChecked(
            m_state.PrintSelection[static_cast<std::size_t>(index)] != 0);
    chkAll->setChecked(false);
}

// The press arrives before the box toggles, which happens on release. Unticking "All Measures"
// here runs its handler with false, which returns at once, so no measure box changes. The event is
// then passed on, or the box would not react to it.
bool frmPrint::eventFilter(QObject* watched, QEvent* event) {
    // A mouse button pressed on a measure box unticks "All Measures"; the box then toggles as
    // usual. The keyboard leaves "All Measures" alone.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
        if (std::find(Check1.begin(), Check1.end(), watched) != Check1.end())
            chkAll->setChecked(false);
    return QDialog::eventFilter(watched, event);
}

// Shows one message at a time, the title first, so with both missing the user is told about the
// measures only at the next try.
bool frmPrint::CompleteInput() {
    const auto incomplete = [this](const char* text) {
        m_dialogs.message({text, "Incomplete entry", MessageIcon::Warning});
        return false;
    };
    if (m_state.PrintTitle.empty()) return incomplete("Please enter a title for the printout");
    const bool any = std::any_of(m_state.PrintSelection.begin(), m_state.PrintSelection.end(),
                                 [](std::int16_t flag) { return flag != 0; });
    if (!any) return incomplete("You have not chosen any measures to be printed");
    return true;
}

void frmPrint::cmdOK_Click() {
    // On incomplete input the dialog stays open and PrintConfirmed keeps the 0 that load() gave
    // it.
    if (!CompleteInput()) return;
    m_state.PrintConfirmed = -1;
    m_closing = true;
    done(QDialog::Accepted);
}

// Cancel undoes nothing: the title and the ticks made so far stay in the state, and only
// PrintConfirmed and the dialog's result say that no printout is wanted.
void frmPrint::cmdCancel_Click() {
    m_state.PrintConfirmed = 0;
    m_closing = true;
    done(QDialog::Rejected);
}

// QDialog calls this for Escape. The two buttons call done() directly and do not pass through
// here.
void frmPrint::reject() {
    if (m_closing) QDialog::reject();
}

// An ignored close event leaves the window open. m_closing is raised before done(), so a close
// event sent while the dialog ends is let through.
void frmPrint::closeEvent(QCloseEvent* event) {
    if (m_closing)
        QDialog::closeEvent(event);
    else
        event->ignore();
}

}  // namespace sequora::ui
