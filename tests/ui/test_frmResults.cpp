#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <string>
#include <vector>

#include "core/SharedState.h"
#include "tests/support/ui/ScriptedDialogs.h"
#include "tests/ui/WindowFixtures.h"
#include "ui/frmAdjacency.h"
#include "ui/frmGraph.h"
#include "ui/frmPairs.h"
#include "ui/frmPhi.h"
#include "ui/frmResults.h"
#include "ui/platform/ChartView.h"
#include "ui/platform/Dialogs.h"
#include "ui/platform/Panels.h"

using sequora::SharedState;
using sequora::ui::frmResults;
using sequora::ui::ScriptedDialogs;

namespace {

// A run over k = 3 alternatives and N = 12 responses, with a score in every field the window
// shows, each different so that a box showing the wrong field is caught.
SharedState threeAlternatives() {
    SharedState state;
    state.Alternatives[1] = "red";
    // Longer than six characters, so List1 has a name to cut: it becomes "sevent".
    state.Alternatives[2] = "seventeen";
    state.Alternatives[3] = "blue";
    state.AlternativeCount = 3;
    state.ResponseCount = 12;
    auto& r = state.Results;
    // Slot 0 is unused in these arrays; alternative 1 has its count in slot 1.
    r.ResponseFrequencies = {0, 5, 4, 3};
    // With k = 3 the differences run from -2 to 2, five values in slots 1 to 5. Difference d sits
    // in slot d + k, so slot 3 holds the count for 0.
    r.DifferenceCounts = {0, 1, 2, 3, 4, 2};
    r.RunsScore = 1.5f;
    r.Redundancy = 12.5f;
    r.RngIndex = 0.5f;
    r.Rng2Index = 0.33333334f;
    r.NullScoreQuotient = 0.0f;
    r.TurningPointIndex = 87.654321f;
    // 7.125 here and 3.25 below are exact in binary, so they are true ties when shortened. The
    // expected texts "7.13" and "3.3" pin down that such halves are rounded up.
    r.CouponScore = 7.125f;
    r.RepetitionGapMean = 2.345f;
    r.RepetitionGapMedian = 3.25f;
    r.LongestPhase = 3;
    // Phase length 2 is left at 0 on purpose, to produce the "-" in List5.
    r.ObservedPhaseCounts = {0, 4, 0, 1};
    r.ExpectedPhaseCounts = {0, 3.5f, 1.25f, 0.33333334f};
    // N + 1 slots, so that every distance from 1 to 12 is a valid index.
    r.RepetitionDistanceCounts.assign(13, 0);
    r.RepetitionDistanceCounts[1] = 2;
    r.RepetitionDistanceCounts[3] = 5;
    // Must match the last distance with a count. It sets how far List3 runs, and so brings in
    // distance 2 with its 0.
    r.MaxRepetitionDistance = 3;
    r.RepetitionGapModeCount = 1;
    r.RepetitionGapModes[1] = 3;
    return state;
}

// A missing label gives a readable marker instead of a null access, so the failed comparison names
// the widget. Value boxes are found here too, since they are QLabels.
QString text(frmResults& window, const char* name) {
    auto* label = window.findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<missing %1>").arg(QLatin1String(name));
}

// Null when there is no such list; items() checks for that, while the tests that use the pointer
// directly rely on the list being there.
QListWidget* list(frmResults& window, const char* name) {
    return window.findChild<QListWidget*>(QString::fromLatin1(name));
}

// A missing list gives an empty result, just like a list without entries.
QStringList items(frmResults& window, const char* name) {
    QStringList texts;
    if (QListWidget* widget = list(window, name))
        for (int i = 0; i < widget->count(); ++i) texts << widget->item(i)->text();
    return texts;
}

// The plot buttons share one object name and differ only in their "index" property: 0 for
// frequencies, 1 for differences, 2 for repetition distances. Null if no button has that index.
QPushButton* plotButton(frmResults& window, int index) {
    for (QPushButton* button : window.findChildren<QPushButton*>(QStringLiteral("cmdPlot")))
        if (button->property("index").toInt() == index) return button;
    return nullptr;
}

}  // namespace

TEST(frmResults, ValueBoxesShowEveryScoreInItsTextForm) {
    SharedState state = threeAlternatives();
    ScriptedDialogs dialogs;
    frmResults window(state, dialogs, nullptr);
    const struct {
        const char* box;
        const char* expected;
    } rows[] = {
        {"Label1", "12"},     {"Label3", "1.5000"},   {"Label6", "12.5000 %"}, {"Label7", "0.5000"},
        {"Label5", "0.3333"}, {"Label8", "0.0000 %"}, {"Label9", "87.6543 %"}, {"Label10", "7.13"},
        {"Label30", "2.35"},  {"Label31", "3.3"},     {"Label32", "3"},        {"Label35", "Mode"},
    };
    for (const auto& row : rows) EXPECT_EQ(text(window, row.box), row.expected) << row.box;
    EXPECT_EQ(window.windowTitle(), "Calculation results");
}

TEST(frmResults, CouponScoreOfZeroShowsTheResponseCountAndAPlus) {
    SharedState state = threeAlternatives();
    // Differs from the run's usual 12, so the box must really read the response count.
    state.ResponseCount = 37;
    state.Results.CouponScore = 0;
    ScriptedDialogs dialogs;
    frmResults window(state, dialogs, nullptr);
    EXPECT_EQ(text(window, "Label10"), "37 +");
}

TEST(frmResults, DecimalMarkFollowsTheUsersNumberSettings) {
    // A default-constructed QLocale takes over the current default, which is put back below so
    // that later tests keep their decimal point.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    SharedState state = threeAlternatives();
    // The usual mode of 3 has no decimals and would show no mark at all.
    state.Results.RepetitionGapModes[1] = 2.5f;
    ScriptedDialogs dialogs;
    frmResults window(state, dialogs, nullptr);
    // Restored before the checks: the texts were formed while the window was constructed and keep
    // their commas.
    QLocale::setDefault(saved);
    EXPECT_EQ(text(window, "Label6"), "12,5000 %");
    EXPECT_EQ(text(window, "Label31"), "3,3");
    EXPECT_EQ(text(window, "Label32"), "2,5");
    EXPECT_EQ(items(window, "List5").at(2), "3\t1\t0,3333");
}

TEST(frmResults, ListsShowOneTabSeparatedLinePerEntry) {
    SharedState state = threeAlternatives();
    ScriptedDialogs dialogs;
    frmResults window(state, dialogs, nullptr);
    // Alternatives are cut to their first six characters.
    EXPECT_EQ(items(window, "List1"), QStringList({"red\t5", "sevent\t4", "blue\t3"}));
    EXPECT_EQ(items(window, "List2"), QStringList({"-2\t1", "-1\t2", "0\t3", "1\t4", "2\t2"}));
    // A distance inside the range that never occurs is listed with 0.
    EXPECT_EQ(items(window, "List3"), QStringList({"1\t2", "2\t0", "3\t5"}));
    // A phase length that never occurs shows "-" as observed, with its expected count.
    EXPECT_EQ(items(window, "List5"),
              QStringList({"1\t4\t3.5000", "2\t-\t1.2500", "3\t1\t0.3333"}));
}

TEST(frmResults, NoPhasesLeavesThePhaseListEmpty) {
    SharedState state = threeAlternatives();
    // The observed and expected counts of the run stay filled. The list must follow LongestPhase,
    // not the size of those arrays.
    state.Results.LongestPhase = 0;
    ScriptedDialogs dialogs;
    frmResults window(state, dialogs, nullptr);
    EXPECT_TRUE(items(window, "List5").isEmpty());
}

// One set of modes and how it is shown. singleBox is compared only when the box is shown, and an
// empty modesList means that the grey list is hidden.
struct ModeCase {
    const char* name;
    std::vector<float> modes;
    bool singleBoxShown;
    const char* singleBox;
    const char* caption;
    QStringList modesList;
};

class frmResultsModes : public testing::TestWithParam<ModeCase> {};

TEST_P(frmResultsModes, OneModeInTheBoxSeveralInTheGreyList) {
    const ModeCase& c = GetParam();
    SharedState state = threeAlternatives();
    auto& r = state.Results;
    r.RepetitionGapModeCount = static_cast<int>(c.modes.size());
    // Modes start at slot 1, so {3, 7} is stored as slot 1 = 3 and slot 2 = 7.
    for (std::size_t i = 0; i < c.modes.size(); ++i) r.RepetitionGapModes[i + 1] = c.modes[i];
    // The base run leaves 3 in slot 1. Without this reset the case without a mode would still
    // carry that value, while the box is expected to show "0".
    if (c.modes.empty()) r.RepetitionGapModes[1] = 0;
    ScriptedDialogs dialogs;
    frmResults window(state, dialogs, nullptr);

    auto* box = window.findChild<sequora::ui::ValueBox*>(QStringLiteral("Label32"));
    QListWidget* modes = list(window, "List4");
    // isHidden() rather than isVisible(): the window is never shown here, so isVisible() would be
    // false for every child, hidden or not.
    EXPECT_EQ(!box->isHidden(), c.singleBoxShown);
    if (c.singleBoxShown) {
        EXPECT_EQ(box->text(), c.singleBox);
    }
    EXPECT_EQ(text(window, "Label35"), c.caption);
    EXPECT_EQ(!modes->isHidden(), !c.modesList.isEmpty());
    EXPECT_EQ(items(window, "List4"), c.modesList);
    if (!modes->isHidden()) {
        // The list takes the place of the single box, so only one of them can be on view at a
        // time.
        EXPECT_EQ(modes->pos(), box->pos());
    }
}

// Whole modes appear without decimals even next to fractional ones: {1, 2.5, 40} gives "1", "2.5",
// "40". The caption turns to the plural from two modes on.
INSTANTIATE_TEST_SUITE_P(
    Modes, frmResultsModes,
    testing::Values(ModeCase{"NoMode", {}, true, "0", "Mode", {}},
                    ModeCase{"OneMode", {3}, true, "3", "Mode", {}},
                    ModeCase{"FractionalMode", {2.5f}, true, "2.5", "Mode", {}},
                    ModeCase{"TwoModes", {3, 7}, false, "", "Modes", {"3", "7"}},
                    ModeCase{"ThreeModes", {1, 2.5f, 40}, false, "", "Modes", {"1", "2.5", "40"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct DistanceCase {
    const char* name;
    std::vector<short> counts;  // distances 1, 2, ...
    QStringList list3;
    bool plotAllowed;
};

class frmResultsDistances : public testing::TestWithParam<DistanceCase> {};

// The deciding value is the largest distance that occurs, not how many different distances there
// are.
TEST_P(frmResultsDistances, PlotIsOfferedOnlyForADistanceOfTwoOrMore) {
    const DistanceCase& c = GetParam();
    SharedState state = threeAlternatives();
    auto& r = state.Results;
    r.RepetitionDistanceCounts.assign(13, 0);
    r.MaxRepetitionDistance = 0;
    for (std::size_t d = 1; d <= c.counts.size(); ++d) {
        r.RepetitionDistanceCounts[d] = c.counts[d - 1];
        // Ends up as the last distance with a count above 0. For {3, 0, 0, 2} it becomes 1 at d =
        // 1, stays there through the zeros and ends at 4.
        if (c.counts[d - 1] > 0) r.MaxRepetitionDistance = static_cast<short>(d);
    }
    ScriptedDialogs dialogs;
    frmResults window(state, dialogs, nullptr);
    EXPECT_EQ(items(window, "List3"), c.list3);
    EXPECT_EQ(window.repetitionPlotAllowed(), c.plotAllowed);
    // Button 2 is the distance plot. That it is enabled otherwise is checked with the other
    // buttons, where the largest distance is 3.
    if (!c.plotAllowed) {
        EXPECT_FALSE(plotButton(window, 2)->isEnabled());
    }
}

// Two cases mark the border: {4} reaches distance 1 only and gets no plot, while {0, 1} has a
// single repetition, at distance 2, and does.
INSTANTIATE_TEST_SUITE_P(
    Distances, frmResultsDistances,
    testing::Values(DistanceCase{"NoRepetition", {}, {}, false},
                    DistanceCase{"OnlyDistanceOne", {4}, {"1\t4"}, false},
                    DistanceCase{"UpToDistanceTwo", {0, 1}, {"1\t0", "2\t1"}, true},
                    DistanceCase{
                        "UpToDistanceFour", {3, 0, 0, 2}, {"1\t3", "2\t0", "3\t0", "4\t2"}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(frmResults, RepetitionAtTheLastResponseCountsForThePlot) {
    SharedState state = threeAlternatives();
    auto& r = state.Results;
    r.RepetitionDistanceCounts.assign(13, 0);
    // Distance 12 equals N and uses the last of the 13 slots, so a loop that stops one short would
    // miss it.
    r.RepetitionDistanceCounts[12] = 1;
    r.MaxRepetitionDistance = 12;
    ScriptedDialogs dialogs;
    frmResults window(state, dialogs, nullptr);
    EXPECT_TRUE(window.repetitionPlotAllowed());
    // All distances from 1 to 12 are listed, eleven of them with 0.
    EXPECT_EQ(items(window, "List3").size(), 12);
}

TEST(frmResults, ButtonsStandInPlaceAndStatusPanelsAreEmpty) {
    SharedState state = threeAlternatives();
    ScriptedDialogs dialogs;
    frmResults window(state, dialogs, nullptr);
    const struct {
        QPushButton* button;
        const char* caption;
        bool enabled;
    } rows[] = {
        {plotButton(window, 0), "Plot", true},
        {plotButton(window, 1), "Plot", true},
        {plotButton(window, 2), "Plot", true},
        {window.findChild<QPushButton*>("cmdPairs"), "Pairs / Triplets", true},
        {window.findChild<QPushButton*>("cmdAdj"), "Adjacency", true},
        {window.findChild<QPushButton*>("cmdPhi"), "Phi index", true},
        {window.findChild<QPushButton*>("PrintToFile"), "Print to file...", true},
        {window.findChild<QPushButton*>("cmdPrint"), "Printout...", true},
    };
    for (const auto& row : rows) {
        // ASSERT ends the test here if a button is missing, so the calls below and the parent
        // checks after the loop never use a null button.
        ASSERT_NE(row.button, nullptr) << row.caption;
        EXPECT_EQ(row.button->text(), row.caption);
        EXPECT_EQ(row.button->isEnabled(), row.enabled) << row.caption;
        EXPECT_FALSE(row.button->isHidden()) << row.caption;
    }
    EXPECT_EQ(plotButton(window, 0)->parent(), window.findChild<QWidget*>("SSFrame1"));
    EXPECT_EQ(plotButton(window, 2)->parent(), window.findChild<QWidget*>("SSFrame3"));
    EXPECT_EQ(window.findChild<sequora::ui::StatusPanel*>("Status")->caption(), "");
    EXPECT_FALSE(window.findChild<sequora::ui::ProgressPanel*>("Percent")->isProgressVisible());
}

// Where the focus is when Escape is pressed. The order must match the names in EscapeFromName(),
// which uses the value as an index.
enum class EscapeFrom { Window, List1, PanelClick };

std::string EscapeFromName(const testing::TestParamInfo<EscapeFrom>& info) {
    const char* const names[] = {"Window", "List1", "PanelClick"};
    return names[static_cast<int>(info.param)];
}

class frmResultsEscape : public testing::TestWithParam<EscapeFrom> {};

TEST_P(frmResultsEscape, EscapeClosesTheWindow) {
    SharedState state = threeAlternatives();
    ScriptedDialogs dialogs;
    frmResults window(state, dialogs, nullptr);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QWidget* target = &window;
    switch (GetParam()) {
        case EscapeFrom::Window:
            window.setFocus();
            break;
        case EscapeFrom::List1:
            target = list(window, "List1");
            target->setFocus();
            break;
        case EscapeFrom::PanelClick: {
            list(window, "List1")->setFocus();
            QWidget* panel = window.findChild<QWidget*>("SSPanel1");
            // A spot of the background panel with no control on it (left of the N box).
            QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(4, 180));
            ASSERT_EQ(QApplication::focusWidget(), &window);
            break;
        }
    }
    ASSERT_EQ(QApplication::focusWidget(), target);
    QTest::keyClick(target, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}

INSTANTIATE_TEST_SUITE_P(Focus, frmResultsEscape,
                         testing::Values(EscapeFrom::Window, EscapeFrom::List1,
                                         EscapeFrom::PanelClick),
                         EscapeFromName);

TEST(frmResults, ShownModallyItReturnsOnEscape) {
    SharedState state = threeAlternatives();
    ScriptedDialogs dialogs;
    frmResults window(state, dialogs, nullptr);
    bool wasModal = false;
    // Queued before exec(), which blocks; the lambda then runs inside its event loop.
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        wasModal = modal == &window;
        // If nothing is modal the key still goes to the window, so exec() can return and the
        // failure shows in wasModal instead of as a hang.
        QTest::keyClick(modal ? modal : &window, Qt::Key_Escape);
    });
    window.exec();
    EXPECT_TRUE(wasModal);
    EXPECT_FALSE(window.isVisible());
}

// Each button of the results window and what the window it opens shows of the run.
enum class Behind { FrequencyPlot, DifferencePlot, DistancePlot, Pairs, Adjacency, Phi };

// One button, and the title expected on the window it opens.
struct OpenCase {
    const char* name;
    Behind behind;
    const char* caption;
};

class frmResultsOpens : public testing::TestWithParam<OpenCase> {
protected:
    QPushButton* buttonFor(frmResults& window) const {
        switch (GetParam().behind) {
            case Behind::FrequencyPlot:
                return plotButton(window, 0);
            case Behind::DifferencePlot:
                return plotButton(window, 1);
            case Behind::DistancePlot:
                return plotButton(window, 2);
            case Behind::Pairs:
                return window.cmdPairs;
            case Behind::Adjacency:
                return window.cmdAdj;
            case Behind::Phi:
                return window.cmdPhi;
        }
        return nullptr;
    }

    // A text of the opened window that shows the run's `round`-th state.
    static QString shown(QWidget* modal) {
        // Each branch picks a text that depends on a value the test changes per round, such as the
        // drawn bars or the first line of the pairs list.
        if (auto* graph = qobject_cast<sequora::ui::frmGraph*>(modal)) {
            QStringList values;
            for (qreal value : graph->Graph1->drawnValues()) values << QString::number(value);
            return values.join(QLatin1Char(' '));
        }
        if (auto* pairs = qobject_cast<sequora::ui::frmPairs*>(modal))
            return pairs->List5->count() ? pairs->List5->item(0)->text() : QString();
        if (auto* adjacency = qobject_cast<sequora::ui::frmAdjacency*>(modal))
            return adjacency->ascendingBox->text();
        if (auto* phi = qobject_cast<sequora::ui::frmPhi*>(modal)) return phi->Label4[0]->text();
        // An unexpected window gives the same text in both rounds, so the comparison of the two
        // fails and prints this marker.
        return QStringLiteral("<not a window of the results window>");
    }
};

TEST_P(frmResultsOpens, ItsWindowModallyOverTheResultsWindowFreshEachTime) {
    SharedState state = threeAlternatives();
    auto& r = state.Results;
    // Slot 0 is a filler again; the one preferred pair is in slot 1, which gives the pairs window
    // a first line to show.
    r.PreferredPairs = {{}, {1, 2, 1}};
    r.PreferredPairCount = 1;
    ScriptedDialogs dialogs;
    frmResults window(state, dialogs, nullptr);
    window.show();
    QStringList seen;
    for (int round = 1; round <= 2; ++round) {
        // What the run shows changes between the two clicks; the second window must show it.
        r.ResponseFrequencies[1] = static_cast<std::int16_t>(round);
        r.DifferenceCounts[1] = static_cast<std::int16_t>(round);
        r.RepetitionDistanceCounts[1] = static_cast<std::int16_t>(round);
        r.PreferredPairs[1].count = static_cast<std::int16_t>(round);
        r.AdjacencyAscending = static_cast<float>(round);
        r.PhiIndex[2] = static_cast<float>(round);
        bool overResults = false;
        QString caption;
        // Has to be set up before the click, because the click returns only when the opened window
        // has closed. The Escape at the end is what closes it.
        sequora::ui::test::whenModal([&](QWidget* modal) {
            overResults = modal->parentWidget() == &window;
            caption = modal->windowTitle();
            seen << shown(modal);
            QTest::keyClick(modal, Qt::Key_Escape);
        });
        buttonFor(window)->click();
        EXPECT_TRUE(overResults) << round;
        EXPECT_EQ(caption, GetParam().caption);
        // No modal window is left, so the next round starts from the results window alone.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
    // Guards the indexing below: if a click opened nothing, fewer than two texts were collected.
    ASSERT_EQ(seen.size(), 2);
    // Equal texts would mean that the second click showed the values of the first round.
    EXPECT_NE(seen[0], seen[1]);
    EXPECT_TRUE(window.isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, frmResultsOpens,
    testing::Values(OpenCase{"FrequencyPlot", Behind::FrequencyPlot, "Response Frequency Graph"},
                    OpenCase{"DifferencePlot", Behind::DifferencePlot, "First Order Differences"},
                    OpenCase{"DistancePlot", Behind::DistancePlot, "Repetition Distance Graph"},
                    OpenCase{"Pairs", Behind::Pairs, "Response Pairs & Triplets"},
                    OpenCase{"Adjacency", Behind::Adjacency, "Adjacency"},
                    OpenCase{"Phi", Behind::Phi, "Phi"}),
    [](const testing::TestParamInfo<OpenCase>& info) { return std::string(info.param.name); });
