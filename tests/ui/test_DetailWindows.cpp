/*
 * Builds the pairs, adjacency and phi windows from a SharedState filled by hand and reads their
 * widgets back, so no calculation is run. The windows take their texts from the state while they
 * are constructed, which is why the results are set first and a changed state is shown by a second
 * window. The result tables start at index 1, behind a blank entry. Besides texts, the tests cover
 * sizes and positions in twips, where 15 twips are one pixel, the drawing of frames and long
 * items, the decimal mark and closing by Escape.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QScrollBar>
#include <QTest>

#include <string>
#include <vector>

#include "core/SharedState.h"
#include "ui/frmAdjacency.h"
#include "ui/frmPairs.h"
#include "ui/frmPhi.h"
#include "ui/platform/Panels.h"
#include "ui/platform/Twips.h"

using sequora::PreferredPair;
using sequora::PreferredTriplet;
using sequora::SharedState;
using sequora::ui::frmAdjacency;
using sequora::ui::frmPairs;
using sequora::ui::frmPhi;

namespace {

// Gives the item texts from top to bottom, so a comparison with a list checks order and number as
// well as wording.
QStringList items(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
    return texts;
}

// Alternatives as a set of k = 3 leaves them, with one longer than six characters.
SharedState threeAlternatives() {
    // Alternatives are counted from 1, and the pair and triplet entries below refer to them by
    // these numbers.
    SharedState state;
    state.Alternatives[1] = "red";
    state.Alternatives[2] = "seventeen";
    state.Alternatives[3] = "blue";
    state.AlternativeCount = 3;
    return state;
}

// An entry holds the alternatives' numbers first and the frequency last. {1, 2, 12} is thus
// alternative 1 followed by 2, twelve times, shown as "12", a tab and "red...seventeen".
struct PairsCase {
    const char* name;
    std::vector<PreferredPair> pairs;
    std::vector<PreferredTriplet> triplets;
    QStringList list5;
    QStringList list6;
};

class frmPairsItems : public testing::TestWithParam<PairsCase> {};

TEST_P(frmPairsItems, OneItemPerEntryInTableOrderAlternativesWhole) {
    const PairsCase& c = GetParam();
    SharedState state = threeAlternatives();
    auto& r = state.Results;
    // The blank entry keeps index 0 unused, so the first real one is at 1. The count leaves it
    // out: with two pairs the table has three entries and the count is 2.
    r.PreferredPairs.assign(1, {});
    r.PreferredPairs.insert(r.PreferredPairs.end(), c.pairs.begin(), c.pairs.end());
    r.PreferredPairCount = static_cast<std::int16_t>(c.pairs.size());
    r.PreferredTriplets.assign(1, {});
    r.PreferredTriplets.insert(r.PreferredTriplets.end(), c.triplets.begin(), c.triplets.end());
    r.PreferredTripletCount = static_cast<std::int16_t>(c.triplets.size());
    frmPairs window(state, nullptr);
    EXPECT_EQ(items(window.List5), c.list5);
    EXPECT_EQ(items(window.List6), c.list6);
}

// One response: no pairs, no triplets. Two: one pair. Three and more: both lists, most frequent
// first as the measure ordered them (the window does not sort).
INSTANTIATE_TEST_SUITE_P(
    Sets, frmPairsItems,
    testing::Values(PairsCase{"OneResponse", {}, {}, {}, {}},
                    PairsCase{"TwoResponses", {{1, 2, 1}}, {}, {"1\tred...seventeen"}, {}},
                    PairsCase{"ThreeResponses",
                              {{2, 3, 1}, {3, 1, 1}},
                              {{2, 3, 1, 1}},
                              {"1\tseventeen...blue", "1\tblue...red"},
                              {"1\tseventeen...blue...red"}},
                    PairsCase{
                        "TableOrderKept",
                        {{3, 3, 12}, {1, 2, 12}, {2, 2, 3}},
                        {{3, 3, 3, 10}, {1, 2, 2, 2}},
                        {"12\tblue...blue", "12\tred...seventeen", "3\tseventeen...seventeen"},
                        {"10\tblue...blue...blue", "2\tred...seventeen...seventeen"}}),
    [](const testing::TestParamInfo<PairsCase>& info) { return std::string(info.param.name); });

TEST(frmPairs, LaidOutAsDesignedAndFilledAfreshEachTime) {
    SharedState state = threeAlternatives();
    state.Results.PreferredPairs = {{}, {1, 2, 1}};
    state.Results.PreferredPairCount = 1;
    frmPairs first(state, nullptr);
    EXPECT_EQ(first.windowTitle(), "Response Pairs & Triplets");
    // At 15 twips to a pixel, 4830 / 15 = 322 and 5115 / 15 = 341. A list's position is relative
    // to the frame it stands in, not to the window.
    EXPECT_EQ(first.size(), QSize(322, 341));  // 4830 x 5115 twips
    EXPECT_EQ(first.pairsFrame->title(), "Response Pairs");
    EXPECT_EQ(first.tripletsFrame->title(), "Response Triplets");
    EXPECT_EQ(first.pairsFrame->geometry(), sequora::ui::twipsRect(180, 180, 4395, 2235));
    EXPECT_EQ(first.tripletsFrame->geometry(), sequora::ui::twipsRect(180, 2580, 4395, 2235));
    EXPECT_EQ(first.List5->geometry(), sequora::ui::twipsRect(180, 600, 4035, 1425));
    EXPECT_EQ(first.List6->parent(), first.tripletsFrame);
    QStringList headings;
    for (const QLabel* label : first.findChildren<QLabel*>()) headings << label->text();
    EXPECT_EQ(headings, QStringList({"Freq", "Pair", "Freq", "Triplet"}));

    // The count stays at 1 and just the entry changes. The new window must show the new pair,
    // which rules out texts kept from the first one.
    state.Results.PreferredPairs = {{}, {3, 1, 4}};
    frmPairs second(state, nullptr);
    EXPECT_EQ(items(second.List5), QStringList({"4\tblue...red"}));
}

// A triplet of long alternatives is wider than its list: the list scrolls sideways to show it
// whole, up to its last character. A list whose items fit has no sideways scroll bar.
TEST(frmPairs, LongItemsCanBeScrolledIntoViewWhole) {
    SharedState state = threeAlternatives();
    state.Alternatives[1] = "a-rather-long-response-alternative";
    state.Alternatives[2] = "another-long-response-alternative";
    // The pair uses the short "blue" twice and fits its list, while the triplet joins three long
    // alternatives. One window so covers both the list with a scroll bar and the one without.
    state.Results.PreferredPairs = {{}, {3, 3, 2}};
    state.Results.PreferredPairCount = 1;
    state.Results.PreferredTriplets = {{}, {1, 2, 1, 1}};
    state.Results.PreferredTripletCount = 1;
    frmPairs window(state, nullptr);
    window.show();
    // The bars can be judged once the window has been shown and laid out, so the test waits for
    // that.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_FALSE(window.List5->horizontalScrollBar()->isVisible());
    QScrollBar* sideways = window.List6->horizontalScrollBar();
    ASSERT_TRUE(sideways->isVisible());
    sideways->setValue(sideways->maximum());
    QCoreApplication::processEvents();
    // The ink of the item, scrolled to its end, reaches the right of the list.
    QWidget* viewport = window.List6->viewport();
    const QImage image = viewport->grab().toImage();
    const QRect row = window.List6->visualItemRect(window.List6->item(0));
    int rightmost = -1;
    // Looks for the rightmost dark pixel within the item's row, cut to the part that lies inside
    // the image. If nothing dark is found, rightmost stays -1 and the check below fails.
    for (int y = std::max(0, row.top()); y <= std::min(image.height() - 1, row.bottom()); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 100) rightmost = std::max(rightmost, x);
    const int character = window.List6->fontMetrics().averageCharWidth();
    // The text may end up to three average characters before the edge, which leaves room for
    // margins and for the width of the last letter.
    EXPECT_GT(rightmost, image.width() - 3 * character) << rightmost << " of " << image.width();
}

// The scores are floats that binary can hold exactly, such as 12.5, 7.25 and 0.125. A half in the
// third decimal is therefore a true half, and the rounding rule alone decides the text.
struct AdjacencyCase {
    const char* name;
    float ascending;
    float descending;
    const char* ascendingText;
    const char* descendingText;
    const char* combinedText;
};

class frmAdjacencyBoxes : public testing::TestWithParam<AdjacencyCase> {};

TEST_P(frmAdjacencyBoxes, PercentagesWithTwoDecimalsAndTheirSum) {
    const AdjacencyCase& c = GetParam();
    SharedState state;
    // Only the two directions are set. The window works out the combined percentage itself, as in
    // 12.5 + 7.25 = 19.75.
    state.Results.AdjacencyAscending = c.ascending;
    state.Results.AdjacencyDescending = c.descending;
    frmAdjacency window(state, nullptr);
    EXPECT_EQ(window.ascendingBox->text(), c.ascendingText);
    EXPECT_EQ(window.descendingBox->text(), c.descendingText);
    EXPECT_EQ(window.combinedBox->text(), c.combinedText);
}

INSTANTIATE_TEST_SUITE_P(
    Scores, frmAdjacencyBoxes,
    testing::Values(AdjacencyCase{"Worked", 12.5f, 7.25f, "12.50 %", "7.25 %", "19.75 %"},
                    AdjacencyCase{"None", 0, 0, "0.00 %", "0.00 %", "0.00 %"},
                    // 0.125 rounds half away from zero; the sum 0.25 + 0.125 is 0.375 exactly.
                    AdjacencyCase{"HalvesAwayFromZero", 0.125f, 0.25f, "0.13 %", "0.25 %",
                                  "0.38 %"},
                    AdjacencyCase{"All", 60, 40, "60.00 %", "40.00 %", "100.00 %"}),
    [](const testing::TestParamInfo<AdjacencyCase>& info) { return std::string(info.param.name); });

TEST(frmAdjacency, LaidOutAsDesigned) {
    SharedState state;
    frmAdjacency window(state, nullptr);
    EXPECT_EQ(window.windowTitle(), "Adjacency");
    EXPECT_EQ(window.size(), QSize(198, 114));  // 2970 x 1710 twips
    EXPECT_EQ(window.adjacencyFrame->title(), "");
    EXPECT_EQ(window.adjacencyFrame->geometry(), sequora::ui::twipsRect(240, 180, 2475, 1215));
    EXPECT_EQ(window.descendingBox->geometry(), sequora::ui::twipsRect(1260, 540, 1095, 255));
    EXPECT_EQ(window.descendingBox->alignment(), Qt::AlignCenter);
}

TEST(frmPhi, NonZeroIndexWithSixDecimalsZeroAsThePlainDigit) {
    SharedState state;
    auto& phi = state.Results.PhiIndex;
    // The orders run from 2 to 7, so box 0 shows order 2. An exact zero is shown as "0", while
    // 1e-7 in order 6 is not zero and keeps its six decimals as "0.000000".
    phi[2] = 0.0f;
    phi[3] = -3.2f;
    // The nearest float is about 12.3456783, so six decimals give 12.345678 and not 12.345679.
    phi[4] = 12.3456785f;
    phi[5] = -0.0000004f;  // keeps its sign when it rounds to zero
    phi[6] = 1e-7f;
    phi[7] = 100;
    frmPhi window(state, nullptr);
    QStringList texts;
    for (const auto* box : window.Label4) texts << box->text();
    EXPECT_EQ(texts,
              QStringList({"0", "-3.200000", "12.345678", "-0.000000", "0.000000", "100.000000"}));
    EXPECT_EQ(window.windowTitle(), "Phi");
    EXPECT_EQ(window.size(), QSize(227, 202));  // 3405 x 3030 twips
    // Box i stands 300 twips, or 20 pixels, below the one before it. Its index property starts at
    // 0, unlike the order it shows, which is i + 2.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(window.Label4[static_cast<std::size_t>(i)]->property("index").toInt(), i);
        EXPECT_EQ(window.Label4[static_cast<std::size_t>(i)]->geometry(),
                  sequora::ui::twipsRect(1020, 540 + 300 * i, 1400, 255));
    }
    QStringList captions;
    // The value boxes are labels too, so they are left out by their type. What remains are the two
    // headings and the order numbers.
    for (const QLabel* label : window.phiFrame->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        if (!qobject_cast<const sequora::ui::ValueBox*>(label)) captions << label->text();
    EXPECT_EQ(captions, QStringList({"Order", "Phi index", "2", "3", "4", "5", "6", "7"}));
}

// The first row of `frame`, drawn on its own, whose pixel in the middle differs from the row above
// the frame's line: where the top line is drawn.
int topLineRow(QWidget* frame) {
    // Walks down the middle column until a pixel differs from the palette's window colour. Returns
    // -1 if the column has that colour throughout, which no expected row equals.
    const QImage image = frame->grab().toImage();
    const int x = image.width() / 2;
    const QRgb background = frame->palette().window().color().rgb();
    for (int y = 0; y < image.height(); ++y)
        if (image.pixel(x, y) != background) return y;
    return -1;
}

// A frame without a caption has its top line at its top edge, as placed (180 twips, 12 pixels,
// into the window); the first box then stands 16 pixels below the line. A captioned frame keeps
// its line through the middle of its caption.
TEST(DetailFrames, LineOfAFrameWithoutCaptionIsItsTopEdge) {
    SharedState state;
    frmAdjacency adjacency(state, nullptr);
    frmPhi phi(state, nullptr);
    for (QGroupBox* frame : {adjacency.adjacencyFrame, phi.phiFrame}) {
        SCOPED_TRACE(frame->objectName().toStdString());
        EXPECT_EQ(frame->y(), 12);
        EXPECT_EQ(topLineRow(frame), 0);
    }
    EXPECT_EQ(adjacency.ascendingBox->y(), 16);
    // 36 pixels are the 540 twips at which the first phi box is placed; the headings take the room
    // above it.
    EXPECT_EQ(phi.Label4[0]->y(), 36);
    frmPairs pairs(state, nullptr);
    EXPECT_EQ(topLineRow(pairs.pairsFrame), QFontMetrics(pairs.pairsFrame->font()).height() / 2);
}

TEST(frmPhi, DecimalMarkFollowsTheUsersNumberSettings) {
    // A QLocale made without arguments is a copy of the current default, which makes it possible
    // to put that default back later.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    SharedState state;
    state.Results.PhiIndex[2] = -3.2f;
    state.Results.AdjacencyAscending = 12.5f;
    frmPhi phi(state, nullptr);
    frmAdjacency adjacency(state, nullptr);
    // Restored as soon as both windows are built, so that later tests do not run with German
    // settings. The checks after it still expect commas, because the texts were made in the
    // constructors.
    QLocale::setDefault(saved);
    EXPECT_EQ(phi.Label4[0]->text(), "-3,200000");
    EXPECT_EQ(adjacency.ascendingBox->text(), "12,50 %");
}

enum class DetailWindow { Pairs, PairsList5, PairsList6, Adjacency, Phi };

std::string DetailWindowName(const testing::TestParamInfo<DetailWindow>& info) {
    // The names stand in the order of the enum and are picked by its number, so a new window has
    // to be added at the same place in both.
    const char* const names[] = {"Pairs", "PairsList5", "PairsList6", "Adjacency", "Phi"};
    return names[static_cast<int>(info.param)];
}

class DetailWindowEscape : public testing::TestWithParam<DetailWindow> {};

TEST_P(DetailWindowEscape, EscapeClosesTheWindow) {
    SharedState state = threeAlternatives();
    state.Results.PreferredPairs = {{}, {1, 2, 1}};
    state.Results.PreferredPairCount = 1;
    std::unique_ptr<QDialog> window;
    QWidget* target = nullptr;
    switch (GetParam()) {
        case DetailWindow::Pairs:
        case DetailWindow::PairsList5:
        case DetailWindow::PairsList6: {
            auto pairs = std::make_unique<frmPairs>(state, nullptr);
            // The pointer to the list stays valid when the window is moved to the common pointer
            // below, since the move passes on ownership and leaves the object where it is.
            target = GetParam() == DetailWindow::PairsList5   ? pairs->List5
                     : GetParam() == DetailWindow::PairsList6 ? pairs->List6
                                                              : static_cast<QWidget*>(pairs.get());
            window = std::move(pairs);
            break;
        }
        case DetailWindow::Adjacency:
            window = std::make_unique<frmAdjacency>(state, nullptr);
            break;
        case DetailWindow::Phi:
            window = std::make_unique<frmPhi>(state, nullptr);
            break;
    }
    // Without a list to aim at, the key goes to the window itself.
    if (!target) target = window.get();
    window->show();
    window->activateWindow();
    // A widget gets the keyboard focus once its window is active, so the wait comes before
    // setFocus(). With a list as the target, Escape must close the window although the list has
    // the focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    target->setFocus();
    QTest::keyClick(target, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Focus, DetailWindowEscape,
                         testing::Values(DetailWindow::Pairs, DetailWindow::PairsList5,
                                         DetailWindow::PairsList6, DetailWindow::Adjacency,
                                         DetailWindow::Phi),
                         DetailWindowName);

}  // namespace
