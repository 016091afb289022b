#include "ui/frmExtended.h"

#include <QGroupBox>
#include <QLabel>

#include "core/SharedState.h"
#include "measures/ExtendedIndices.h"
#include "ui/ResultsControls.h"
#include "ui/platform/Panels.h"
#include "ui/platform/Text.h"

namespace sequora::ui {

namespace {
constexpr int kWidth = 8700;
constexpr int kRowStep = 300;
}  // namespace

frmExtended::frmExtended(const SharedState& state, const AnalysedSet& set, QWidget* parent)
    : QDialog(parent) {
    constexpr int frameHeight = 540 + kExtendedIndexCount * kRowStep + 120;
    constexpr int frameTop = 540;
    SSPanel1 = setUpDetailWindow(this, "frmExtended",
                                 QStringLiteral("Extended Indices: ") + set.description(), kWidth,
                                 frameTop + frameHeight + 240);
    setLabel = caption(SSPanel1, set.description(), 240, 240);
    setLabel->setObjectName(QStringLiteral("setLabel"));
    indexFrame = frame(SSPanel1, "indexFrame", QString(), 240, frameTop, kWidth - 480, frameHeight);
    boldCaption(indexFrame, QStringLiteral("Index"), 240, 300);
    boldCaption(indexFrame, QStringLiteral("Value"), 2280, 300);
    boldCaption(indexFrame, QStringLiteral("Meaning"), 3660, 300);

    // The scorer's --extended values of the set the state holds, regularity index included.
    const ExtendedValues values = ExtendedColumnValues(GetExtendedIndices(state));
    const char mark = userDecimalMark();
    for (int i = 0; i < kExtendedIndexCount; ++i) {
        const AnalysisIndex& index =
            AnalysisIndices()[static_cast<std::size_t>(kComparedScoreCount + i)];
        const int top = 540 + kRowStep * i;
        caption(indexFrame, QString::fromLatin1(index.title), 240, top + 60);
        ValueBox* box = valueBox(indexFrame, "Label1", 2160, top, 1335);
        box->setProperty("index", i);
        box->setText(
            toQString(FixedText(values[static_cast<std::size_t>(i)], index.decimals, mark)));
        Label1[static_cast<std::size_t>(i)] = box;
        QString meaning = QString::fromLatin1(index.meaning);
        const std::string reason =
            ExtendedEmptyReason(i, state.ResponseCount, state.AlternativeCount);
        if (!values[static_cast<std::size_t>(i)] && !reason.empty())
            meaning += QStringLiteral("  (empty: ") + toQString(reason) + QStringLiteral(")");
        QLabel* label = caption(indexFrame, meaning, 3660, top + 60);
        label->setObjectName(QStringLiteral("Label2"));
        label->setProperty("index", i);
        Label2[static_cast<std::size_t>(i)] = label;
    }
}

}  // namespace sequora::ui
