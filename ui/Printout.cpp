#include "ui/Printout.h"

#include <QCoreApplication>

#include <cmath>
#include <string>
#include <string_view>

#include "api/ScoreCatalogue.h"
#include "core/Display.h"
#include "core/NumberText.h"
#include "ui/ResultsControls.h"
#include "ui/frmPrint.h"
#include "ui/platform/Dialogs.h"
#include "ui/platform/PrintSurface.h"
#include "ui/platform/Text.h"

namespace sequora::ui {

namespace {

// Progress added per section. PrintLists starts from the 10 that Print sets and advances nine
// times, so 10 + 9 * 10 ends at 100; another section needs a smaller step.
constexpr float kPctAdd = 10;
constexpr double kSectionGap = 400;    // above every section
constexpr double kPageReserve = 2000;  // a section starts only this far above the page's end
constexpr double kPhiReserve = 500;    // a phi row follows only this far above the page's end
constexpr double kTitleX = 2000;
constexpr double kPhiX = 1000;
constexpr double kPreferredGap = 200;  // behind every entry, and again before a new first one
// Indexes into PrintSelection; 0 to 7 belong to the one-line scores of PrintSingleItems. The
// numbers do not give the printing order: PrintLists puts 16 between 11 and 12.
constexpr int kMeasureAdjacency = 8;
constexpr int kMeasureFrequencies = 9;
constexpr int kMeasureDifferences = 10;
constexpr int kMeasureDistances = 11;
constexpr int kMeasurePhases = 12;
constexpr int kMeasurePairs = 13;
constexpr int kMeasureTriplets = 14;
constexpr int kMeasurePhi = 15;
constexpr int kMeasureGap = 16;

// Whole twips: rounded to an integer, half to even.
double wholeTwips(double twips) { return std::nearbyint(twips); }

// A number printed as a number: a blank (or "-") in front, one blank behind.
QString numberText(long value) { return toQString(SignedNumberText(value)) + QLatin1Char(' '); }

// substr stops at the end of a shorter text, so with a count of 4 "Seven" gives "Seve", "Up" stays
// whole and an empty text gives an empty label.
QString firstCharacters(const std::string& text, std::size_t count) {
    return toQString(std::string_view(text).substr(0, count));
}

}  // namespace

void StartPrintout(SharedState& state, PrintSurface& surface, Dialogs& dialogs, Display& display,
                   QWidget* window) {
    if (surface.printerCount() < 1) {
        dialogs.message({"There is no default printer currently set up or installed",
                         "Printer Error", MessageIcon::Warning});
        return;
    }
    const PrintSettings settings{10, 50};
    {
        // The inner block destroys the options dialog before processEvents runs, so its closing
        // and the repainting of the window beneath are handled before the printer dialog opens and
        // printing occupies the thread.
        frmPrint options(state, dialogs, window);
        options.exec();
    }
    QCoreApplication::processEvents();
    // The answer is taken from the shared state, not from exec's result. PrintTitle is likewise
    // read only now, after the dialog has closed.
    if (!state.PrintConfirmed) return;
    if (!surface.choosePrinter(toQString(state.PrintTitle))) return;
    Printout printout(state, surface, display, userDecimalMark(), settings);
    if (const std::optional<QString> failure = printout.Print())
        dialogs.message({toBytes(*failure), "Printer Error", MessageIcon::Warning});
}

Printout::Printout(const SharedState& state, PrintSurface& surface, Display& display,
                   char decimalMark, PrintSettings settings)
    : m_state(state),
      m_surface(surface),
      m_display(display),
      m_decimalMark(decimalMark),
      m_settings(settings) {}

QString Printout::pattern(float value, int decimals) const {
    return toQString(FormatPattern(value, decimals, m_decimalMark));
}

QString Printout::score(float value, const char* name) const {
    return pattern(value, ResultsDecimals(name));
}

std::optional<QString> Printout::Print() {
    PrintSurface& s = m_surface;
    const QString title = toQString(m_state.PrintTitle);
    s.setOrientation(PageOrientation::Portrait);
    m_display.setProgressVisible(true);
    m_display.setStatus("Status  :  Printing ' " + m_state.PrintTitle + " '");

    s.setFontName(QStringLiteral("Times New Roman"));
    s.setFontSize(m_settings.fontSize);
    // Bold stays on through the title, the one-line scores and the adjacency section, none of
    // which sets it.
    s.setBold(true);
    // One empty line in the body font at the page's top moves the title down to the second line.
    s.setX(0);
    s.setH(0);
    s.printLine();

    s.setFontSize(14);
    s.setUnderline(true);
    s.setX(kTitleX);
    s.printLine(QStringLiteral("Random generation scores for  :  ' ") + title +
                QStringLiteral(" '"));
    s.setH(s.h() + 400);
    s.setUnderline(false);
    // The body size has to be restored here, because no section procedure sets the font size.
    s.setFontSize(m_settings.fontSize);
    s.setH(s.h() + 2 * m_settings.lineGap);

    PrintSingleItems();
    // Has to precede PrintLists, which reads the display's progress as its starting value.
    m_display.setProgress(10);
    PrintLists(kPctAdd);

    // A failure reaches the caller through endDoc's result; clearing the panels first resets them
    // on that path too.
    m_display.setStatus("");
    m_display.setProgress(0);
    m_display.setProgressVisible(false);
    return s.endDoc();
}

void Printout::PrintSingleItems() {
    const MeasureResults& r = m_state.Results;
    const auto& selected = m_state.PrintSelection;
    const QChar tab = QLatin1Char('\t');
    const QString percent = QStringLiteral("%");
    const QString coupon = r.CouponScore == 0.0f
                               ? integerText(m_state.ResponseCount) + QStringLiteral(" +")
                               : score(r.CouponScore, "Coupon");
    const QString lines[] = {
        QStringLiteral("Sample size") + tab + integerText(m_state.ResponseCount),
        QStringLiteral("R             ") + tab + score(r.Redundancy, "R") + percent,
        QStringLiteral("Evans' RNG") + tab + score(r.RngIndex, "RNG"),
        QStringLiteral("NSQ         ") + tab + score(r.NullScoreQuotient, "NSQ") + percent,
        QStringLiteral("RNG2       ") + tab + score(r.Rng2Index, "RNG2"),
        QStringLiteral("TPI           ") + tab + score(r.TurningPointIndex, "TPI") + percent,
        QStringLiteral("Runs          ") + tab + score(r.RunsScore, "Runs"),
        QStringLiteral("Coupon    ") + tab + coupon,
    };
    for (int index = 0; index <= 7; ++index) {
        if (!selected[static_cast<std::size_t>(index)]) continue;
        m_surface.printLine(lines[index]);
        if (index < 7) m_surface.setH(m_surface.h() + m_settings.lineGap);
    }
}

// advance runs whether or not a section is selected, so the progress ends at the same value for
// every selection. Apart from adjacency, each printed section is followed by CheckPosition, so
// that the next title does not start at the foot of a page.
void Printout::PrintLists(float PctAdd) {
    const MeasureResults& r = m_state.Results;
    const auto selected = [this](int index) {
        return m_state.PrintSelection[static_cast<std::size_t>(index)] != 0;
    };
    const int k = m_state.AlternativeCount;
    float p = m_display.progress();
    const auto advance = [&] {
        p += PctAdd;
        m_display.setProgress(p);
    };
    // Evaluated at each call, so it sees the h left by the section before it, including a page
    // break. The rounding takes 1250.5 to 1250 and 1251.5 to 1252.
    const auto sectionY = [this] { return wholeTwips(m_surface.h() + kSectionGap); };

    if (selected(kMeasureAdjacency)) PrintAdjacency(m_surface.h() + kSectionGap);
    advance();
    if (selected(kMeasureFrequencies)) {
        PrintDoubleTable(3, sectionY(), QStringLiteral("Response Frequencies"),
                         QStringLiteral("Resp"), QStringLiteral("Freq"), k, r.ResponseFrequencies);
        CheckPosition(kPageReserve);
    }
    advance();
    if (selected(kMeasureDifferences)) {
        PrintDoubleTable(2, sectionY(), QStringLiteral("First Order Differences"),
                         QStringLiteral("Diff"), QStringLiteral("Freq"), 2 * k - 1,
                         r.DifferenceCounts);
        CheckPosition(kPageReserve);
    }
    advance();
    if (selected(kMeasureDistances)) {
        PrintDoubleTable(1, sectionY(), QStringLiteral("Repetition Distances"),
                         QStringLiteral("Length"), QStringLiteral("Freq"), r.MaxRepetitionDistance,
                         r.RepetitionDistanceCounts);
        CheckPosition(kPageReserve);
    }
    advance();
    if (selected(kMeasureGap)) {
        PrintRepGap();
        CheckPosition(kPageReserve);
    }
    advance();
    if (selected(kMeasurePhases)) {
        PrintTripleTable(sectionY(), QStringLiteral("Phase Lengths"), QStringLiteral("Length"),
                         QStringLiteral("Observed"), QStringLiteral("Expected"), r.LongestPhase,
                         r.ObservedPhaseCounts, r.ExpectedPhaseCounts);
        CheckPosition(kPageReserve);
    }
    advance();
    if (selected(kMeasurePairs)) {
        PrintPreferred(1);
        CheckPosition(kPageReserve);
    }
    advance();
    if (selected(kMeasureTriplets)) {
        PrintPreferred(2);
        CheckPosition(kPageReserve);
    }
    advance();
    if (selected(kMeasurePhi)) {
        PrintPhi();
        CheckPosition(kPageReserve);
    }
    advance();
}

void Printout::PrintAdjacency(double Y) {
    const MeasureResults& r = m_state.Results;
    PrintSurface& s = m_surface;
    const QChar tab = QLatin1Char('\t');
    const QString percent = QStringLiteral("%");
    const float combined = r.AdjacencyAscending + r.AdjacencyDescending;
    s.setH(Y);
    s.setUnderline(true);
    s.printLine(QStringLiteral("Adjacency"));
    s.setUnderline(false);
    s.setH(s.h() + m_settings.lineGap);
    for (const QString& line :
         {QStringLiteral("Ascending") + tab + score(r.AdjacencyAscending, "AdjacencyAscending") +
              percent,
          QStringLiteral("Descending") + tab + score(r.AdjacencyDescending, "AdjacencyDescending") +
              percent,
          QStringLiteral("Combined") + tab + score(combined, "AdjacencyCombined") + percent}) {
        s.printLine(line);
        s.setH(s.h() + m_settings.lineGap);
    }
}

// Prints entry by entry: the label goes to row L and the count to row V at the same x, with x and
// h set again for each because printing moves them. Columns start at 1300 for c = 1 and at 8500
// for c = 10, which leaves the left edge to the row titles.
void Printout::PrintDoubleTable(int Mode, double Y, const QString& Title, const QString& Title1,
                                const QString& Title2, int N,
                                const std::vector<std::int16_t>& Arr) {
    if (N == 0) return;
    PrintSurface& s = m_surface;
    const auto columnX = [](int c) { return 800.0 * c + 500; };
    s.setH(Y);
    s.setFontName(QStringLiteral("Times New Roman"));
    printHeading(Title);
    double L = s.h();
    s.printLine(Title1);
    double V = wholeTwips(s.h());
    s.printText(Title2);
    int c = 1;
    for (int i = 1; i <= N; ++i) {
        s.setX(columnX(c));
        s.setH(L);
        s.setBold(false);
        switch (Mode) {
            case 3:
                s.printLine(firstCharacters(cell(m_state.Alternatives, i), 4));
                break;
            case 2:
                // With 10 alternatives N is 19, so i = 1 is labelled -9, i = 10 is labelled 0 and
                // i = 19 is labelled 9.
                s.printLine(numberText(i - m_state.AlternativeCount));
                break;
            default:
                s.printLine(numberText(i));
                break;
        }
        s.setBold(true);
        s.setX(columnX(c));
        s.setH(V);
        s.printLine(numberText(cell(Arr, i)));
        // Ten columns fill a row, and another starts only if entries remain, so N = 10 prints no
        // empty second row. The page test comes before L and V are read again, since a break
        // changes h. c = 0 becomes 1 at the increment below.
        if (i < N && c == 10) {
            s.setH(V + kSectionGap);
            CheckIfBreak(kPageReserve, Title);
            L = s.h();
            s.printLine(Title1);
            V = wholeTwips(s.h());
            s.printLine(Title2);
            c = 0;
        }
        ++c;
    }
}

void Printout::PrintTripleTable(double Y, const QString& Title, const QString& Title1,
                                const QString& Title2, const QString& Title3, int N,
                                const std::vector<std::int16_t>& Arr1,
                                const std::vector<float>& Arr2) {
    if (N == 0) return;
    PrintSurface& s = m_surface;
    const auto columnX = [](int c) { return 1000.0 * c + 500; };
    s.setH(Y);
    s.setFontName(QStringLiteral("Times New Roman"));
    printHeading(Title);
    double L = 0;
    double O = 0;
    double E = 0;
    // Keeps the h of each title line, so that the values can return to the same three rows. It has
    // to run again after a ninth column, when the next row or a new page has moved h.
    const auto rowHeadings = [&] {
        L = s.h();
        s.printLine(Title1);
        O = s.h();
        s.printLine(Title2);
        E = wholeTwips(s.h());
        s.printLine(Title3);
    };
    rowHeadings();
    int c = 1;
    for (int i = 1; i <= N; ++i) {
        s.setX(columnX(c));
        s.setH(L);
        s.setBold(false);
        s.printLine(numberText(i));
        s.setX(columnX(c));
        s.setH(O);
        s.setBold(true);
        s.printLine(numberText(cell(Arr1, i)));
        s.setX(columnX(c));
        s.setH(E);
        s.printLine(pattern(cell(Arr2, i), 3));
        if (i < N && c == 9) {
            s.setH(E + kSectionGap);
            CheckIfBreak(kPageReserve, Title);
            rowHeadings();
            c = 0;
        }
        ++c;
    }
}

void Printout::CheckIfBreak(double N, const QString& Title) {
    if (breakPage(N)) printHeading(Title);
}

void Printout::CheckPosition(double N) { breakPage(N); }

bool Printout::breakPage(double reserve) {
    PrintSurface& s = m_surface;
    // The test is strict: on a page 15000 high with a reserve of 2000, h = 13000 stays and 13001
    // breaks. A break changes h, so positions kept from before the call no longer hold.
    if (!(s.h() > s.height() - reserve)) return false;
    s.newPage();
    s.printLine();
    return true;
}

void Printout::printHeading(const QString& title) {
    PrintSurface& s = m_surface;
    s.setUnderline(true);
    s.printLine(title);
    s.setUnderline(false);
    s.setH(s.h() + 2 * m_settings.lineGap);
}

void Printout::PrintRepGap() {
    const MeasureResults& r = m_state.Results;
    PrintSurface& s = m_surface;
    const QChar tab = QLatin1Char('\t');
    s.setH(s.h() + kSectionGap);
    CheckPosition(kPageReserve);
    s.setBold(true);
    printHeading(QStringLiteral("Repetition Gap"));
    s.printLine(QStringLiteral("Mean     ") + tab +
                score(r.RepetitionGapMean, "RepetitionGapMean"));
    s.setH(s.h() + m_settings.lineGap);
    s.printLine(QStringLiteral("Median    ") + tab +
                score(r.RepetitionGapMedian, "RepetitionGapMedian"));
    s.setH(s.h() + m_settings.lineGap);
    const auto mode = [&](int i) {
        return toQString(FloatText(cell(r.RepetitionGapModes, i), m_decimalMark));
    };
    if (r.RepetitionGapModeCount == 1) {
        s.printLine(QStringLiteral("Mode      ") + tab + mode(1));
        s.setH(s.h() + m_settings.lineGap);
        return;
    }
    s.printText(QStringLiteral("Modes   "));
    for (int i = 1; i <= r.RepetitionGapModeCount; ++i) {
        s.printText(tab + mode(i));
        if (i != r.RepetitionGapModeCount) s.printText(QStringLiteral(" ,"));
    }
    s.printLine();
}

QString Printout::preferredEntry(int Mode, int i) const {
    const MeasureResults& r = m_state.Results;
    const auto part = [this](int alternative) {
        return firstCharacters(cell(m_state.Alternatives, alternative), 4);
    };
    const QString joint = QStringLiteral(" , ");
    if (Mode == 1) {
        const PreferredPair pair = cell(r.PreferredPairs, i);
        return part(pair.first) + joint + part(pair.second);
    }
    const PreferredTriplet triplet = cell(r.PreferredTriplets, i);
    return part(triplet.first) + joint + part(triplet.second) + joint + part(triplet.third);
}

void Printout::PrintPreferred(int Mode) {
    const MeasureResults& r = m_state.Results;
    PrintSurface& s = m_surface;
    // A pair needs two responses and a triplet three; with fewer, the section returns before it
    // moves h.
    if ((Mode == 1 && m_state.ResponseCount < 2) || (Mode == 2 && m_state.ResponseCount < 3))
        return;
    const QString title =
        Mode == 1 ? QStringLiteral("Preferred Pairs") : QStringLiteral("Preferred Triplets");
    const int entries = Mode == 1 ? r.PreferredPairCount : r.PreferredTripletCount;
    const auto countOf = [&](int i) {
        return Mode == 1 ? cell(r.PreferredPairs, i).count : cell(r.PreferredTriplets, i).count;
    };
    const auto firstOf = [&](int i) {
        return Mode == 1 ? cell(r.PreferredPairs, i).first : cell(r.PreferredTriplets, i).first;
    };
    const QString frequency = QStringLiteral("Frequency : ");
    const double gap = 2 * m_settings.lineGap;

    // f and g hold the frequency and first alternative of the current group. Equal counts must
    // stand side by side in the list, and equal first alternatives within them, since every change
    // prints a heading or a wider gap. Starting from entry 1 keeps the loop from repeating the
    // first heading.
    int f = countOf(1);
    int g = firstOf(1);
    s.setH(s.h() + kSectionGap);
    printHeading(title);
    s.printLine(frequency + integerText(f));
    s.setX(0);
    s.setH(s.h() + gap);
    for (int i = 1; i <= entries; ++i) {
        if (countOf(i) != f) {
            f = countOf(i);
            g = firstOf(i);
            // After a page break CheckIfPrefBreak has already printed the title and the new
            // frequency. Otherwise a line holding entries is ended first; directly after a wrap x
            // is 0, and another printLine would leave an empty line.
            if (!CheckIfPrefBreak(title, f)) {
                if (s.x() != 0) {
                    s.printLine();
                    s.setH(s.h() + gap);
                }
                s.printLine(frequency + integerText(f));
                s.setX(0);
                s.setH(s.h() + gap);
            }
        } else if (firstOf(i) != g) {
            g = firstOf(i);
            // Adds to the 200 twips already left behind the previous entry, so a new first
            // alternative stands 400 away. At the start of a line nothing is added.
            if (s.x() != 0) s.setX(s.x() + kPreferredGap);
        }
        s.printText(preferredEntry(Mode, i));
        s.setX(s.x() + kPreferredGap);
        // Tested behind the entry, so the 2000 twips kept free at the right have to hold the next
        // one.
        if (s.x() > s.width() - kPageReserve) {
            if (!CheckIfPrefBreak(title, f)) {
                s.printLine();
                s.setX(0);
                s.setH(s.h() + gap);
            }
        }
    }
    s.printLine();
}

bool Printout::CheckIfPrefBreak(const QString& Title, int Freq) {
    PrintSurface& s = m_surface;
    if (!breakPage(kPageReserve)) return false;
    printHeading(Title);
    s.printLine(QStringLiteral("Frequency : ") + integerText(Freq));
    s.setH(s.h() + 2 * m_settings.lineGap);
    s.setX(0);
    return true;
}

void Printout::printPhiHeading() {
    PrintSurface& s = m_surface;
    printHeading(QStringLiteral("Phi Index"));
    s.printText(QStringLiteral("Order"));
    s.setX(kPhiX);
    s.printLine(QStringLiteral("Phi"));
    s.setH(s.h() + 2 * m_settings.lineGap);
}

void Printout::PrintPhi() {
    const MeasureResults& r = m_state.Results;
    PrintSurface& s = m_surface;
    s.setH(s.h() + kSectionGap);
    s.setBold(true);
    printPhiHeading();
    for (int n = 2; n <= kMaxPhiOrder; ++n) {
        const double m = wholeTwips(s.h());
        s.setBold(false);
        s.printLine(numberText(n));
        s.setX(kPhiX);
        s.setH(m);
        s.setBold(true);
        const float phi = r.PhiIndex[static_cast<std::size_t>(n)];
        s.printLine(phi != 0.0f ? score(phi, ("Phi" + std::to_string(n)).c_str()) : numberText(0));
        s.setH(s.h() + 2 * m_settings.lineGap);
        if (n != kMaxPhiOrder && breakPage(kPhiReserve)) printPhiHeading();
    }
}

}  // namespace sequora::ui
