#pragma once
// The chart of the graph window: one series of labelled integer counts drawn as bars with Qt
// Charts. It draws what the Chart calls give it and computes nothing of its own.
//
// Each point is a bar in its own slot, zero counts included, and points with equal labels stay
// separate (the point labels are drawn by the view itself: Qt's category axes merge equal
// category texts). The count axis starts at 0 and has whole-number ticks. With a label spacing
// m only the points 1, 1 + m, 1 + 2m, ... carry a label and a tick mark. Labels are drawn across
// when they fit their slot, turned upright when they do not, and cut in the middle with an
// ellipsis only when one is longer than 40 % of the chart's height; when even upright labels
// would touch, only every n-th point is labelled, the smallest multiple n of the spacing (of 1
// without one) that keeps them apart. A tool tip over the chart shows the whole label of the point
// under the mouse.
//
// A marker, where one is set, is a red line across the plot with its label beside its top.
//
// The calls may come in any number and order; the chart is rebuilt once, before it is next
// shown or painted.

#include <QChartView>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "ui/platform/Chart.h"

class QBarSeries;
class QBarSet;
class QValueAxis;

namespace sequora::ui {

class ChartView final : public QChartView, public Chart {
    Q_OBJECT
public:
    explicit ChartView(QWidget* parent = nullptr);

    void setCaption(const QString& caption) override;
    void setVerticalTitle(const QString& title) override;
    void setHorizontalTitle(const QString& title) override;
    void setSeries(int number) override;
    void setPointCount(int count) override;
    void setLabelSpacing(int every) override;
    void setPointValue(int point, int value) override;
    void setPointLabel(int point, const QString& label) override;
    void setTitle(const QString& title) override;
    void setMarker(double position, const QString& label) override;

    // The marker line's x in view coordinates, as of the last layout; none when no line is drawn.
    std::optional<qreal> markerX() const;

    // A label as drawn: the point it belongs to (1-based), its text (cut where too long) and the
    // box it covers in the view, upright or across.
    struct PlacedLabel {
        int point = 0;
        QString text;
        QRectF box;
        bool upright = false;
    };

    // What is drawn, as of the last layout (the view must have been shown or resized).
    QList<qreal> drawnValues();
    std::vector<PlacedLabel> placedLabels();
    QValueAxis* countAxis() const { return m_countAxis; }
    // The centre of point `point`'s bar on the horizontal axis, in view coordinates.
    qreal pointCentre(int point);
    // The point (1-based) in whose slot the view's x coordinate lies; 0 outside the plot.
    int pointAt(qreal x) const;

protected:
    void showEvent(QShowEvent* event) override;
    // A tool tip over the chart shows the whole label of the point under the mouse.
    bool viewportEvent(QEvent* event) override;
    void drawForeground(QPainter* painter, const QRectF& rect) override;

private:
    void changed();
    void rebuildIfChanged();
    void layOutLabels();

    QString m_horizontalTitle;
    int m_seriesNumber = 0;
    int m_labelSpacing = 0;
    ChartPoints m_points;
    bool m_changed = true;
    bool m_rebuildPosted = false;

    QBarSeries* m_bars = nullptr;
    QValueAxis* m_pointAxis = nullptr;
    QValueAxis* m_countAxis = nullptr;
    std::vector<PlacedLabel> m_placed;
    std::optional<double> m_marker;
    QString m_markerLabel;
    int m_bottomMargin = -1;
};

}  // namespace sequora::ui
