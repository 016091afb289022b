#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <QToolTip>
#include <QValueAxis>

#include <string>
#include <vector>

#include "core/SharedState.h"
#include "tests/support/ui/RecordingChart.h"
#include "tests/support/ui/ScriptedDialogs.h"
#include "ui/frmGraph.h"
#include "ui/frmResults.h"
#include "ui/platform/Chart.h"
#include "ui/platform/ChartView.h"
#include "ui/platform/Dialogs.h"
#include "ui/platform/Panels.h"
#include "ui/platform/Twips.h"

using sequora::SharedState;
using sequora::ui::ChartView;
using sequora::ui::frmGraph;
using sequora::ui::frmResults;
using sequora::ui::RecordingChart;

namespace {

// k alternatives "a1", "a2", ... and counts in every table that differ from point to point.
SharedState run(int k, int lastDistance) {
    SharedState state;
    for (int i = 1; i <= k; ++i) state.Alternatives[i] = "a" + std::to_string(i);
    state.AlternativeCount = static_cast<std::int16_t>(k);
    state.ResponseCount = 1000;
    auto& r = state.Results;
    r.ResponseFrequencies.assign(static_cast<std::size_t>(k) + 1, 0);
    for (int i = 1; i <= k; ++i) r.ResponseFrequencies[i] = static_cast<std::int16_t>(i % 7);
    r.DifferenceCounts.assign(static_cast<std::size_t>(2 * k), 0);
    for (int i = 1; i < 2 * k; ++i) r.DifferenceCounts[i] = static_cast<std::int16_t>(i % 5);
    r.RepetitionDistanceCounts.assign(1001, 0);
    for (int d = 1; d <= lastDistance; ++d)
        r.RepetitionDistanceCounts[d] = static_cast<std::int16_t>(d % 3 == 0 ? 0 : d);
    r.RepetitionDistanceCounts[lastDistance] = 1;
    r.MaxRepetitionDistance = static_cast<std::int16_t>(lastDistance);
    return state;
}

enum class Plot { Frequency, Differences, Distances };

struct PlotCase {
    const char* name;
    Plot plot;
    int k;
    int lastDistance;
    int points;
    int spacing;  // 0: not set
};

class PlotProcedures : public testing::TestWithParam<PlotCase> {};

TEST_P(PlotProcedures, PutCaptionTitlesPointsAndSpacingIntoTheChart) {
    const PlotCase& c = GetParam();
    SharedState state = run(c.k, c.lastDistance);
    sequora::ui::ScriptedDialogs dialogs;
    frmResults results(state, dialogs, nullptr);
    RecordingChart chart;
    switch (c.plot) {
        case Plot::Frequency:
            results.PlotFrequencyGraph(chart);
            break;
        case Plot::Differences:
            results.PlotDiffGraph(chart);
            break;
        case Plot::Distances:
            results.PlotDistanceGraph(chart);
            break;
    }
    const char* const captions[] = {"Response Frequency Graph", "First Order Differences",
                                    "Repetition Distance Graph"};
    const char* const titles[] = {"Response", "Difference between response n and (n - 1)",
                                  "Number of steps between repeating items"};
    const int which = static_cast<int>(c.plot);
    // The calls in their order: caption, titles, series, point count, spacing, then each point's
    // value followed by its label.
    QStringList expected{QStringLiteral("caption ") + captions[which],
                         QStringLiteral("vertical Frequency"),
                         QStringLiteral("horizontal ") + titles[which], QStringLiteral("series 1"),
                         QStringLiteral("points %1").arg(c.points)};
    if (c.spacing > 0) expected << QStringLiteral("spacing %1").arg(c.spacing);
    const auto& r = state.Results;
    for (int i = 1; i <= c.points; ++i) {
        int value = 0;
        QString label;
        switch (c.plot) {
            case Plot::Frequency:
                value = r.ResponseFrequencies[i];
                label = QString::fromStdString(state.Alternatives[i]);
                break;
            case Plot::Differences:
                value = r.DifferenceCounts[i];
                label = QString::number(i - c.k);
                break;
            case Plot::Distances:
                value = r.RepetitionDistanceCounts[i];
                label = QString::number(i);
                break;
        }
        expected << QStringLiteral("value %1 %2").arg(i).arg(value)
                 << QStringLiteral("label %1 %2").arg(i).arg(label);
    }
    EXPECT_EQ(chart.calls, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Plots, PlotProcedures,
    testing::Values(PlotCase{"Frequency3", Plot::Frequency, 3, 2, 3, 0},
                    PlotCase{"Frequency26", Plot::Frequency, 26, 2, 26, 0},
                    PlotCase{"Frequency27", Plot::Frequency, 27, 2, 27, 1},
                    PlotCase{"Frequency60", Plot::Frequency, 60, 2, 60, 2},
                    PlotCase{"Frequency150", Plot::Frequency, 150, 2, 150, 6},
                    PlotCase{"Differences3", Plot::Differences, 3, 2, 5, 0},
                    PlotCase{"Differences13", Plot::Differences, 13, 2, 25, 0},
                    PlotCase{"Differences14", Plot::Differences, 14, 2, 27, 1},
                    PlotCase{"Differences150", Plot::Differences, 150, 2, 299, 11},
                    PlotCase{"Distances2", Plot::Distances, 3, 2, 2, 0},
                    PlotCase{"Distances26", Plot::Distances, 3, 26, 26, 0},
                    PlotCase{"Distances27", Plot::Distances, 3, 27, 27, 1},
                    PlotCase{"Distances999", Plot::Distances, 3, 999, 999, 39}),
    [](const testing::TestParamInfo<PlotCase>& info) { return std::string(info.param.name); });

TEST(PlotProcedures, FrequencyLabelsAreTheAlternativesInFull) {
    SharedState state = run(3, 2);
    state.Alternatives[2] = "seventeen-and-a-half";
    sequora::ui::ScriptedDialogs dialogs;
    frmResults results(state, dialogs, nullptr);
    RecordingChart chart;
    results.PlotFrequencyGraph(chart);
    EXPECT_EQ(chart.points.labels, QStringList({"a1", "seventeen-and-a-half", "a3"}));
}

TEST(frmGraph, SizedFromTheScreenAndCentred) {
    frmGraph graph(nullptr);
    const QRect screen = graph.screen()->geometry();
    const int width = sequora::ui::pixelsToTwips(screen.width()) - 200;
    EXPECT_EQ(graph.size(), QSize(sequora::ui::twipsToPixels(width), 363));  // 5445 twips high
    EXPECT_EQ(graph.SSPanel1->width(), sequora::ui::twipsToPixels(width - 100));
    EXPECT_EQ(graph.Graph1->geometry(), sequora::ui::twipsRect(60, 180, width - 250, 5055));
    EXPECT_EQ(graph.Graph1->parent(), graph.SSPanel1);
    EXPECT_EQ(graph.pos().x(), (screen.width() - graph.width()) / 2);
    EXPECT_EQ(graph.pos().y(), (screen.height() - graph.height()) / 2);
    EXPECT_EQ(graph.windowTitle(), "");
}

// A graph window with its chart filled point by point as a plot procedure fills it, shown.
class GraphWindow : public testing::Test {
protected:
    void plot(const std::vector<int>& values, const QStringList& labels, int spacing) {
        ChartView& chart = *graph.Graph1;
        chart.setCaption(QStringLiteral("Response Frequency Graph"));
        chart.setVerticalTitle(QStringLiteral("Frequency"));
        chart.setHorizontalTitle(QStringLiteral("Response"));
        chart.setSeries(1);
        chart.setPointCount(static_cast<int>(values.size()));
        if (spacing > 0) chart.setLabelSpacing(spacing);
        for (int i = 1; i <= static_cast<int>(values.size()); ++i) {
            chart.setPointValue(i, values[static_cast<std::size_t>(i - 1)]);
            chart.setPointLabel(i, labels[i - 1]);
        }
        graph.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&graph));
        QTest::qWait(20);  // the chart's layout settles in posted events
    }

    // No two labels touch, and each stands centred under its own point, inside the chart.
    void expectApartAndUnderTheirPoints() {
        const auto placed = graph.Graph1->placedLabels();
        for (std::size_t i = 0; i < placed.size(); ++i) {
            EXPECT_NEAR(placed[i].box.center().x(), graph.Graph1->pointCentre(placed[i].point), 1)
                << placed[i].point;
            EXPECT_GE(placed[i].box.left(), 0) << placed[i].point;
            EXPECT_LE(placed[i].box.right(), graph.Graph1->width()) << placed[i].point;
            if (i > 0) {
                EXPECT_LT(placed[i - 1].box.right(), placed[i].box.left()) << placed[i].point;
            }
        }
    }

    frmGraph graph{nullptr};
};

TEST_F(GraphWindow, EveryPointIsDrawnAndEqualLabelsStaySeparate) {
    // The difference plot of 150 alternatives: 299 points, labels only at every 11th.
    std::vector<int> values(299, 0);
    values[0] = 4;
    values[298] = 2;
    plot(values, QStringList(299, QStringLiteral("same")), 11);
    const QList<qreal> drawn = graph.Graph1->drawnValues();
    ASSERT_EQ(drawn.size(), 299);
    EXPECT_EQ(drawn.front(), 4);
    EXPECT_EQ(drawn.at(1), 0);
    EXPECT_EQ(drawn.back(), 2);
    const auto placed = graph.Graph1->placedLabels();
    std::vector<int> points;
    for (const auto& label : placed) {
        points.push_back(label.point);
        EXPECT_EQ(label.text, "same");
    }
    std::vector<int> everyEleventh;
    for (int point = 1; point <= 299; point += 11) everyEleventh.push_back(point);
    EXPECT_EQ(points, everyEleventh);
    expectApartAndUnderTheirPoints();
    EXPECT_EQ(graph.windowTitle(), "Response Frequency Graph");
}

struct LabelCase {
    const char* name;
    int points;
    const char* label;  // the point number is appended
    bool whole;         // false: too long for the chart's height, cut with an ellipsis
};

class GraphLabels : public GraphWindow, public testing::WithParamInterface<LabelCase> {};

TEST_P(GraphLabels, WithoutSpacingUpTo26PointsEveryPointIsLabelledApart) {
    const LabelCase& c = GetParam();
    QStringList labels;
    for (int i = 1; i <= c.points; ++i) labels << QString::fromLatin1(c.label) + QString::number(i);
    plot(std::vector<int>(static_cast<std::size_t>(c.points), 3), labels, 0);
    const auto placed = graph.Graph1->placedLabels();
    ASSERT_EQ(static_cast<int>(placed.size()), c.points);
    QSet<QString> texts;
    for (int i = 0; i < c.points; ++i) {
        const QString& text = placed[static_cast<std::size_t>(i)].text;
        texts.insert(text);
        if (c.whole) {
            EXPECT_EQ(text, labels[i]);
        } else {
            // Cut in the middle, so that labels differing only at their end stay apart.
            const qsizetype cut = text.indexOf(QChar(0x2026));
            ASSERT_GT(cut, 0) << text.toStdString();
            EXPECT_TRUE(labels[i].startsWith(text.left(cut))) << text.toStdString();
            EXPECT_TRUE(labels[i].endsWith(text.mid(cut + 1))) << text.toStdString();
            EXPECT_TRUE(text.endsWith(QString::number(i + 1))) << text.toStdString();
        }
    }
    EXPECT_EQ(texts.size(), c.points);  // every label still tells its point
    expectApartAndUnderTheirPoints();
}

INSTANTIATE_TEST_SUITE_P(
    Counts, GraphLabels,
    testing::Values(LabelCase{"TwoShort", 2, "", true}, LabelCase{"TenShort", 10, "", true},
                    LabelCase{"TwentyFiveNegative", 25, "-", true},
                    LabelCase{"TwentySixShort", 26, "", true},
                    LabelCase{"TwentySixLong", 26, "seventeen", true},
                    LabelCase{"TwentySixWords", 26, "alternative-", true},
                    LabelCase{"TwentySixTooLong", 26,
                              "a-response-alternative-far-too-long-for-any-chart-", false}),
    [](const testing::TestParamInfo<LabelCase>& info) { return std::string(info.param.name); });

// The labels are drawn in the font they were measured and placed with: the ink of each label
// fills its box along the text (a label drawn in the window's smaller font would fall short of
// its box, one in a larger font would run into its neighbours).
TEST_P(GraphLabels, DrawnTextFillsItsPlacedBox) {
    const LabelCase& c = GetParam();
    QStringList labels;
    for (int i = 1; i <= c.points; ++i) labels << QString::fromLatin1(c.label) + QString::number(i);
    plot(std::vector<int>(static_cast<std::size_t>(c.points), 3), labels, 0);
    const QImage image = graph.Graph1->viewport()->grab().toImage();
    const auto placed = graph.Graph1->placedLabels();
    ASSERT_FALSE(placed.empty());
    for (const auto& label : {placed.front(), placed.back()}) {
        const QRect box = graph.Graph1->mapFromScene(label.box).boundingRect();
        int first = -1;
        int last = -1;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x) {
                if (!image.rect().contains(x, y) || qGray(image.pixel(x, y)) > 160) continue;
                const int along = label.upright ? y : x;
                if (first < 0 || along < first) first = along;
                last = std::max(last, along);
            }
        const int length = label.upright ? box.height() : box.width();
        ASSERT_GE(first, 0) << label.text.toStdString();
        EXPECT_GE(last - first + 1, length - 5) << label.text.toStdString();
    }
}

TEST_F(GraphWindow, ToolTipShowsTheWholeLabelOfThePointUnderTheMouse) {
    const QString longLabel = QStringLiteral("a-response-alternative-far-too-long-for-any-chart-2");
    plot({1, 2, 3}, {QStringLiteral("one"), longLabel, QStringLiteral("three")}, 0);
    ASSERT_NE(graph.Graph1->placedLabels().at(1).text, longLabel);  // drawn cut
    const QPointF centre(graph.Graph1->pointCentre(2),
                         graph.Graph1->chart()->plotArea().center().y());
    const QPoint at = graph.Graph1->mapFromScene(centre);
    QHelpEvent help(QEvent::ToolTip, at, graph.Graph1->viewport()->mapToGlobal(at));
    QApplication::sendEvent(graph.Graph1->viewport(), &help);
    EXPECT_EQ(QToolTip::text(), longLabel);
    QToolTip::hideText();
}

struct AxisCase {
    const char* name;
    std::vector<int> values;
    int top;
    int step;
};

class GraphCountAxis : public GraphWindow, public testing::WithParamInterface<AxisCase> {};

TEST_P(GraphCountAxis, StartsAtZeroWithWholeNumberTicks) {
    const AxisCase& c = GetParam();
    plot(c.values, QStringList(static_cast<qsizetype>(c.values.size()), QStringLiteral("x")), 0);
    const QValueAxis* axis = graph.Graph1->countAxis();
    EXPECT_EQ(axis->min(), 0);
    EXPECT_EQ(axis->max(), c.top);
    EXPECT_EQ(axis->tickType(), QValueAxis::TicksDynamic);
    EXPECT_EQ(axis->tickAnchor(), 0);
    EXPECT_EQ(axis->tickInterval(), c.step);
    EXPECT_EQ(axis->labelFormat(), "%d");
    EXPECT_EQ(axis->titleText(), "Frequency");
}

INSTANTIATE_TEST_SUITE_P(
    Counts, GraphCountAxis,
    testing::Values(AxisCase{"AllZero", {0, 0, 0}, 1, 1}, AxisCase{"Three", {1, 3, 0}, 3, 1},
                    AxisCase{"Eight", {8}, 8, 1}, AxisCase{"Nine", {9, 2}, 10, 2},
                    AxisCase{"Seventeen", {17}, 20, 5}, AxisCase{"Thousand", {1000, 1}, 1000, 200}),
    [](const testing::TestParamInfo<AxisCase>& info) { return std::string(info.param.name); });

TEST_F(GraphWindow, EscapeClosesItFromTheWindowAndFromTheChart) {
    for (bool fromChart : {false, true}) {
        plot({1, 2}, {QStringLiteral("1"), QStringLiteral("2")}, 0);
        graph.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&graph));
        QWidget* target = fromChart ? static_cast<QWidget*>(graph.Graph1) : &graph;
        target->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), target);
        QTest::keyClick(target, Qt::Key_Escape);
        EXPECT_FALSE(graph.isVisible()) << (fromChart ? "chart" : "window");
    }
}

}  // namespace
