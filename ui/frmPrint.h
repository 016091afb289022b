#pragma once
// The print options dialog: asks for the title of a printout and for the measures to print.
// Shown modally (exec()) before every printout; it has no caption text and no close box and is
// closed only by Print or Cancel (Escape does nothing).
//
// It writes the shared state directly: PrintTitle follows every change of the title box, each
// measure box's flag in PrintSelection follows its tick (also when the program ticks it), and
// PrintConfirmed is -1 after Print, 0 after Cancel. Loading resets PrintTitle and
// PrintConfirmed and ticks the boxes whose flags are set; PrintSelection itself outlasts the
// dialog.
//
// The measure boxes form the array Check1 (objectName "Check1", property "index" 0 to 16); the
// right-hand column holds them in the order the sections are printed, 16 between 11 and 12.

#include <QDialog>

#include <array>

#include "core/SharedState.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace sequora::ui {

class Dialogs;
class Panel;

class frmPrint : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMeasureBoxes = kPrintMeasureCount;

    frmPrint(SharedState& state, Dialogs& dialogs, QWidget* parent = nullptr);

    // True when a title is typed and a measure is ticked; otherwise shows why and gives false.
    bool CompleteInput();
    void cmdOK_Click();
    void cmdCancel_Click();

    Panel* SSPanel1 = nullptr;
    QLabel* Label1 = nullptr;  // "Title for printout"
    QLineEdit* Text1 = nullptr;
    QLabel* Label2 = nullptr;  // "Select measures to print..."
    QCheckBox* chkAll = nullptr;
    std::array<QCheckBox*, kMeasureBoxes> Check1{};
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdOK = nullptr;

public slots:
    // Escape and the window system cannot close the dialog; Print and Cancel do.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void setUpWindow();
    void createTitleControls();
    void createMeasureBoxes();
    void createButtons();
    void orderTabs();
    void connectEvents();
    void load();

    SharedState& m_state;
    Dialogs& m_dialogs;
    bool m_closing = false;
};

}  // namespace sequora::ui
