#pragma once
// The phi index window: the phi index of the orders 2 to 7 of the last calculation run, one
// value box each (Label4[0] for order 2 to Label4[5] for order 7). Reads MeasureResults once,
// when it is constructed (a fresh window each time it is opened); changes nothing. Escape closes
// it.
//
// The boxes form one array: each has the objectName "Label4" and its index in the property
// "index".

#include <QDialog>
#include <array>

class QGroupBox;

namespace sequora {
struct SharedState;
}

namespace sequora::ui {

class Panel;
class ValueBox;

class frmPhi : public QDialog {
    Q_OBJECT
public:
    frmPhi(const SharedState& state, QWidget* parent);

    Panel* SSPanel1 = nullptr;
    QGroupBox* phiFrame = nullptr;
    std::array<ValueBox*, 6> Label4{};  // "0.000000", or the plain 0 for an index of 0
};

}  // namespace sequora::ui
