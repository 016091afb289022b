#pragma once
// The graph window: one frequency distribution of the last calculation run as a chart. The
// results window loads it, fills its chart Graph1 through one of its plot procedures (which also
// give the window its caption) and shows it with exec(). As wide as the screen less 200 twips,
// 5445 twips high, centred; Escape closes it from the window and from the chart.

#include <QDialog>

namespace sequora::ui {

class ChartView;
class Panel;

class frmGraph : public QDialog {
    Q_OBJECT
public:
    explicit frmGraph(QWidget* parent);

    Panel* SSPanel1 = nullptr;
    ChartView* Graph1 = nullptr;
};

}  // namespace sequora::ui
