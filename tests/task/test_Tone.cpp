#include "task/Tone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace sequora::task {
namespace {

struct ToneCase {
    const char* name;
    ToneShape shape;
    std::size_t samples;
};

class BeatTone : public testing::TestWithParam<ToneCase> {};

// The loudest sample of each millisecond of the tone: its envelope as heard.
std::vector<float> PeakPerMillisecond(const std::vector<float>& samples, int rate) {
    std::vector<float> peaks;
    const std::size_t block = static_cast<std::size_t>(rate / 1000);
    for (std::size_t at = 0; at + block <= samples.size(); at += block) {
        float peak = 0;
        for (std::size_t i = at; i < at + block; ++i) peak = std::max(peak, std::fabs(samples[i]));
        peaks.push_back(peak);
    }
    return peaks;
}

// Starts and ends in silence, rises and falls over its ramps without a jump, holds its
// amplitude between them, and sounds at its frequency.
TEST_P(BeatTone, RisesAndFallsWithoutAClick) {
    const ToneShape& shape = GetParam().shape;
    const std::vector<float> s = ToneSamples(shape);
    ASSERT_EQ(s.size(), GetParam().samples);
    EXPECT_EQ(s.front(), 0.0f);
    EXPECT_EQ(s.back(), 0.0f);

    // No step between two samples is larger than the full-amplitude sine's own steepest one.
    const double steepest =
        shape.amplitude * 2 * std::numbers::pi * shape.frequencyHz / shape.sampleRate;
    for (std::size_t i = 1; i < s.size(); ++i)
        ASSERT_LE(std::fabs(s[i] - s[i - 1]), steepest * 1.0001) << "sample " << i;

    const std::vector<float> peaks = PeakPerMillisecond(s, shape.sampleRate);
    const std::size_t ramp = static_cast<std::size_t>(shape.rampMs);
    ASSERT_GT(peaks.size(), 2 * ramp);
    EXPECT_LT(peaks.front(), 0.2 * shape.amplitude) << "the first millisecond is soft";
    EXPECT_LT(peaks.back(), 0.2 * shape.amplitude) << "the last millisecond is soft";
    for (std::size_t ms = 1; ms < ramp; ++ms) {
        EXPECT_GE(peaks[ms], peaks[ms - 1]) << "rising, ms " << ms;
        EXPECT_GE(peaks[peaks.size() - ms - 1], peaks[peaks.size() - ms]) << "falling, ms " << ms;
    }
    for (std::size_t ms = ramp + 1; ms + ramp + 1 < peaks.size(); ++ms)
        EXPECT_NEAR(peaks[ms], shape.amplitude, 0.01 * shape.amplitude) << "held, ms " << ms;
    EXPECT_LE(*std::max_element(peaks.begin(), peaks.end()), shape.amplitude);

    int crossings = 0;
    for (std::size_t i = 1; i < s.size(); ++i) crossings += (s[i - 1] < 0) != (s[i] < 0);
    const double expected = 2 * shape.frequencyHz * shape.durationMs / 1000.0;
    EXPECT_NEAR(crossings, expected, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, BeatTone,
    testing::Values(ToneCase{"TheSessionsTone", ToneShape{}, 2880},
                    ToneCase{"CompactDiscRate", ToneShape{44100, 1000, 60, 5, 0.5}, 2646},
                    // 22050 x 25 / 1000 = 551.25 samples: rounded to whole ones.
                    ToneCase{"LowRateShortTone", ToneShape{22050, 1000, 25, 4, 0.8}, 551}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sequora::task
