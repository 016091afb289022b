#include "ui/MultiRand.h"

#include <QLabel>
#include <QPushButton>

#include <utility>

#include "core/SharedState.h"
#include "generation/MultiRandom.h"
#include "ui/WholeNumberText.h"
#include "ui/WindowControls.h"
#include "ui/WindowStyle.h"
#include "ui/platform/Dialogs.h"
#include "ui/platform/Panels.h"
#include "ui/platform/Text.h"
#include "ui/platform/TextBox.h"
#include "ui/platform/Twips.h"

namespace sequora::ui {

MultiRand::MultiRand(SharedState& state, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), m_state(state), m_dialogs(dialogs) {
    setObjectName(QStringLiteral("MultiRand"));
    setWindowTitle(QStringLiteral("Multi-Random Run"));
    // A fixed dialog frame: a close box, no minimise or maximise box. As a dialog owned by the
    // main window it has no task bar entry of its own.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setModal(true);
    setFont(formFont());
    fixSizeInTwips(this, 3375, 1875);

    SSPanel1 = named(new Panel(this), "SSPanel1");
    placeInTwips(SSPanel1, 120, 120, 3135, 1095);
    Label1 = named(new QLabel(QStringLiteral("Sample size"), SSPanel1), "Label1");
    placeInTwips(Label1, 240, 255, 1455, 195);
    txtSampleSize = named(new TextBox(SSPanel1), "txtSampleSize");
    placeInTwips(txtSampleSize, 1800, 195, 1215, 315);
    Label2 = named(new QLabel(QStringLiteral("No. of iterations"), SSPanel1), "Label2");
    placeInTwips(Label2, 240, 675, 1455, 195);
    txtIterations = named(new TextBox(SSPanel1), "txtIterations");
    placeInTwips(txtIterations, 1800, 615, 1215, 315);
    for (TextBox* box : {txtSampleSize, txtIterations}) {
        box->setFont(formFont(true));
        // The boxes keep Escape from the dialog; here it is Cancel, as on the buttons.
        connect(box, &TextBox::keyPress, this, [this](int character, bool& discard) {
            if (character != 27) return;
            discard = true;
            reject();
        });
    }

    SSCommand1 = named(new QPushButton(QStringLiteral("OK"), this), "SSCommand1");
    placeInTwips(SSCommand1, 660, 1380, 975, 375);
    SSCommand1->setDefault(true);  // Enter in a box presses OK
    connect(SSCommand1, &QPushButton::clicked, this, &MultiRand::SSCommand1_Click);
    cmdCancel = plainButton(QStringLiteral("Cancel"), this, "cmdCancel");
    placeInTwips(cmdCancel, 1740, 1380, 975, 375);
    connect(cmdCancel, &QPushButton::clicked, this, &MultiRand::reject);

    centreOnScreen(this);
    txtSampleSize->setFocus();
}

void MultiRand::SSCommand1_Click() {
    for (const auto& [box, field] :
         {std::pair{txtSampleSize, "Sample Size"}, std::pair{txtIterations, "Iterations"}}) {
        if (const std::optional<Message> refusal = NotAWholeNumber(box->text(), field)) {
            m_dialogs.message(*refusal);
            box->setFocus();
            return;
        }
    }
    if (const std::optional<Message> refusal = AcceptMultiRandDialog(
            m_state, toBytes(txtSampleSize->text()), toBytes(txtIterations->text()))) {
        m_dialogs.message(*refusal);
        return;
    }
    accept();
}

}  // namespace sequora::ui
