#pragma once
// The adjacency window: the percentages of ascending and descending steps of one place in the
// alternatives list, and their sum, of the last calculation run. Reads MeasureResults once, when
// it is constructed (a fresh window each time it is opened); changes nothing. Escape closes it.

#include <QDialog>

class QGroupBox;

namespace sequora {
struct SharedState;
}

namespace sequora::ui {

class Panel;
class ValueBox;

class frmAdjacency : public QDialog {
    Q_OBJECT
public:
    frmAdjacency(const SharedState& state, QWidget* parent);

    Panel* SSPanel1 = nullptr;
    QGroupBox* adjacencyFrame = nullptr;
    ValueBox* ascendingBox = nullptr;   // "0.00" + " %"
    ValueBox* descendingBox = nullptr;  // "0.00" + " %"
    ValueBox* combinedBox = nullptr;    // ascending + descending, "0.00" + " %"
};

}  // namespace sequora::ui
