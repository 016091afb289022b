#pragma once
// What a plot procedure puts into the chart of the graph window: the window's caption, the two
// axis titles, the series number, the number of points, each point's value and label, and
// optionally a label spacing. ChartView (ChartView.h) draws it with Qt Charts; the tests'
// RecordingChart (tests/support/ui/RecordingChart.h) keeps every call, in order, so that a test
// can check what a plot procedure gave.
//
// Points are numbered 1 to the point count. Setting the point count starts a fresh series whose
// points are all 0 and unlabelled. Points with equal labels stay separate points.

#include <QString>
#include <QStringList>

#include <vector>

namespace sequora::ui {

class Chart {
public:
    virtual ~Chart() = default;

    // The caption of the window the chart stands in.
    virtual void setCaption(const QString& caption) = 0;
    virtual void setVerticalTitle(const QString& title) = 0;
    virtual void setHorizontalTitle(const QString& title) = 0;
    // The series the following point calls go to; the plots use series 1 only.
    virtual void setSeries(int number) = 0;
    virtual void setPointCount(int count) = 0;
    // Only every `every`-th point (the first, the (1 + every)-th, ...) at most carries a label and
    // a tick mark; every point is still drawn. The chart labels fewer, every n x every-th, where
    // the labels would otherwise touch; without a spacing it labels every point it can label
    // legibly.
    virtual void setLabelSpacing(int every) = 0;
    // Point 1..count; a point outside that range is ignored.
    virtual void setPointValue(int point, int value) = 0;
    virtual void setPointLabel(int point, const QString& label) = 0;
    // A title drawn above the plot, inside the chart (the caption is the window's).
    virtual void setTitle(const QString& title) = 0;
    // A vertical line across the plot at `position`, counted in points: 1 is the middle of point
    // 1, 1.5 the edge between points 1 and 2. `label` is written beside its top. A position
    // outside 0.5..count + 0.5 draws nothing; a new point count removes the line.
    virtual void setMarker(double position, const QString& label) = 0;
};

// The points of a chart's series by the rules above, numbered from 1 and kept 0-based.
struct ChartPoints {
    // A fresh series of `count` points (none below 1), all 0 and unlabelled.
    void reset(int count);
    // False, changing nothing, for a point outside 1..count.
    bool setValue(int point, int value);
    bool setLabel(int point, const QString& label);
    int count() const { return static_cast<int>(values.size()); }

    std::vector<int> values;
    QStringList labels;
};

}  // namespace sequora::ui
