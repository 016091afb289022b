// The number boxes read their texts the same under every locale: "." is the decimal point, a
// comma ends the number. CTest runs these tests also under a German locale (decimal comma) and
// under C, each in a process of its own, with SEQUORA_TEST_DECIMAL_MARK naming the mark that the
// locale must have; see locale-test.sh.

#include <QLocale>
#include <QPushButton>

#include <clocale>
#include <cstdlib>
#include <string>

#include "WindowFixtures.h"
#include "ui/MultiRand.h"
#include "ui/frmAdjacency.h"
#include "ui/frmCreate.h"
#include "ui/platform/Panels.h"

namespace sequora::ui::test {
namespace {

// The decimal mark the run's locale must have, or nothing in a plain run.
std::optional<std::string> expectedDecimalMark() {
    const char* mark = std::getenv("SEQUORA_TEST_DECIMAL_MARK");
    if (!mark) return std::nullopt;
    return std::string(mark);
}

// Without this the locale runs could pass with a locale that was never made or taken.
TEST(NumberBoxes, RunUnderTheLocaleAskedFor) {
    const std::optional<std::string> mark = expectedDecimalMark();
    if (!mark) GTEST_SKIP() << "a plain run: the locale is whatever the environment gives";
    EXPECT_EQ(std::localeconv()->decimal_point, *mark);  // as the application set it at start-up
    EXPECT_EQ(QLocale().decimalPoint().toStdString(), *mark);
}

enum class Box { Generate, MultiRand, Series };

struct BoxCase {
    const char* name;
    Box box;
    const char* first;   // txtSize, txtSampleSize or the From box
    const char* second;  // -, txtIterations or the To box
    const char* outcome;
};

class NumberBoxes : public MainWindowTest, public ::testing::WithParamInterface<BoxCase> {
protected:
    // What the command made of the texts: its message, or what it did.
    std::string outcome(const BoxCase& c) {
        const QString first = QString::fromLatin1(c.first);
        const QString second = QString::fromLatin1(c.second);
        switch (c.box) {
            case Box::Generate: {
                window->txtSize->setText(first);
                window->cmdGenerate->click();
                if (!dialogs.messages.empty()) break;
                int count = 0;
                while (count < 1000 && !state.Responses[count + 1].empty()) ++count;
                return std::to_string(count) + " responses";
            }
            case Box::MultiRand: {
                MultiRand dialog(state, dialogs, window.get());
                dialog.txtSampleSize->setText(first);
                dialog.txtIterations->setText(second);
                dialog.SSCommand1->click();
                if (!dialogs.messages.empty()) break;
                return "size " + std::to_string(state.MultiRandomSampleSize) + ", iterations " +
                       std::to_string(state.MultiRandomIterations);
            }
            case Box::Series: {
                frmCreate create(state, dialogs, window.get());
                create.show();
                waitFor([&create] { return !create.Timer1->isActive(); });
                create.txtGen[0]->setText(first);
                create.txtGen[1]->setText(second);
                create.cmdGenerate->click();
                if (!dialogs.messages.empty()) break;
                std::string values;
                for (int i = 1; i <= 150 && !state.Alternatives[i].empty(); ++i)
                    values += (values.empty() ? "" : " ") + state.Alternatives[i];
                return values;
            }
        }
        return "message: " + dialogs.messages.at(0).text;
    }
};

TEST_P(NumberBoxes, ReadThePointAsTheDecimalPoint) {
    const BoxCase& c = GetParam();
    accept({"a", "b"});
    EXPECT_EQ(outcome(c), c.outcome);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, NumberBoxes,
    ::testing::Values(BoxCase{"GenerateLargest", Box::Generate, "1000", "", "1000 responses"},
                      BoxCase{"GenerateBlanksAround", Box::Generate, " 12\t", "", "12 responses"},
                      // "1.000" is a thousand under a German locale and "1,5" one and a half: a box
                      // that read either as 1 would mislead, so whole-number boxes refuse every
                      // text but a whole number, under every locale.
                      BoxCase{"GenerateThousandsMark", Box::Generate, "1.000", "",
                              "message: Sample Size must be a whole number"},
                      BoxCase{"GenerateDecimalComma", Box::Generate, "1,5", "",
                              "message: Sample Size must be a whole number"},
                      BoxCase{"GenerateExponent", Box::Generate, "1.5e1", "",
                              "message: Sample Size must be a whole number"},
                      BoxCase{"GenerateBlanksInside", Box::Generate, "1 2", "",
                              "message: Sample Size must be a whole number"},
                      BoxCase{"GenerateZero", Box::Generate, "0", "",
                              "message: Sample Size must be greater than zero"},
                      BoxCase{"MultiRandWhole", Box::MultiRand, "12", "3", "size 12, iterations 3"},
                      BoxCase{"MultiRandThousandsMark", Box::MultiRand, "1.000", "3",
                              "message: Sample Size must be a whole number"},
                      BoxCase{"MultiRandDecimalComma", Box::MultiRand, "13", "3,9",
                              "message: Iterations must be a whole number"},
                      BoxCase{"MultiRandTrailingText", Box::MultiRand, "25 responses", "1",
                              "message: Sample Size must be a whole number"},
                      BoxCase{"SeriesHalvesToEven", Box::Series, "1.5", "3.5", "2 3 4"},
                      BoxCase{"SeriesNegativeHalves", Box::Series, "-1.5", "0.5", "-2 -1 0"},
                      BoxCase{"SeriesRoundsToOneTooMany", Box::Series, "0.5", "149.5",
                              "message: Max of  150 values"},
                      BoxCase{"SeriesWhole", Box::Series, "-4", "5", "-4 -3 -2 -1 0 1 2 3 4 5"}),
    [](const auto& info) { return std::string(info.param.name); });

// Reading is the same everywhere; writing keeps the user's decimal mark.
TEST(NumberBoxes, WindowsWriteDecimalsWithTheUsersMark) {
    const std::optional<std::string> mark = expectedDecimalMark();
    if (!mark) GTEST_SKIP() << "a plain run: the mark is whatever the environment gives";
    SharedState state;
    state.Results.AdjacencyAscending = 12.5f;
    frmAdjacency window(state, nullptr);
    EXPECT_EQ(window.ascendingBox->text().toStdString(), "12" + *mark + "50 %");
}

}  // namespace
}  // namespace sequora::ui::test
