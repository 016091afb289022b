/*
 * Scores a sequence of codes with plain loops and, for the phi index, pattern texts, and returns
 * all results in one structure. ReferenceScores loads the codes into one Ref object and calls its
 * methods in turn; they pass data on through shared fields, mainly r and pairs. The order matters:
 * Pairs, NullScore and the first Rng read the adjacent-pair counts that Matrix makes, and
 * Rng2Matrix then overwrites them for the second Rng. Triplets, Gap and Phases likewise build on
 * the method called just before them.
 */
#include "ReferenceMeasures.h"

#include <cmath>
#include <string>

namespace sequora::test {
namespace {

// Positions and codes count from 1 and cell 0 is padding, so the loops run 1..N and 1..k. Codes
// are used directly as indexes and must lie in 1..k; the methods also take N >= 1 and k >= 2 for
// granted.
struct Ref {
    int N = 0;
    int k = 0;
    std::vector<int> x;                   // 0..N, cell 0 = 0
    std::vector<std::vector<int>> pairs;  // (k + 1) x (k + 1)
    MeasureResults r;
    std::vector<float> progress;

    // Zero for n = 0 lets an alternative that was not given add nothing to the entropy sum. The
    // quotient is formed in double and rounded to float once.
    float Log2(int n) {
        if (n == 0) return 0.0f;
        double value = std::log((double)n) / std::log(2.0);
        return (float)value;
    }

    // Counts N pairs, the last one joining the final response back to the first, so the
    // frequencies add up to N. A difference n - c is stored at k + n - c, which stays within
    // 1..2k-1; cell k holds repeats. For 2 5 1 4 3 with k = 5 the differences are 3, -4, 3, -1 and
    // -1, so cell 4 holds 2 and the descending score is 40, while cell 6 is empty and the
    // ascending score is 0.
    void Matrix() {
        pairs.assign(k + 1, std::vector<int>(k + 1, 0));
        r.ResponseFrequencies.assign(k + 1, 0);
        r.DifferenceCounts.assign(2 * k, 0);
        r.AdjacencyAscending = 0;
        r.AdjacencyDescending = 0;
        for (int i = 1; i <= N - 1; i++) {
            int c = x[i], n = x[i + 1];
            pairs[c][n] += 1;
            r.ResponseFrequencies[c] += 1;
            r.DifferenceCounts[k + n - c] += 1;
        }
        int c = x[N], n = x[1];
        pairs[c][n] += 1;
        r.ResponseFrequencies[c] += 1;
        r.DifferenceCounts[k + n - c] += 1;
        if (r.DifferenceCounts[k + 1] > 0) {
            double v = (double)r.DifferenceCounts[k + 1] / (double)N;
            v = v * 100.0;
            r.AdjacencyAscending = (float)v;
        }
        if (r.DifferenceCounts[k - 1] >= 1) {
            double v = (double)r.DifferenceCounts[k - 1] / (double)N;
            v = v * 100.0;
            r.AdjacencyDescending = (float)v;
        }
    }

    // Lists the pairs that occur, most frequent first. Needs the counts from Matrix.
    void Pairs() {
        r.PreferredPairs.assign(1, PreferredPair{});
        r.PreferredPairCount = 0;
        if (N < 2) return;
        std::vector<std::vector<int>> counts = pairs;
        // Takes out the pair that joins the end to the start, so only true neighbours are listed.
        // This works on a copy because NullScore and Rng still need the full counts.
        counts[x[N]][x[1]] -= 1;
        for (int first = 1; first <= k; first++)
            for (int second = 1; second <= k; second++)
                if (counts[first][second] > 0) {
                    PreferredPair p;
                    p.first = (std::int16_t)first;
                    p.second = (std::int16_t)second;
                    p.count = (std::int16_t)counts[first][second];
                    r.PreferredPairs.push_back(p);
                    r.PreferredPairCount++;
                }
        int L = r.PreferredPairCount;
        // Bubble sort by falling count. The strict comparison never swaps equal counts, so ties
        // keep the ascending (first, second) order in which they were added.
        while (true) {
            bool swapped = false;
            for (int i = 1; i <= L - 1; i++)
                if (r.PreferredPairs[i].count < r.PreferredPairs[i + 1].count) {
                    PreferredPair t = r.PreferredPairs[i];
                    r.PreferredPairs[i] = r.PreferredPairs[i + 1];
                    r.PreferredPairs[i + 1] = t;
                    swapped = true;
                }
            L--;
            if (!swapped) break;
        }
    }

    static bool Later(const PreferredTriplet& a, const PreferredTriplet& b) {
        // true when a comes after b in ascending (first, second, third) order
        if (a.first != b.first) return a.first > b.first;
        if (a.second != b.second) return a.second > b.second;
        return a.third > b.third;
    }

    // Extends each listed pair by the response that follows it. F[third][i] counts how often third
    // comes after pair i; windows stop at N - 2, so none wraps round to the start.
    void Triplets() {
        r.PreferredTriplets.assign(1, PreferredTriplet{});
        r.PreferredTripletCount = 0;
        if (N < 3) return;
        int P = r.PreferredPairCount;
        std::vector<std::vector<int>> F(k + 1, std::vector<int>(P + 1, 0));
        for (int i = 1; i <= P; i++)
            for (int p = 1; p <= N - 2; p++)
                if (x[p] == r.PreferredPairs[i].first && x[p + 1] == r.PreferredPairs[i].second)
                    F[x[p + 2]][i] += 1;
        // Triplets are added in the rank order of their pairs, not in code order, so ties still
        // need the second sort below.
        for (int i = 1; i <= P; i++)
            for (int third = 1; third <= k; third++)
                if (F[third][i] > 0) {
                    PreferredTriplet t;
                    t.first = r.PreferredPairs[i].first;
                    t.second = r.PreferredPairs[i].second;
                    t.third = (std::int16_t)third;
                    t.count = (std::int16_t)F[third][i];
                    r.PreferredTriplets.push_back(t);
                    r.PreferredTripletCount++;
                }
        int L = r.PreferredTripletCount;
        auto& T = r.PreferredTriplets;
        while (true) {
            bool swapped = false;
            for (int i = 1; i <= L - 1; i++)
                if (T[i].count < T[i + 1].count) {
                    std::swap(T[i], T[i + 1]);
                    swapped = true;
                }
            L--;
            if (!swapped) break;
        }
        int total = r.PreferredTripletCount;
        int start = 1;
        // Counts are already falling, so equal ones stand side by side; each such block is sorted
        // by codes. In 2 1 2 1 the pair 2 1 ranks first, so triplet 2 1 2 is added before 1 2 1;
        // both occur once, and this step puts 1 2 1 first.
        while (start <= total) {
            int end = start;
            while (end + 1 <= total && T[end + 1].count == T[start].count) end++;
            bool again = true;
            while (again) {
                again = false;
                for (int i = start; i <= end - 1; i++)
                    if (Later(T[i], T[i + 1])) {
                        std::swap(T[i], T[i + 1]);
                        again = true;
                    }
            }
            start = end + 1;
        }
    }

    // Share of the k * k possible pairs that never occur, with the wrapped pair counted as
    // occurring. At least one cell is filled, so at most k * k - 1 can be empty and the score tops
    // out at 100. For 2 5 1 4 3 with k = 5, 20 cells are empty: 20 / 24 gives 83.33. Must run
    // before Rng2Matrix replaces pairs.
    void NullScore() {
        r.NullScoreQuotient = 0;
        std::int16_t z = 0;
        for (int a = 1; a <= k; a++)
            for (int b = 1; b <= k; b++)
                if (pairs[a][b] == 0) z++;
        if (z > 0) {
            std::int16_t divisor = (std::int16_t)(k * k - 1);
            double v = (double)z / (double)divisor;
            v = v * 100.0;
            r.NullScoreQuotient = (float)v;
        }
    }

    // Counts the distances between successive occurrences of the same code, without wrapping.
    // Positions start at 1, so q = 0 can mean not seen yet. The sequence 1 2 1 1 gives one
    // distance of 2 and one of 1.
    void Distances() {
        r.RepetitionDistanceCounts.assign(N + 1, 0);
        r.MaxRepetitionDistance = 0;
        for (int a = 1; a <= k; a++) {
            int q = 0;
            for (int j = 1; j <= N; j++)
                if (x[j] == a) {
                    if (q != 0) r.RepetitionDistanceCounts[j - q] += 1;
                    q = j;
                }
        }
        for (int d = 1; d <= N; d++)
            if (r.RepetitionDistanceCounts[d] > 0) r.MaxRepetitionDistance = (std::int16_t)d;
    }

    void Gap() {
        r.RepetitionGapModes.assign(kMaxRepetitionGapModes + 1, 0.0f);
        r.RepetitionGapModeCount = 0;
        r.RepetitionGapMean = 0;
        r.RepetitionGapMedian = 0;
        long T = 0, W = 0;
        int M = 0;
        for (int d = 1; d <= N; d++) {
            int c = r.RepetitionDistanceCounts[d];
            T += c;
            W += (long)d * c;
            if (c > M) M = c;
        }
        // Without any repetition M is 0, so every distance would pass as a mode and the mean would
        // divide by zero.
        if (T == 0) return;
        // Every distance that reaches the top count is a mode, stored in ascending order from cell
        // 1; the list grows if there are more ties than its initial size holds.
        for (int d = 1; d <= N; d++)
            if (r.RepetitionDistanceCounts[d] == M) {
                r.RepetitionGapModeCount++;
                if (r.RepetitionGapModeCount >= (int)r.RepetitionGapModes.size())
                    r.RepetitionGapModes.resize(r.RepetitionGapModeCount + 1);
                r.RepetitionGapModes[r.RepetitionGapModeCount] = (float)d;
            }
        r.RepetitionGapMean = (float)((double)W / (double)T);
        // P is the rank of the middle distance, or of the lower middle one when T is even. If the
        // running count R hits P exactly, the upper middle lies at the next distance in use, and
        // the median is halfway. Distances 1, 1, 4, 6 give P = 2, d = 1, e = 4 and a median of
        // 2.5. The search for e ends because half the distances are still ahead.
        long P = (T % 2 == 1) ? (T + 1) / 2 : T / 2;
        long R = 0;
        for (int d = 1; d <= N; d++) {
            R += r.RepetitionDistanceCounts[d];
            if (R >= P) {
                r.RepetitionGapMedian = (float)d;
                if (T % 2 == 0 && R == P) {
                    int e = d + 1;
                    while (r.RepetitionDistanceCounts[e] < 1) e++;
                    r.RepetitionGapMedian = (float)((double)(d + e) / 2.0);
                }
                break;
            }
        }
    }

    // Entropy is log2 N minus the mean of f * log2 f, and redundancy is how far it falls short of
    // log2 k, in percent. With N = 4 and k = 2, frequencies 2 and 2 give entropy 1 and redundancy
    // 0; frequencies 4 and 0 give 0 and 100. Intermediate values are floats, so merging steps can
    // change the last bits.
    void Redundancy() {
        float S = 0;
        for (int a = 1; a <= k; a++) {
            int f = r.ResponseFrequencies[a];
            float term = (float)f * Log2(f);
            S = S + term;
        }
        float H = Log2(N) - S / (float)N;
        r.ResponseEntropy = H;
        float ratio = H / Log2(k);
        float complement = 1.0f - ratio;
        r.Redundancy = 100.0f * complement;
    }

    // Divides the sum of t * ln t over the pairs by the sum of f * ln f over the responses. It
    // works on whatever pairs holds, so the same code serves both indexes, while the frequencies
    // stay those of Matrix. For 1 2 1 2 both sums are 4 ln 2 and the first index is 1. F is
    // rounded to float after each addition but P stays double. The result is 0 when no pair
    // repeats.
    float Rng() {
        double P = 0;
        float F = 0;
        for (int a = 1; a <= k; a++) {
            for (int b = 1; b <= k; b++) {
                int t = pairs[a][b];
                if (t > 1) P = P + (double)t * std::log((double)t);
            }
            int f = r.ResponseFrequencies[a];
            if (f > 0) F = (float)((double)F + (double)f * std::log((double)f));
        }
        if (F != 0 && P != 0) return (float)(P / (double)F);
        return 0;
    }

    // Mean number of responses needed to collect all k alternatives, starting afresh after each
    // full set. With k = 2, 1 1 2 2 1 completes sets of 3 and 2 responses, giving 2.5. Responses
    // after the last full set are not counted.
    void Coupon() {
        r.CouponScore = 0;
        std::vector<bool> seen(k + 1, false);
        int s = 1;
        long T = 0;
        int m = 0;
        for (int i = 1; i <= N; i++) {
            seen[x[i]] = true;
            bool all = true;
            for (int a = 1; a <= k; a++)
                if (!seen[a]) all = false;
            if (all) {
                T += i - s + 1;
                s = i + 1;
                m++;
                for (int a = 1; a <= k; a++) seen[a] = false;
            }
        }
        if (T > 0) r.CouponScore = (float)((double)T / (double)m);
    }

    // Counts changes of direction and the distances between them. Equal neighbours leave the
    // direction as it is, and the first movement only sets it. For 1 3 2 4 the turns are at
    // positions 2 and 3, giving one phase of length 1; 4 / 3 turns are expected, so the index is
    // 150.
    void Tpi() {
        r.ObservedPhaseCounts.assign(N + 1, 0);
        r.LongestPhase = 0;
        r.TurningPointCount = 0;
        r.TurningPointIndex = 0;
        int previous = x[1];
        int direction = 0;  // 0 none, 1 rising, 2 falling
        int L = 0;
        for (int i = 2; i <= N; i++) {
            int current = x[i];
            bool turn = false;
            if (current == previous) {
            } else if (direction == 0) {
                direction = current > previous ? 1 : 2;
            } else if (direction == 2 && current > previous) {
                turn = true;
                direction = 1;
            } else if (direction == 1 && current < previous) {
                turn = true;
                direction = 2;
            }
            if (turn) {
                // The turn belongs to the response before the change; on a plateau that is its
                // last response.
                int p = i - 1;
                r.TurningPointCount++;
                if (L != 0) r.ObservedPhaseCounts[p - L] += 1;
                L = p;
            }
            previous = current;
        }
        if (r.TurningPointCount > 0) {
            int twoNless4 = 2 * N - 4;
            double expected = (double)twoNless4 / 3.0;
            double v = (double)r.TurningPointCount / expected;
            v = v * 100.0;
            r.TurningPointIndex = (float)v;
        }
        for (int d = 1; d <= N; d++)
            if (r.ObservedPhaseCounts[d] > 0) r.LongestPhase = (std::int16_t)d;
    }

    double Factorial(int n) {
        double f = 1;
        for (int i = n; i >= 2; i--) f = f * (double)i;
        return f;
    }

    // Expected count of phases of length d, 2(N - d - 2)(d * d + 3d + 1) / (d + 3)!, up to the
    // longest phase that Tpi found. For N = 10 and d = 1 this is 70 / 24 = 2.92.
    void Phases() {
        r.ExpectedPhaseCounts.assign(r.LongestPhase + 1, 0.0f);
        for (int d = 1; d <= r.LongestPhase; d++) {
            double fact = Factorial(d + 3);
            if (std::isinf(fact)) continue;  // far below the smallest float: 0
            int twice = (N - d - 2) * 2;
            double poly = (double)d * (double)d + 3.0 * (double)d + 1.0;
            double v = (double)twice * poly;
            v = v / fact;
            r.ExpectedPhaseCounts[d] = (float)v;
        }
    }

    // Replaces the neighbour counts with those of responses two places apart, N - 2 in all and
    // without wrapping.
    void Rng2Matrix() {
        pairs.assign(k + 1, std::vector<int>(k + 1, 0));
        r.Rng2Index = 0;
        for (int i = 1; i <= N - 2; i++) pairs[x[i]][x[i + 2]] += 1;
    }

    // Variance of the lengths of strictly ascending runs; an equal or lower response starts a new
    // run. Cell x[0] = 0 lies below every code, so the first response always opens a run.
    void Runs() {
        r.RunsScore = 0;
        std::vector<int> lengths(1, 0);
        int R = 0, c = 0;
        for (int i = 1; i <= N; i++) {
            if (x[i - 1] < x[i]) {
                c++;
            } else {
                R++;
                lengths.push_back(c);
                c = 1;
            }
        }
        if (c > 0) {
            R++;
            lengths.push_back(c);
        }
        float mean = (float)((double)N / (double)R);
        double s = 0;  // whole numbers only
        // The running sum is rounded to a whole number after each addition, not once at the end.
        // For 1 2 3 4 1 the runs are 4 and 1 with mean 2.5: the sum goes 2.25 to 2, then 4.25 to
        // 4, and the score is 2, not 2.25.
        for (int j = 1; j <= R; j++) {
            double dev = (double)lengths[j] - (double)mean;
            double sum = s + dev * dev;
            // halves to the even neighbour
            double lower = std::floor(sum);
            double fraction = sum - lower;
            if (fraction > 0.5 || (fraction == 0.5 && std::fmod(lower, 2.0) != 0)) lower += 1;
            s = lower;
        }
        if (s > 0) r.RunsScore = (float)(s / (double)R);
    }

    // ---- phi index, step by step as described, with pattern texts ----
    // PhiCounts addressed by seven digits (last position first), the alternative and the
    // order, flattened.
    std::vector<int> phiCounts;
    std::vector<int> indicator;  // (digit, a) at digit * (k + 1) + a
    // Row 1 collects patterns whose first and last digits agree, row 2 those where they differ.
    // Column 1 holds observed counts, column 2 predicted ones.
    float table[3][3];           // rows 1..2, columns 1..2

    // Reads the seven digits as a binary number from 0 to 127. Shorter patterns are padded with
    // zeros, and the order has its own slot so that 01 and 001 stay apart. Returning a reference
    // lets counting and lookup share one address formula.
    int& Cell(const int digits[7], int a, int order) {
        int index = 0;
        for (int i = 0; i < 7; i++) index = index * 2 + digits[i];
        return phiCounts[((index * (k + 1)) + a) * 8 + order];
    }

    std::string DecToBin(int value) {
        std::string s;
        int weights[8] = {128, 64, 32, 16, 8, 4, 2, 1};
        for (int w : weights) {
            if (value >= w) {
                s += "1";
                value -= w;
            } else {
                s += "0";
            }
        }
        return s;
    }

    // Turns the text round so that its last character lands in digits[0], matching how Phi stores
    // its windows. The length of the text is the order looked up.
    int GetPhiFreq(const std::string& s, int a) {
        int digits[7] = {0, 0, 0, 0, 0, 0, 0};
        int m = (int)s.size();
        for (int t = 0; t < m; t++) digits[t] = s[m - 1 - t] == '1' ? 1 : 0;
        return Cell(digits, a, m);
    }

    // For each alternative, counts the positions that hold it (digit 1) and those that do not
    // (digit 0); the two add up to N.
    void ZeroAndOne() {
        indicator.assign(2 * (k + 1), 0);
        for (int a = 1; a <= k; a++)
            for (int j = 1; j <= N; j++) {
                if (x[j] == a)
                    indicator[1 * (k + 1) + a] += 1;
                else
                    indicator[0 * (k + 1) + a] += 1;
            }
    }

    void Observed(const std::string& s, int n) {
        long O = 0;
        for (int a = 1; a <= k; a++) O += GetPhiFreq(s, a);
        int row = s[0] == s[n - 1] ? 1 : 2;
        table[row][1] = table[row][1] + (float)O;
    }

    // Estimates a pattern's count from its parts: the count without the last digit times the count
    // without the first, divided by the count of the middle they share. For n = 2 the middle is
    // empty and N takes its place: an alternative given 4 times in 10 predicts 4 * 4 / 10 = 1.6
    // for pattern 11. A middle that never occurs predicts 0.
    void Predicted(const std::string& s, int n, int a) {
        std::string s1 = s.substr(0, n - 1);
        std::string s2 = s.substr(1);
        long A, B, D;
        if (n == 2) {
            A = indicator[(s[0] == '1') * (k + 1) + a];
            B = indicator[(s[1] == '1') * (k + 1) + a];
            D = N;
        } else if (n == 3) {
            A = GetPhiFreq(s1, a);
            B = GetPhiFreq(s2, a);
            D = indicator[(s[1] == '1') * (k + 1) + a];
        } else {
            std::string s3 = s.substr(1, n - 2);
            A = GetPhiFreq(s1, a);
            B = GetPhiFreq(s2, a);
            D = GetPhiFreq(s3, a);
        }
        float E = 0;
        if (D > 0) E = (float)((double)(A * B) / (double)D);
        int row = s[0] == s[n - 1] ? 1 : 2;
        table[row][2] = table[row][2] + E;
    }

    // Chi-squared of the 2 x 2 table, with expected values from row and column totals. Cells
    // expected to be 0 are skipped to avoid dividing by zero. Rows 6, 4 and 4, 6 expect 5
    // everywhere and give 4 * 1 / 5 = 0.8.
    float ChiSquared() {
        float a = table[1][1], b = table[1][2], c = table[2][1], d = table[2][2];
        float T = a + b + c + d;
        if (T <= 0) return 0;
        float ea = (a + b) * (a + c) / T;
        float eb = (a + b) * (b + d) / T;
        float ec = (c + d) * (a + c) / T;
        float ed = (c + d) * (b + d) / T;
        float chi = 0;
        if (ea > 0) chi = chi + (a - ea) * (a - ea) / ea;
        if (eb > 0) chi = chi + (b - eb) * (b - eb) / eb;
        if (ec > 0) chi = chi + (c - ec) * (c - ec) / ec;
        if (ed > 0) chi = chi + (d - ed) * (d - ed) / ed;
        return chi;
    }

    // Goes through all 2^n patterns, taking the last n of the eight binary digits: v = 5 with n =
    // 3 gives 101. The filled table is left behind because Phi reads it for the sign.
    float GetPhi(int n) {
        table[1][1] = table[1][2] = table[2][1] = table[2][2] = 0;
        ZeroAndOne();
        for (int v = 0; v <= (1 << n) - 1; v++) {
            std::string full = DecToBin(v);
            std::string s = full.substr(8 - n);
            Observed(s, n);
            for (int a = 1; a <= k; a++) Predicted(s, n, a);
        }
        float chi = ChiSquared();
        float nk = (float)(N * k);
        float q = chi / nk;
        return (float)(std::sqrt((double)q) * 100.0);
    }

    // Counts the windows of all orders first, since GetPhi(n) also looks up orders n - 1 and n -
    // 2. Progress starts at 26 and rises by 74 / 12 after each of the twelve steps, ending near
    // 100.
    void Phi() {
        float value = 26;
        int p0 = (int)std::lround(value);
        float step = (float)((double)(100 - p0) / 12.0);
        for (int n = 2; n <= 7; n++) r.PhiIndex[n] = 0;
        phiCounts.assign(128 * (k + 1) * 8, 0);
        for (int n = 2; n <= 7; n++) {
            for (int a = 1; a <= k; a++)
                for (int p = 1; p <= N - n + 1; p++) {
                    int digits[7] = {0, 0, 0, 0, 0, 0, 0};
                    // last position of the window into the first index
                    for (int t = 1; t <= n; t++) digits[n - t] = x[p + t - 1] == a ? 1 : 0;
                    Cell(digits, a, n) += 1;
                }
            value = value + step;
            progress.push_back(value);
        }
        for (int n = 2; n <= 7; n++) {
            r.PhiIndex[n] = GetPhi(n);
            // The root has no sign, so it is set here: negative when patterns with differing ends
            // occur more often than predicted.
            if (table[2][1] > table[2][2]) r.PhiIndex[n] = -r.PhiIndex[n];
            // Negative zero also compares equal to 0, so this turns it into plain zero, which has
            // different bits.
            if (r.PhiIndex[n] == 0) r.PhiIndex[n] = 0;  // exactly 0 is stored as 0
            value = value + step;
            progress.push_back(value);
        }
    }
};

}  // namespace

// Runs the measures in dependency order on a fresh Ref, so calls share no state.
ReferenceRun ReferenceScores(const std::vector<int>& codes, int k) {
    Ref ref;
    ref.N = (int)codes.size();
    ref.k = k;
    ref.x.assign(ref.N + 1, 0);
    for (int i = 0; i < ref.N; i++) ref.x[i + 1] = codes[i];
    ref.Matrix();
    ref.Pairs();
    ref.Triplets();
    ref.NullScore();
    ref.Distances();
    ref.Gap();
    ref.Redundancy();
    ref.r.RngIndex = ref.Rng();
    ref.Coupon();
    ref.Tpi();
    ref.Phases();
    ref.Rng2Matrix();
    ref.r.Rng2Index = ref.Rng();
    ref.Runs();
    ref.Phi();

    ReferenceRun run;
    run.results = ref.r;
    // Flattened by rows of k + 1 cells, with row 0 and column 0 left at zero. By now pairs holds
    // the counts two places apart, so those are what is returned.
    run.transitionCounts.assign((k + 1) * (k + 1), 0);
    for (int a = 1; a <= k; a++)
        for (int b = 1; b <= k; b++) run.transitionCounts[a * (k + 1) + b] = ref.pairs[a][b];
    run.phiProgress = ref.progress;
    return run;
}

}  // namespace sequora::test
