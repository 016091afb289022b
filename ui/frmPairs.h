#pragma once
// The pairs and triplets window: every ordered pair and triplet of successive responses of the
// last calculation run with its count, most frequent first, as the measure ordered them. Reads
// MeasureResults and Alternatives once, when it is constructed (a fresh window each time it is
// opened, shown with exec()); changes nothing. Escape closes it.

#include <QDialog>

class QGroupBox;
class QListWidget;

namespace sequora {
struct SharedState;
}

namespace sequora::ui {

class Panel;

class frmPairs : public QDialog {
    Q_OBJECT
public:
    frmPairs(const SharedState& state, QWidget* parent);

    Panel* SSPanel1 = nullptr;
    QGroupBox* pairsFrame = nullptr;     // "Response Pairs"
    QGroupBox* tripletsFrame = nullptr;  // "Response Triplets"
    QListWidget* List5 = nullptr;        // count, tab, first...second
    QListWidget* List6 = nullptr;        // count, tab, first...second...third
};

}  // namespace sequora::ui
