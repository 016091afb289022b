#pragma once
// What is known about each score, as data: one row per column of the tables that the R and
// Python doors give (N, k, the single scores of the results line, the extended indices), with
// the names it has on every surface, how many decimals each shows, which way it departs from
// chance when a sequence is less random, what it means and who defined it. The CSV header, the
// JSON keys, the R and Python columns, the window's comparison rows and the guide's tables are
// made from these rows or checked against them by the tests; stored formats (results lines, CSV
// headers, JSON keys) never change for it.

#include <cstddef>
#include <string>
#include <vector>

namespace sequora {

// Which way a score departs from chance when a sequence is less random than chance; None for N
// and k, which describe the set rather than score it.
enum class LessRandom { Higher, Lower, EitherWay, None };
// "higher", "lower", "either way", "".
const char* LessRandomText(LessRandom direction);

enum class ScoreKind {
    Count,    // a whole number of responses, pairs, blocks...
    Percent,  // a percentage
    Index,    // a ratio or index without a unit
    Mean,     // a mean or median number of responses
    Bits,     // an entropy
    Flag,     // true or false
};
// "count", "percent", "index", "mean", "bits", "flag".
const char* ScoreKindText(ScoreKind kind);

struct ScoreEntry {
    // The column of the R and Python tables, the same in both doors: "N", "R", ..., "Phi7",
    // "DigramRepetitions", ..., "RegularityIndex".
    const char* name;
    // The field of the results line (ResultsFieldNames), which is also the scorer's CSV column;
    // "" where the line has none (k, the extended indices, which only --extended writes, under
    // `name`).
    const char* resultsField;
    // The key of the scorer's JSON object that holds the value, and its place when that key
    // holds a list (-1 for a plain number): "PhiIndex" 0 is Phi2. The extended indices are
    // members of the object "Extended".
    const char* jsonKey;
    int jsonIndex;
    ScoreKind kind;
    // Decimals of the results line and CSV (-1 where the line has no such field: k, which the
    // CSV does not write either, and the extended indices, which --extended writes unrounded as
    // the shortest text that reads back as the same double), and of the window's comparison.
    int lineDecimals;
    int windowDecimals;
    // Decimals of the scorer's text summary (-1: the shortest text of the stored float).
    int textDecimals;
    LessRandom lessRandom;
    const char* title;      // the name a person reads: "Redundancy R (%)"
    const char* meaning;    // one line
    const char* chance;     // what a random source gives, where it is known; "" else
    const char* reference;  // who defined it: authors (year), title, journal, DOI; "" else
    // Decimals of the results window and of the printout, which show the single scores as
    // their Parts state (the median with one, a phi index with six); -1 where neither shows it.
    int resultsDecimals = -1;
    // The values it can take, where its definition bounds them ("0 to 100", "0 or more"); ""
    // where it does not simply (the autocorrelations of a short sequence pass 1).
    const char* range = "";
};

// N, k, the 19 single scores in the order of the results line with CouponComplete after Coupon
// (the doors give a coupon that was never completed as missing, where the results line holds 0),
// then the 14 extended indices in the order of the scorer's --extended columns, the last rows.
const std::vector<ScoreEntry>& ScoreCatalogue();
inline constexpr std::size_t kCatalogueExtendedCount = 14;

// The catalogue's row of `name`, or null.
const ScoreEntry* FindScore(const std::string& name);
// The decimals with which the results window and the printout show the score `name` (its row's
// resultsDecimals); `name` must be a row that they show.
int ResultsDecimals(const std::string& name);

// The names of the doors' columns: N, k, the single scores and, with `extended`, the extended
// indices (without the doors' own `id`).
std::vector<std::string> DoorColumnNames(bool extended);

// The catalogue as tab-separated text for a person or a program (`sequora-score --catalogue`,
// R's and Python's score_catalogue()): a header row, then a row per entry with the columns
// name, results_field, json_key, kind, line_decimals, less_random, title, meaning, chance,
// reference; each row ended by LF.
std::string CatalogueTsv();

// The guide's table of the door columns as Markdown (a header row, then a row per entry:
// column, what it is, less random, defined by), which a test finds in docs/guide.md.
std::string CatalogueMarkdownTable();

}  // namespace sequora
