#pragma once
// Which set an analysis window describes: the response file it came from (or none), its N and k,
// and when it was calculated. The windows of the Analysis menu show it in their titles and
// exports, so that a comparison read later, or beside another one, cannot be taken for another
// participant's.

#include <QDateTime>
#include <QString>

#include <string>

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
};

// The comparison CSV of the engine with the set's columns after its own: "Set,N,K,Calculated" on
// the header, the set's name (quoted where CSV needs it), N, k and the time on every other row.
// The engine's columns stay as they are, so that a reader of the scorer's CSV reads this one.
std::string WithSetColumns(const std::string& csv, const AnalysedSet& set);

}  // namespace sequora::ui
