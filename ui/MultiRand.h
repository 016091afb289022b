#pragma once
// The multi-random run's dialog: the sample size and the number of iterations of the run.
//
// A fresh dialog is made for every run, so both boxes start empty. Its OK button (SSCommand1)
// refuses a box that holds neither blanks nor a whole number ("1.000", "1,5": NotAWholeNumber),
// then reads the leading number of each box (0 when there is none), rounded half to even, into
// MultiRandomSampleSize and MultiRandomIterations and closes the dialog; a value outside the
// 16-bit range is refused with a message (through `dialogs`) and the dialog stays open with
// neither setting changed. Cancel, Escape and the close box close the dialog and leave both
// settings as they were. Shown with exec(), which gives Accepted only after OK: the main window
// then runs the checks and the run, and after Cancel does nothing.

#include <QDialog>

class QLabel;
class QPushButton;

namespace sequora {
struct SharedState;
}

namespace sequora::ui {

class Dialogs;
class Panel;
class TextBox;

class MultiRand : public QDialog {
    Q_OBJECT
public:
    // `state` and `dialogs` must outlive the dialog.
    MultiRand(SharedState& state, Dialogs& dialogs, QWidget* parent);

    void SSCommand1_Click();

    Panel* SSPanel1 = nullptr;
    QLabel* Label1 = nullptr;  // "Sample size"
    TextBox* txtSampleSize = nullptr;
    QLabel* Label2 = nullptr;  // "No. of iterations"
    TextBox* txtIterations = nullptr;
    QPushButton* SSCommand1 = nullptr;
    QPushButton* cmdCancel = nullptr;

private:
    SharedState& m_state;
    Dialogs& m_dialogs;
};

}  // namespace sequora::ui
