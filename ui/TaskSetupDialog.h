#pragma once
// The set-up of a paced task session: participant, alternatives and their keys, number of
// responses, pace, pacing signal, practice beats, instructions, what a missed beat does, the
// output folder and the results file the session's results line is appended to (empty: none). It
// starts from the options it is given (the last ones used) and gives them back changed; OK checks
// them first and says through `dialogs` what cannot run, keeping the dialog open.

#include <QDialog>

#include <functional>

#include "ui/TaskOptions.h"
#include "ui/platform/Dialogs.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace sequora::ui {

class TaskSetupDialog : public QDialog {
    Q_OBJECT
public:
    TaskSetupDialog(const TaskOptions& options, Dialogs& dialogs, QWidget* parent = nullptr);

    // The options as the controls hold them.
    TaskOptions options() const;
    // Replaces the alternatives (and assigns their keys), as choosing a file does.
    void setAlternatives(const QStringList& alternatives, const QString& file);

    // The folder chooser of Browse...; a test replaces it. Gives "" when cancelled.
    std::function<QString(const QString& start)> chooseFolder;

    QLineEdit* txtParticipant = nullptr;
    QLabel* lblAlternatives = nullptr;
    QPushButton* cmdAlternatives = nullptr;
    QTableWidget* tblKeys = nullptr;
    QCheckBox* chkButtons = nullptr;
    QSpinBox* spnResponses = nullptr;
    QSpinBox* spnPace = nullptr;
    QComboBox* cboSignal = nullptr;
    QSpinBox* spnPractice = nullptr;
    QComboBox* cboMissed = nullptr;
    QPlainTextEdit* txtInstructions = nullptr;
    QPushButton* cmdDefaultInstructions = nullptr;
    QLineEdit* txtOutput = nullptr;
    QPushButton* cmdOutput = nullptr;
    QLineEdit* txtResults = nullptr;
    QPushButton* cmdResults = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

    void done(int result) override;

private:
    void cmdAlternatives_Click();
    void cmdOutput_Click();
    // The results file's save dialog (through `dialogs`), as "Print to file..." shows it.
    void cmdResults_Click();
    void showKeys();

    Dialogs& m_dialogs;
    TaskOptions m_options;
};

}  // namespace sequora::ui
