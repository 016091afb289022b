#include "api/ScoreCatalogue.h"

namespace sequora {

namespace {

using K = ScoreKind;
using L = LessRandom;

// The references name the publication that defined a score where it is certain; a score whose
// defining publication could not be checked has none rather than a guess.
constexpr const char* kAttneave =
    "Attneave, F. (1959). Applications of information theory to psychology: A summary of basic "
    "concepts, methods, and results. New York: Holt, Rinehart and Winston.";
constexpr const char* kEvans =
    "Evans, F. J. (1978). Monitoring attention deployment by random number generation: An index "
    "to measure subjective randomness. Bulletin of the Psychonomic Society, 12(1), 35-38.";
constexpr const char* kGinsburg =
    "Ginsburg, N., & Karpiuk, P. (1994). Random generation: Analysis of the responses. "
    "Perceptual and Motor Skills, 79(3), 1059-1067.";
constexpr const char* kTowse =
    "Towse, J. N. (1998). On random generation and the central executive of working memory. "
    "British Journal of Psychology, 89(1), 77-101. doi:10.1111/j.2044-8295.1998.tb02674.x";

constexpr const char* kPhiMeaning =
    "whether the first and the last of n successive responses agree in being an alternative more "
    "often (positive) or less often (negative) than the responses between them lead one to expect";

}  // namespace

const char* LessRandomText(LessRandom direction) {
    switch (direction) {
        case LessRandom::Higher:
            return "higher";
        case LessRandom::Lower:
            return "lower";
        case LessRandom::EitherWay:
            return "either way";
        case LessRandom::None:
            return "";
    }
    return "";
}

const char* ScoreKindText(ScoreKind kind) {
    switch (kind) {
        case ScoreKind::Count:
            return "count";
        case ScoreKind::Percent:
            return "percent";
        case ScoreKind::Index:
            return "index";
        case ScoreKind::Mean:
            return "mean";
        case ScoreKind::Bits:
            return "bits";
        case ScoreKind::Flag:
            return "flag";
    }
    return "";
}

const std::vector<ScoreEntry>& ScoreCatalogue() {
    // The directions: R, RNG, NSQ and RNG2 grow as a sequence keeps to fewer responses and
    // pairs; a TPI, a runs score or a phi index away from chance in either direction is an order
    // of its own; counting up or down raises adjacency; cycling through the alternatives lowers
    // the coupon score and lengthens the repetition gap. The ranges: a percentage of a whole, a
    // ratio of a part to its whole (the pairs' n ln n to the frequencies' f ln f), the turning
    // points of N - 2 inner responses against 2(N - 2)/3, a phi coefficient times 100, an entropy
    // of n responses over k^n blocks.
    static const std::vector<ScoreEntry> entries = {
        {"N", "SampleSize", "ResponseCount", -1, K::Count, 0, 0, 0, L::None, "N (responses)",
         "the number of responses of the sequence", "", "", -1, "1 to 1000"},
        {"k", "", "AlternativeCount", -1, K::Count, -1, 0, 0, L::None, "k (alternatives)",
         "the number of response alternatives", "", "", -1, "2 to 150"},
        {"R", "R", "Redundancy", -1, K::Percent, 4, 4, 4, L::Higher, "R (redundancy, %)",
         "how unevenly the responses are spread over the alternatives: 100 x (1 - H / log2 k)",
         "near 0 in long sequences; above 0 with fewer responses than alternatives", kAttneave, 4,
         "0 to 100"},
        {"RNG", "RNG", "RngIndex", -1, K::Index, 4, 4, 4, L::Higher, "RNG",
         "how predictable a response is from the one before: the pairs' sum of n ln n over the "
         "frequencies' sum of f ln f",
         "", kEvans, 4, "0 to 1"},
        {"NSQ", "NSQ", "NullScoreQuotient", -1, K::Percent, 4, 4, 4, L::Higher, "NSQ (%)",
         "the successive pairs of the k x k that never occur, as a percentage of k^2 - 1", "", "",
         4, "0 to 100"},
        {"RNG2", "RNG2", "Rng2Index", -1, K::Index, 4, 4, 4, L::Higher, "RNG2",
         "RNG for the pairs two places apart", "", "", 4, "0 to 1"},
        {"TPI", "TPI", "TurningPointIndex", -1, K::Percent, 4, 4, 4, L::EitherWay, "TPI (%)",
         "the turning points (peaks and troughs) against the 2(N - 2)/3 of a random series, "
         "times 100",
         "about 100", "", 4, "0 to 150"},
        {"Runs", "Runs", "RunsScore", -1, K::Index, 4, 4, 4, L::EitherWay, "Runs",
         "the variance of the lengths of the ascending runs", "", kGinsburg, 4, "0 or more"},
        {"Coupon", "Coupon", "CouponScore", -1, K::Mean, 2, 2, 2, L::Lower, "Coupon",
         "the mean number of responses until every alternative has occurred, over the stretches "
         "that collected them all; missing when none did (greater than N: it ranks above every "
         "completed coupon)",
         "about k x (1 + 1/2 + ... + 1/k) in long sequences (29.3 for k = 10)", kGinsburg, 2,
         "k to N; missing where never completed"},
        {"CouponComplete", "", "", -1, K::Flag, -1, 0, 0, L::None, "Coupon completed",
         "whether some stretch of the sequence collected every alternative; where none did, the "
         "coupon is missing (the results line holds 0)",
         "", "", -1, "true or false"},
        {"AdjacencyAscending", "AdjacencyAscending", "AdjacencyAscending", -1, K::Percent, 2, 2, 2,
         L::Higher, "Adjacency ascending (%)",
         "the share of the steps to the next alternative of the list (+1)",
         "100 x (k - 1) / k^2 (9 % for k = 10)", "", 2, "0 to 100"},
        {"AdjacencyDescending", "AdjacencyDescending", "AdjacencyDescending", -1, K::Percent, 2, 2,
         2, L::Higher, "Adjacency descending (%)",
         "the share of the steps to the alternative before in the list (-1)",
         "100 x (k - 1) / k^2 (9 % for k = 10)", "", 2, "0 to 100"},
        {"AdjacencyCombined", "AdjacencyCombined", "AdjacencyCombined", -1, K::Percent, 2, 2, 2,
         L::Higher, "Adjacency combined (%)", "ascending and descending adjacency together",
         "200 x (k - 1) / k^2 (18 % for k = 10)", "", 2, "0 to 100"},
        {"RepetitionGapMean", "RepetitionGapMean", "RepetitionGapMean", -1, K::Mean, 2, 2, 2,
         L::Higher, "Repetition gap mean",
         "the mean distance from a response to its next occurrence", "about k in long sequences",
         kGinsburg, 2, "0 (no response recurs) or 1 to N - 1"},
        {"RepetitionGapMedian", "RepetitionGapMedian", "RepetitionGapMedian", -1, K::Mean, 2, 2, 1,
         L::Higher, "Repetition gap median", "the median of those distances",
         "about 0.7 x k in long sequences", kGinsburg, 1, "0 (no response recurs) or 1 to N - 1"},
        {"RepetitionGapMode", "RepetitionGapMode", "RepetitionGapModes", 0, K::Count, 0, 0, -1,
         L::Higher, "Repetition gap mode",
         "the most frequent of those distances; negative when several share the count (the "
         "smallest of them)",
         "1", kGinsburg},
        {"Phi2", "Phi2", "PhiIndex", 0, K::Index, 6, 6, 2, L::EitherWay, "Phi index, order 2",
         kPhiMeaning, "near 0", kTowse, 6, "-100 to 100"},
        {"Phi3", "Phi3", "PhiIndex", 1, K::Index, 6, 6, 2, L::EitherWay, "Phi index, order 3",
         kPhiMeaning, "near 0", kTowse, 6, "-100 to 100"},
        {"Phi4", "Phi4", "PhiIndex", 2, K::Index, 6, 6, 2, L::EitherWay, "Phi index, order 4",
         kPhiMeaning, "near 0", kTowse, 6, "-100 to 100"},
        {"Phi5", "Phi5", "PhiIndex", 3, K::Index, 6, 6, 2, L::EitherWay, "Phi index, order 5",
         kPhiMeaning, "near 0", kTowse, 6, "-100 to 100"},
        {"Phi6", "Phi6", "PhiIndex", 4, K::Index, 6, 6, 2, L::EitherWay, "Phi index, order 6",
         kPhiMeaning, "near 0", kTowse, 6, "-100 to 100"},
        {"Phi7", "Phi7", "PhiIndex", 5, K::Index, 6, 6, 2, L::EitherWay, "Phi index, order 7",
         kPhiMeaning, "near 0", kTowse, 6, "-100 to 100"},
        {"DigramRepetitions", "", "DigramRepetitions", -1, K::Count, -1, 0, 0, L::Higher,
         "Digram repetitions", "how often successive pairs recur", "", "", -1, "0 or more"},
        {"Repetitions", "", "Repetitions", -1, K::Count, -1, 0, 0, L::EitherWay, "Repetitions",
         "immediate repetitions of a response", "about N / k", "", -1, "0 or more"},
        {"Series", "", "Series", -1, K::Count, -1, 0, 0, L::Higher, "Series",
         "steps to a neighbouring alternative", "", "", -1, "0 or more"},
        {"ClusterRatio", "", "ClusterRatio", -1, K::Index, -1, 4, 4, L::Higher, "Cluster ratio",
         "how unevenly the pairs are used", "", "", -1, "0 or more"},
        {"FrequencyVariance", "", "FrequencyVariance", -1, K::Index, -1, 4, 4, L::Higher,
         "Frequency variance", "how unevenly the alternatives are used", "", "", -1, "0 or more"},
        {"PokerScore", "", "PokerScore", -1, K::Count, -1, 0, 0, L::Lower, "Poker score",
         "blocks of five with a response exactly twice", "", kGinsburg, -1, "0 to N / 5"},
        {"Autocorrelation1", "", "Autocorrelation", 0, K::Index, -1, 4, 4, L::EitherWay,
         "Autocorrelation, lag 1", "correlation with the next response", "near 0", ""},
        {"Autocorrelation2", "", "Autocorrelation", 1, K::Index, -1, 4, 4, L::EitherWay,
         "Autocorrelation, lag 2", "correlation two places later", "near 0", ""},
        {"Autocorrelation3", "", "Autocorrelation", 2, K::Index, -1, 4, 4, L::EitherWay,
         "Autocorrelation, lag 3", "correlation three places later", "near 0", ""},
        {"MaxAutocorrelation", "", "MaxAutocorrelation", -1, K::Index, -1, 4, 4, L::Higher,
         "Max. autocorrelation", "the largest of the three, unsigned", "", "", -1, "0 or more"},
        {"BlockEntropy1", "", "BlockEntropy", 0, K::Bits, -1, 4, 4, L::Lower,
         "Block entropy, order 1", "entropy of single responses, bits", "near log2 k", "", -1,
         "0 to log2 k"},
        {"BlockEntropy2", "", "BlockEntropy", 1, K::Bits, -1, 4, 4, L::Lower,
         "Block entropy, order 2", "entropy of pairs, bits", "", "", -1, "0 to 2 log2 k"},
        {"BlockEntropy3", "", "BlockEntropy", 2, K::Bits, -1, 4, 4, L::Lower,
         "Block entropy, order 3", "entropy of triplets, bits", "", "", -1, "0 to 3 log2 k"},
        {"RegularityIndex", "", "RegularityIndex", -1, K::Index, -1, 4, 4, L::Higher,
         "Regularity index", "match with its own shifts and reversal", "",
         "Skliar, O., Monge, R. E., Oviedo, G., & Medina, V. (2009)."},
    };
    return entries;
}

int ResultsDecimals(const std::string& name) {
    const ScoreEntry* entry = FindScore(name);
    return entry && entry->resultsDecimals >= 0 ? entry->resultsDecimals : 0;
}

const ScoreEntry* FindScore(const std::string& name) {
    for (const ScoreEntry& entry : ScoreCatalogue())
        if (name == entry.name) return &entry;
    return nullptr;
}

std::vector<std::string> DoorColumnNames(bool extended) {
    std::vector<std::string> names;
    const std::vector<ScoreEntry>& entries = ScoreCatalogue();
    // The extended indices are the catalogue's last rows.
    const std::size_t count = entries.size() - (extended ? 0 : kCatalogueExtendedCount);
    for (std::size_t i = 0; i < count; ++i) names.emplace_back(entries[i].name);
    return names;
}

std::string CatalogueTsv() {
    std::string out =
        "name\tresults_field\tjson_key\tkind\tline_decimals\tless_random\ttitle\tmeaning\tchance"
        "\treference\trange\n";
    for (const ScoreEntry& e : ScoreCatalogue()) {
        std::string json = e.jsonKey;
        if (e.jsonIndex >= 0) json += "[" + std::to_string(e.jsonIndex) + "]";
        out += std::string(e.name) + "\t" + e.resultsField + "\t" + json + "\t" +
               ScoreKindText(e.kind) + "\t" + std::to_string(e.lineDecimals) + "\t" +
               LessRandomText(e.lessRandom) + "\t" + e.title + "\t" + e.meaning + "\t" + e.chance +
               "\t" + e.reference + "\t" + e.range + "\n";
    }
    return out;
}

std::string CatalogueMarkdownTable() {
    std::string table =
        "| Column | What it is | Range | Less random | Defined by |\n"
        "|---|---|---|---|---|\n";
    for (const ScoreEntry& entry : ScoreCatalogue()) {
        std::string reference = entry.reference;
        // The authors and the year are enough for the guide's table.
        if (const std::size_t year = reference.find("). "); year != std::string::npos)
            reference = reference.substr(0, year + 1);
        table += std::string("| `") + entry.name + "` | " + entry.title + ": " + entry.meaning +
                 " | " + entry.range + " | " + LessRandomText(entry.lessRandom) + " | " +
                 reference + " |\n";
    }
    return table;
}

}  // namespace sequora
