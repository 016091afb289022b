#include "ui/platform/ChartView.h"

#include <QBarSeries>
#include <QBarSet>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QTimer>
#include <QToolTip>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace sequora::ui {

namespace {

constexpr qreal kTickLength = 4;
constexpr qreal kLabelGap = 2;  // between tick and label, label and title

// An axis font as the chart's scene draws it: its own values in every property. A font the axis
// was not given explicitly leaves its properties unresolved, and a painter on the view would fill
// them from the window's font instead, so labels measured with one font would be drawn in another.
QFont sceneFont(QFont font) {
    font.setResolveMask(QFont::AllPropertiesResolved);
    return font;
}

// The step of a count axis over `range` (at least 1): 1, 2 or 5 times a power of ten, the
// smallest that gives no more than eight steps. Whole numbers only: the values are counts.
int countStep(int range) {
    // Candidates rise in the order 1, 2, 5, 10, 20, 50, so the first that fits is the smallest. A
    // range of 23 fails 8 and 16 and fits 40, giving step 5; a range of 100 passes over 80 and
    // fits 160, giving step 20.
    for (int base = 1;; base *= 10)
        for (int factor : {1, 2, 5})
            if (range <= 8 * factor * base) return factor * base;
}

}  // namespace

ChartView::ChartView(QWidget* parent) : QChartView(parent) {
    setRenderHint(QPainter::Antialiasing, false);
    QChart* graph = chart();
    graph->legend()->hide();
    graph->setBackgroundRoundness(0);
    graph->setMargins(QMargins(6, 6, 12, 0));

    m_bars = new QBarSeries(graph);
    m_bars->setBarWidth(0.8);
    graph->addSeries(m_bars);

    // The point axis runs through the slots of the points; its labels, ticks and title are drawn
    // by the view (drawForeground), point by point.
    m_pointAxis = new QValueAxis(graph);
    m_pointAxis->setLabelsVisible(false);
    m_pointAxis->setLineVisible(false);
    m_pointAxis->setGridLineVisible(false);
    m_pointAxis->setMinorGridLineVisible(false);
    m_pointAxis->setTitleVisible(false);
    graph->addAxis(m_pointAxis, Qt::AlignBottom);
    // An axis has to belong to the chart before a series can be attached to it, so addAxis() comes
    // first for both axes.
    m_bars->attachAxis(m_pointAxis);

    m_countAxis = new QValueAxis(graph);
    m_countAxis->setLabelFormat(QStringLiteral("%d"));
    // Dynamic ticks are counted from the anchor 0 in steps of the interval the rebuild sets, so 0
    // carries a tick even when the range reaches below it.
    m_countAxis->setTickType(QValueAxis::TicksDynamic);
    m_countAxis->setTickAnchor(0);
    m_countAxis->setMinorTickCount(0);
    graph->addAxis(m_countAxis, Qt::AlignLeft);
    m_bars->attachAxis(m_countAxis);

    // The label boxes are derived from the plot area, so a resize needs a new layout but no new
    // bars.
    connect(graph, &QChart::plotAreaChanged, this, &ChartView::layOutLabels);
}

void ChartView::setCaption(const QString& caption) { window()->setWindowTitle(caption); }

void ChartView::setVerticalTitle(const QString& title) { m_countAxis->setTitleText(title); }

void ChartView::setHorizontalTitle(const QString& title) {
    // The axis title is hidden; the text that gets painted is this member.
    m_horizontalTitle = title;
    m_pointAxis->setTitleText(title);
    changed();
}

void ChartView::setSeries(int number) { m_seriesNumber = number; }

void ChartView::setPointCount(int count) {
    m_points.reset(count);
    m_marker.reset();
    m_markerLabel.clear();
    changed();
}

// The chart draws its title as rich text: a "<" of the text ("N < k x k") would open a tag.
void ChartView::setTitle(const QString& title) { chart()->setTitle(title.toHtmlEscaped()); }

void ChartView::setMarker(double position, const QString& label) {
    // A repaint is enough: the line's place is worked out from the plot area while painting, and
    // neither bars nor label boxes depend on it.
    m_marker = position;
    m_markerLabel = label;
    viewport()->update();
}

std::optional<qreal> ChartView::markerX() const {
    const int points = m_points.count();
    const QRectF plot = chart()->plotArea();
    if (!m_marker || points == 0 || plot.width() <= 0 || *m_marker < 0.5 ||
        *m_marker > points + 0.5)
        return std::nullopt;
    // Each point owns an equal share of the width. With 4 points on a plot 400 wide starting at
    // 50, position 1 gives 50 + 0.5 * 100 = 100, the middle of the first slot, and 1.5 gives 150,
    // its right edge.
    return plot.left() + (*m_marker - 0.5) * plot.width() / points;
}

void ChartView::setLabelSpacing(int every) {
    // 0 means no fixed spacing and lets the layout choose one; negative values are treated the
    // same.
    m_labelSpacing = std::max(0, every);
    changed();
}

void ChartView::setPointValue(int point, int value) {
    if (m_points.setValue(point, value)) changed();
}

void ChartView::setPointLabel(int point, const QString& label) {
    if (m_points.setLabel(point, label)) changed();
}

QList<qreal> ChartView::drawnValues() {
    rebuildIfChanged();
    const QList<QBarSet*> sets = m_bars->barSets();
    QList<qreal> values;
    if (sets.isEmpty()) return values;
    for (int i = 0; i < sets.front()->count(); ++i) values << sets.front()->at(i);
    return values;
}

std::vector<ChartView::PlacedLabel> ChartView::placedLabels() {
    rebuildIfChanged();
    return m_placed;
}

int ChartView::pointAt(qreal x) const {
    const int points = m_points.count();
    const QRectF plot = chart()->plotArea();
    if (points == 0 || plot.width() <= 0 || x < plot.left() || x >= plot.right()) return 0;
    // With 4 points on a plot 400 wide starting at 50, x = 149 gives 0 + 1 = 1 and x = 150 gives
    // 2. The clamp catches a quotient that rounding pushes up to the point count just before the
    // right edge.
    return std::clamp(static_cast<int>((x - plot.left()) / (plot.width() / points)) + 1, 1, points);
}

bool ChartView::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QChartView::viewportEvent(event);
    // The whole label of the point under the mouse, also where it is cut or not drawn.
    const auto* help = static_cast<QHelpEvent*>(event);
    // The mouse position is in viewport pixels, while the plot area is in scene coordinates.
    const int point = pointAt(mapToScene(help->pos()).x());
    if (point > 0 && !m_points.labels[point - 1].isEmpty())
        QToolTip::showText(help->globalPos(), m_points.labels[point - 1], viewport());
    else
        QToolTip::hideText();
    return true;
}

qreal ChartView::pointCentre(int point) {
    // Bars stand at 0, 1, 2, ... on a value axis, so point 1 is at 0. The mapping uses the axis
    // range in force, which is why the rebuild sets the ranges before it lays out labels.
    return chart()->mapToPosition(QPointF(point - 1, 0), m_bars).x();
}

void ChartView::showEvent(QShowEvent* event) {
    // The posted rebuild may not have run yet; doing it here gives the first paint current bars.
    rebuildIfChanged();
    QChartView::showEvent(event);
}

void ChartView::changed() {
    m_changed = true;
    // A run of setter calls posts one timer. The two flags are separate because a show or a read
    // may rebuild before the timer fires, which then finds nothing to do. With `this` as context,
    // the callback is dropped if the view is destroyed first.
    if (m_rebuildPosted) return;
    m_rebuildPosted = true;
    QTimer::singleShot(0, this, [this] {
        m_rebuildPosted = false;
        rebuildIfChanged();
    });
}

void ChartView::rebuildIfChanged() {
    // The flag starts out true, so an untouched chart also gets its axis ranges.
    if (!m_changed) return;
    m_changed = false;

    QList<qreal> values;
    values.reserve(static_cast<qsizetype>(m_points.values.size()));
    // Both extremes start at 0, so the count axis always includes the zero line.
    int highest = 0;
    int lowest = 0;
    for (int value : m_points.values) {
        values << value;
        highest = std::max(highest, value);
        lowest = std::min(lowest, value);
    }
    auto* set = new QBarSet(QString());
    set->setColor(QColor(58, 110, 165));
    set->setBorderColor(QColor(38, 76, 120));
    set->append(values);
    // The series owns its sets: clear() deletes the old one and append() takes over the new one,
    // so no pointer to a set may be kept across a rebuild.
    m_bars->clear();
    m_bars->append(set);

    const int points = m_points.count();
    // Half a unit on either side completes the outer slots: 4 points give -0.5 to 3.5. Without
    // points the range is still one slot wide instead of inverted.
    m_pointAxis->setRange(-0.5, std::max(points, 1) - 0.5);
    const int step = countStep(std::max(1, highest - lowest));
    // Both ends are rounded outwards to whole steps. Values from -3 to 23 span 26, so the step is
    // 5, the top (23 + 4) / 5 * 5 = 25 and the bottom -((3 + 4) / 5 * 5) = -5. If all values are
    // 0, the top is one step, so the axis keeps a height.
    const int top = std::max(step, (highest + step - 1) / step * step);
    const int bottom = lowest < 0 ? -((-lowest + step - 1) / step * step) : 0;
    m_countAxis->setRange(bottom, top);
    m_countAxis->setTickInterval(step);
    // New labels or ranges need not move the plot area, so its signal cannot be relied on for this
    // layout.
    layOutLabels();
}

void ChartView::layOutLabels() {
    m_placed.clear();
    const int points = m_points.count();
    const QRectF plot = chart()->plotArea();
    const QFontMetricsF metrics(sceneFont(m_countAxis->labelsFont()));
    const QFontMetricsF titleMetrics(sceneFont(m_countAxis->titleFont()));
    qreal extent = 0;
    if (points > 0 && plot.width() > 0) {
        const qreal slot = plot.width() / points;
        int step = std::max(1, m_labelSpacing);
        qreal widest = 0;
        for (int point = 1; point <= points; point += step)
            widest = std::max(widest, metrics.horizontalAdvance(m_points.labels[point - 1]));
        const bool upright = widest + metrics.averageCharWidth() > step * slot;
        // A spacing asked for is the least one: where even upright labels would touch, only
        // every second, third... of those points is labelled, so that the labels stay apart and
        // keep the spacing's rhythm.
        if (upright) {
            const int base = step;
            while (step * slot < metrics.height() + kLabelGap && step < points) step += base;
        }
        const qreal longest = std::max(metrics.height() * 4, height() * 0.4);
        const qreal labelTop = plot.bottom() + kTickLength + kLabelGap;
        for (int point = 1; point <= points; point += step) {
            PlacedLabel label;
            label.point = point;
            label.upright = upright;
            // Cut in the middle: labels of one set often share their beginning, and differ at
            // their end ("alternative-7", "alternative-8").
            label.text =
                upright ? metrics.elidedText(m_points.labels[point - 1], Qt::ElideMiddle, longest)
                        : m_points.labels[point - 1];
            const qreal length = metrics.horizontalAdvance(label.text);
            const qreal centre = pointCentre(point);
            label.box =
                upright ? QRectF(centre - metrics.height() / 2, labelTop, metrics.height(), length)
                        : QRectF(centre - length / 2, labelTop, length, metrics.height());
            extent = std::max(extent, label.box.height());
            m_placed.push_back(label);
        }
    }
    // Room below the plot for the ticks, the labels and the title.
    const int margin = static_cast<int>(
        std::ceil(kTickLength + 2 * kLabelGap + extent + titleMetrics.height() + 6));
    if (margin != m_bottomMargin) {
        m_bottomMargin = margin;
        QMargins margins = chart()->margins();
        margins.setBottom(margin);
        chart()->setMargins(margins);
    }
    viewport()->update();
}

void ChartView::drawForeground(QPainter* painter, const QRectF&) {
    const QRectF plot = chart()->plotArea();
    if (!plot.isValid()) return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(QPen(m_countAxis->linePenColor(), 1));
    painter->drawLine(plot.bottomLeft(), plot.bottomRight());
    painter->setFont(sceneFont(m_countAxis->labelsFont()));
    qreal lowest = plot.bottom() + kTickLength;
    for (const PlacedLabel& label : m_placed) {
        const qreal centre = label.box.center().x();
        painter->setPen(QPen(m_countAxis->linePenColor(), 1));
        painter->drawLine(QPointF(centre, plot.bottom()),
                          QPointF(centre, plot.bottom() + kTickLength));
        painter->setPen(m_countAxis->labelsBrush().color());
        if (label.upright) {
            painter->save();
            painter->translate(label.box.center());
            painter->rotate(-90);
            const QRectF box(-label.box.height() / 2, -label.box.width() / 2, label.box.height(),
                             label.box.width());
            painter->drawText(box, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                              label.text);
            painter->restore();
        } else {
            painter->drawText(label.box, Qt::AlignCenter | Qt::TextSingleLine, label.text);
        }
        lowest = std::max(lowest, label.box.bottom());
    }
    const QFont titleFont = sceneFont(m_countAxis->titleFont());
    painter->setFont(titleFont);
    painter->setPen(m_countAxis->titleBrush().color());
    const QFontMetricsF titleMetrics(titleFont);
    // Centred below the plot; a title wider than the plot takes the room beside it (the count
    // axis's labels stand higher up), and is cut at its end only where the chart is too narrow.
    const QRectF scene = chart()->geometry();
    const qreal wide = titleMetrics.horizontalAdvance(m_horizontalTitle);
    QRectF titleBox(plot.left(), lowest + kLabelGap, plot.width(), titleMetrics.height());
    if (wide > titleBox.width()) {
        titleBox.setWidth(std::min(wide + 2, scene.width() - 8));
        titleBox.moveCenter(QPointF(plot.center().x(), titleBox.center().y()));
        if (titleBox.left() < scene.left() + 4) titleBox.moveLeft(scene.left() + 4);
        if (titleBox.right() > scene.right() - 4) titleBox.moveRight(scene.right() - 4);
    }
    painter->drawText(titleBox, Qt::AlignCenter | Qt::TextSingleLine,
                      titleMetrics.elidedText(m_horizontalTitle, Qt::ElideRight, titleBox.width()));
    if (const std::optional<qreal> x = markerX()) {
        const QColor red(200, 30, 30);
        painter->setPen(QPen(red, 2));
        painter->drawLine(QPointF(*x, plot.top()), QPointF(*x, plot.bottom()));
        // The label stands right of the line, or left of it where the plot ends first.
        const QFont labelFont = sceneFont(m_countAxis->labelsFont());
        const QFontMetricsF labelMetrics(labelFont);
        const qreal width = labelMetrics.horizontalAdvance(m_markerLabel) + 4;
        const bool right = *x + width <= plot.right();
        const QRectF box(right ? *x + 3 : *x - 3 - width, plot.top() + 2, width,
                         labelMetrics.height());
        painter->setFont(labelFont);
        painter->fillRect(box, QColor(255, 255, 255, 220));
        painter->setPen(red);
        painter->drawText(box, Qt::AlignCenter | Qt::TextSingleLine, m_markerLabel);
    }
    painter->restore();
}

}  // namespace sequora::ui
