#include "ui/frmAdjacency.h"

#include <QGroupBox>
#include <QLabel>

#include "core/NumberText.h"
#include "core/SharedState.h"
#include "ui/ResultsControls.h"
#include "ui/platform/Panels.h"
#include "ui/platform/Text.h"

namespace sequora::ui {

frmAdjacency::frmAdjacency(const SharedState& state, QWidget* parent) : QDialog(parent) {
    SSPanel1 = setUpDetailWindow(this, "frmAdjacency", QStringLiteral("Adjacency"), 2970, 1710);
    adjacencyFrame = frame(SSPanel1, "adjacencyFrame", QString(), 240, 180, 2475, 1215);
    caption(adjacencyFrame, QStringLiteral("Ascending"), 240, 300);
    ascendingBox = valueBox(adjacencyFrame, "ascendingBox", 1260, 240, 1095);
    caption(adjacencyFrame, QStringLiteral("Descending"), 120, 600);
    descendingBox = valueBox(adjacencyFrame, "descendingBox", 1260, 540, 1095);
    caption(adjacencyFrame, QStringLiteral("Combined"), 240, 900);
    combinedBox = valueBox(adjacencyFrame, "combinedBox", 1260, 840, 1095);

    const char mark = userDecimalMark();
    const auto percent = [mark](float value) {
        return toQString(FormatPattern(value, 2, mark)) + QStringLiteral(" %");
    };
    const MeasureResults& results = state.Results;
    ascendingBox->setText(percent(results.AdjacencyAscending));
    descendingBox->setText(percent(results.AdjacencyDescending));
    // The sum of the two stored single-precision scores.
    combinedBox->setText(percent(results.AdjacencyAscending + results.AdjacencyDescending));
}

}  // namespace sequora::ui
