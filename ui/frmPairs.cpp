/*
 * Fills two lists with the pair and triplet counts of the last calculation. The constructor places
 * a frame, captions and a list for each, then collects one text line per entry and adds them
 * together. Both halves share one set of font metrics and one cache of text widths, and the widest
 * line found sets how far each list scrolls. Entries run from 1 to the stored count, so a count of
 * 0 leaves its list empty.
 */
#include "ui/frmPairs.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QHash>
#include <QListWidget>
#include <QStringList>
#include <algorithm>

#include "core/SharedState.h"
#include "ui/ResultsControls.h"
#include "ui/platform/Panels.h"
#include "ui/platform/Text.h"

namespace sequora::ui {

frmPairs::frmPairs(const SharedState& state, QWidget* parent) : QDialog(parent) {
    SSPanel1 = setUpDetailWindow(this, "frmPairs", QStringLiteral("Response Pairs & Triplets"),
                                 4830, 5115);
    pairsFrame =
        frame(SSPanel1, "pairsFrame", QStringLiteral("Response Pairs"), 180, 180, 4395, 2235);
    caption(pairsFrame, QStringLiteral("Freq"), 240, 360);
    caption(pairsFrame, QStringLiteral("Pair"), 960, 360);
    List5 = columnList(pairsFrame, "List5", 180, 600, 4035, 1425, {240, 960});
    tripletsFrame = frame(SSPanel1, "tripletsFrame", QStringLiteral("Response Triplets"), 180, 2580,
                          4395, 2235);
    caption(tripletsFrame, QStringLiteral("Freq"), 240, 360);
    caption(tripletsFrame, QStringLiteral("Triplet"), 900, 360);
    List6 = columnList(tripletsFrame, "List6", 180, 600, 4035, 1425, {240, 900});

    // Alternatives are shown whole; the items keep the measure's order.
    const MeasureResults& results = state.Results;
    const auto alternative = [&state](int index) {
        return toQString(cell(state.Alternatives, index));
    };
    const QChar tab = QLatin1Char('\t');
    const QString dots = QStringLiteral("...");
    // The lists scroll sideways as far as their widest item reaches; each alternative's text is
    // measured once.
    const QFontMetrics metrics(List5->font());
    // Keyed by the alternative's index: with 10 alternatives, 100 pairs need at most 10
    // measurements.
    QHash<int, int> widths;
    const auto width = [&](int index) {
        auto known = widths.find(index);
        if (known == widths.end())
            known = widths.insert(index, metrics.horizontalAdvance(alternative(index)));
        return *known;
    };
    const int dotsWidth = metrics.horizontalAdvance(dots);
    QStringList lines;
    int widest = 0;
    for (int i = 1; i <= results.PreferredPairCount; ++i) {
        const PreferredPair pair = cell(results.PreferredPairs, i);
        lines << integerText(pair.count) + tab + alternative(pair.first) + dots +
                     alternative(pair.second);
        // Only the text after the tab is summed, not the count: widths of 20, 9 and 30 pixels give
        // 59.
        widest = std::max(widest, width(pair.first) + dotsWidth + width(pair.second));
    }
    List5->addItems(lines);
    scrollSideways(List5, widest);
    // The triplets need their own maximum. Without this reset a long pair would also widen the
    // scroll range of List6.
    lines.clear();
    widest = 0;
    for (int i = 1; i <= results.PreferredTripletCount; ++i) {
        const PreferredTriplet triplet = cell(results.PreferredTriplets, i);
        lines << integerText(triplet.count) + tab + alternative(triplet.first) + dots +
                     alternative(triplet.second) + dots + alternative(triplet.third);
        widest = std::max(widest, width(triplet.first) + dotsWidth + width(triplet.second) +
                                      dotsWidth + width(triplet.third));
    }
    List6->addItems(lines);
    scrollSideways(List6, widest);
}

}  // namespace sequora::ui
