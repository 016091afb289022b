#include "ui/AnalysedSet.h"

#include <QFileInfo>

#include "ui/platform/Text.h"

namespace sequora::ui {

QString AnalysedSet::name() const {
    return file.isEmpty() ? QStringLiteral("unsaved set") : QFileInfo(file).fileName();
}

QString AnalysedSet::description() const {
    return QStringLiteral("%1, N = %2, k = %3, calculated %4")
        .arg(name())
        .arg(responseCount)
        .arg(alternativeCount)
        .arg(calculated.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

QString AnalysedSet::exportName(const QString& suffix) const {
    const QString stem =
        file.isEmpty() ? QStringLiteral("unsaved-set") : QFileInfo(file).completeBaseName();
    return stem + suffix;
}

ComparedSetName AnalysedSet::comparedName() const {
    return {toBytes(name()), toBytes(calculated.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))};
}

}  // namespace sequora::ui
