#include "ui/AnalysedSet.h"

#include <QFileInfo>

#include "files/CsvField.h"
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

std::string WithSetColumns(const std::string& csv, const AnalysedSet& set) {
    const std::string values =
        "," + CsvField(toBytes(set.name())) + "," + std::to_string(set.responseCount) + "," +
        std::to_string(set.alternativeCount) + "," +
        toBytes(set.calculated.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    std::string out;
    std::size_t start = 0;
    bool header = true;
    while (start < csv.size()) {
        std::size_t end = csv.find("\r\n", start);
        if (end == std::string::npos) end = csv.size();
        out += csv.substr(start, end - start);
        out += header ? ",Set,N,K,Calculated" : values;
        out += "\r\n";
        header = false;
        start = end + 2;
    }
    return out;
}

}  // namespace sequora::ui
