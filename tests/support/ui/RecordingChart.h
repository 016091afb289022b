#pragma once
// The chart of a test (ui/platform/Chart.h): keeps every call, in order, and the state they left.

#include <QString>
#include <QStringList>

#include <optional>

#include "ui/platform/Chart.h"

namespace sequora::ui {

// Records every call as one line ("caption Response Frequency Graph", "value 3 7", "label 3 -2",
// "marker 4.25 0.2834")
// and keeps the resulting state.
class RecordingChart final : public Chart {
public:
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

    QStringList calls;
    QString caption;
    QString verticalTitle;
    QString horizontalTitle;
    int series = 0;
    int labelSpacing = 0;  // 0: never set
    ChartPoints points;
    QString title;
    std::optional<double> marker;
    QString markerLabel;
};

}  // namespace sequora::ui
