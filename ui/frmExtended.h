#pragma once
// The extended indices window: the extended indices of the last calculated set (the scorer's
// --extended values), one line each with its name, a value box and what it counts. The title and
// the line above the indices name the set (AnalysedSet::description). An index
// without a value for the set has an empty box and the reason beside it ("N < k x k"). Reads the
// state once, when it is constructed (a fresh window each time it is opened); changes nothing.
// Fixed size, centred, in the style of the detail windows; Escape closes it.
//
// The boxes form one array: each has the objectName "Label1" and its index in the property
// "index" (0 DigramRepetitions ... 13 RegularityIndex, the order of the scorer's columns); the
// texts beside them are Label2[i].

#include <QDialog>
#include <array>

#include "api/Analysis.h"
#include "ui/AnalysedSet.h"

class QGroupBox;
class QLabel;

namespace sequora {
struct SharedState;
}

namespace sequora::ui {

class Panel;
class ValueBox;

class frmExtended : public QDialog {
    Q_OBJECT
public:
    frmExtended(const SharedState& state, const AnalysedSet& set, QWidget* parent);

    Panel* SSPanel1 = nullptr;
    QLabel* setLabel = nullptr;  // the set described
    QGroupBox* indexFrame = nullptr;
    std::array<ValueBox*, kExtendedIndexCount> Label1{};  // the values
    std::array<QLabel*, kExtendedIndexCount> Label2{};    // what each counts, or why it is empty
};

}  // namespace sequora::ui
