#pragma once
// The splash window: the program's name, a description, the version, the credit and contact
// lines, and ten large digits that change at random every 50 ms. Shown modelessly in front of the
// disabled main window at start-up, and modally (exec) as the About box.
//
// The window has no close box; only cmdOK or Esc (on the window or on cmdOK) unload it. Unloading
// stops the digits and emits unloaded(), which the main window uses to enable itself.
//
// Each time the window is shown its digits start from their designed digits and colours.

#include <QDialog>
#include <array>
#include <functional>

class QLabel;
class QPushButton;
class QTimer;

namespace sequora::ui {

class frmSplash : public QDialog {
    Q_OBJECT
public:
    // A uniform draw from [0, 1) as a 32-bit float; never 1.
    using RandomDraw = std::function<float()>;

    explicit frmSplash(QWidget* parent = nullptr);

    // The start-up routine hides the OK button while the main window loads and shows it after.
    void hideOK();  // disables and hides cmdOK
    void showOK();  // enables, shows and focuses cmdOK, and makes the window the active one

    // Replaces the generator the digits are drawn from (the program's shared generator; tests
    // inject their own). The window never reseeds it.
    void setRandomDraw(RandomDraw draw);

    // One tick of Timer1: five draws, one digit label changes its digit and colour.
    void Timer1Tick();

    // The ten digit labels, Label1[1] to Label1[10]; cell 0 is unused. Each has the objectName
    // "Label1" and its index in the property "index".
    std::array<QLabel*, 11> Label1{};
    QLabel* Label2 = nullptr;  // program name
    QLabel* Label3 = nullptr;  // credit line
    QLabel* Label4 = nullptr;  // version
    QLabel* Label5 = nullptr;  // description
    QLabel* Label6 = nullptr;  // contact line
    QPushButton* cmdOK = nullptr;
    QTimer* Timer1 = nullptr;

signals:
    // The window has been unloaded (OK or Esc), whether shown modelessly or modally.
    void unloaded();

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setUpWindow();
    void createTexts();
    void createDigits();
    void createButton();
    void createTimer();
    void connectEvents();
    void restoreDesignedDigits();
    // In front and the active window, so that the keyboard (Esc, Enter on OK) reaches it.
    void takeKeyboard();

    RandomDraw m_draw;
};

}  // namespace sequora::ui
