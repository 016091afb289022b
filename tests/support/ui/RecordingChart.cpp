#include "tests/support/ui/RecordingChart.h"

namespace sequora::ui {

void RecordingChart::setCaption(const QString& text) {
    calls << QStringLiteral("caption ") + text;
    caption = text;
}

void RecordingChart::setVerticalTitle(const QString& title) {
    calls << QStringLiteral("vertical ") + title;
    verticalTitle = title;
}

void RecordingChart::setHorizontalTitle(const QString& title) {
    calls << QStringLiteral("horizontal ") + title;
    horizontalTitle = title;
}

void RecordingChart::setSeries(int number) {
    calls << QStringLiteral("series %1").arg(number);
    series = number;
}

void RecordingChart::setPointCount(int count) {
    calls << QStringLiteral("points %1").arg(count);
    points.reset(count);
    marker.reset();
    markerLabel.clear();
}

void RecordingChart::setLabelSpacing(int every) {
    calls << QStringLiteral("spacing %1").arg(every);
    labelSpacing = every;
}

void RecordingChart::setPointValue(int point, int value) {
    calls << QStringLiteral("value %1 %2").arg(point).arg(value);
    points.setValue(point, value);
}

void RecordingChart::setPointLabel(int point, const QString& label) {
    calls << QStringLiteral("label %1 ").arg(point) + label;
    points.setLabel(point, label);
}

void RecordingChart::setTitle(const QString& text) {
    calls << QStringLiteral("title ") + text;
    title = text;
}

void RecordingChart::setMarker(double position, const QString& label) {
    calls << QStringLiteral("marker %1 ").arg(position) + label;
    marker = position;
    markerLabel = label;
}

}  // namespace sequora::ui
