#include "ui/platform/Chart.h"

#include <algorithm>

namespace sequora::ui {

void ChartPoints::reset(int count) {
    // A negative count becomes 0 before the cast to an unsigned size, where -1 would turn into a
    // huge number. The labels take their length from the values, so one range check against
    // count() serves both lists.
    values.assign(static_cast<std::size_t>(std::max(0, count)), 0);
    labels = QStringList(static_cast<qsizetype>(values.size()), QString());
}

bool ChartPoints::setValue(int point, int value) {
    if (point < 1 || point > count()) return false;
    values[static_cast<std::size_t>(point - 1)] = value;
    return true;
}

bool ChartPoints::setLabel(int point, const QString& label) {
    if (point < 1 || point > count()) return false;
    labels[point - 1] = label;
    return true;
}

}  // namespace sequora::ui
