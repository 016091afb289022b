#pragma once
// Which set an analysis window describes: the response file it came from (or none), its N and k,
// and when it was calculated. The windows of the Analysis menu show it in their titles and
// exports, so that a comparison read later, or beside another one, cannot be taken for another
// participant's.

#include <QDateTime>
#include <QString>

#include <string>

#include "api/Analysis.h"

namespace sequora::ui {

struct AnalysedSet {
    // The response file the set was opened from or last saved to, unchanged since; empty for a
    // set that is in no file (typed, generated, drawn by a multi-random run, or edited).
    QString file;
    int responseCount = 0;
    int alternativeCount = 0;
    QDateTime calculated;

    // The file's name without its folder, or "unsaved set".
    QString name() const;
    // "participant.txt, N = 100, k = 10, calculated 2027-01-02 20:31:05".
    QString description() const;
    // The default name of an export: the file's name with `suffix` in place of its extension
    // ("participant-comparison.csv"), "unsaved-set-comparison.csv" without a file.
    QString exportName(const QString& suffix) const;
    // The name and the time as the engine's exports write them (ComparisonCsv).
    ComparedSetName comparedName() const;
};

}  // namespace sequora::ui
