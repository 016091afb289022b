#include "task/Tone.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sequora::task {

std::vector<float> ToneSamples(const ToneShape& shape) {
    if (shape.sampleRate <= 0 || shape.durationMs <= 0 || shape.frequencyHz <= 0) return {};
    const auto count = static_cast<long>(
        std::lround(static_cast<double>(shape.sampleRate) * shape.durationMs / 1000.0));
    std::vector<float> samples(static_cast<std::size_t>(count));
    if (count == 0) return samples;
    // The ramp spans sample 0 (silence) to sample `ramp` (full amplitude), and mirrored at the
    // end, so that the last sample is silent too.
    const long ramp =
        std::clamp<long>(std::lround(static_cast<double>(shape.sampleRate) * shape.rampMs / 1000.0),
                         1, std::max<long>(1, (count - 1) / 2));
    const double step = 2 * std::numbers::pi * shape.frequencyHz / shape.sampleRate;
    for (long n = 0; n < count; ++n) {
        const long edge = std::min(n, count - 1 - n);
        const double envelope =
            edge >= ramp ? 1.0
                         : 0.5 * (1 - std::cos(std::numbers::pi * static_cast<double>(edge) /
                                               static_cast<double>(ramp)));
        samples[static_cast<std::size_t>(n)] = static_cast<float>(
            shape.amplitude * envelope * std::sin(step * static_cast<double>(n)));
    }
    return samples;
}

}  // namespace sequora::task
