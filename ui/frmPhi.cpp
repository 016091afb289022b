/*
 * Puts six value boxes below one another, each beside its order number, and fills them from the
 * phi indices in the shared state.
 */
#include "ui/frmPhi.h"

#include <QGroupBox>
#include <QLabel>

#include "core/NumberText.h"
#include "core/SharedState.h"
#include "ui/ResultsControls.h"
#include "ui/platform/Panels.h"
#include "ui/platform/Text.h"

namespace sequora::ui {

frmPhi::frmPhi(const SharedState& state, QWidget* parent) : QDialog(parent) {
    SSPanel1 = setUpDetailWindow(this, "frmPhi", QStringLiteral("Phi"), 3405, 3030);
    phiFrame = frame(SSPanel1, "phiFrame", QString(), 240, 180, 2835, 2595);
    boldCaption(phiFrame, QStringLiteral("Order"), 300, 300);
    boldCaption(phiFrame, QStringLiteral("Phi index"), 1020, 300);

    const char mark = userDecimalMark();
    for (int i = 0; i < 6; ++i) {
        // PhiIndex is indexed by the order itself, so box 0 reads element 2 and box 5 reads
        // element 7.
        const int order = i + 2;
        boldCaption(phiFrame, integerText(order), 420, 600 + 300 * i);
        ValueBox* box = valueBox(phiFrame, "Label4", 1020, 540 + 300 * i, 1400);
        box->setProperty("index", i);
        Label4[static_cast<std::size_t>(i)] = box;
        // An index of exactly 0 shows as the floating text of 0, not with six decimals.
        const float phi = state.Results.PhiIndex[static_cast<std::size_t>(order)];
        // A tiny index that is not 0 still takes the six-decimal path, so the two forms tell it
        // apart from a true 0.
        box->setText(phi != 0.0f ? toQString(FormatPattern(phi, 6, mark)) : QStringLiteral("0"));
    }
}

}  // namespace sequora::ui
