#pragma once
// The sound of a beat: a short sine tone, made in memory once per session, so that the task
// needs no sound file.
//
// The tone rises from silence and falls back to it over a raised-cosine ramp at each end: a
// sine switched on or off at full amplitude is heard as a click at its edges, and a click
// would make the tone's onset less clear than the flash's, not more.

#include <vector>

namespace sequora::task {

struct ToneShape {
    int sampleRate = 48000;     // samples per second
    double frequencyHz = 1000;  // well inside every loudspeaker's range and easy to hear
    int durationMs = 60;        // short beside the shortest pace (250 ms)
    int rampMs = 5;             // each end; at most half the duration is used
    double amplitude = 0.5;     // of full scale: loud enough, with room below clipping
};

// One channel of samples in -1..1: round(sampleRate x durationMs / 1000) of them, the first
// and the last exactly 0, the sine starting at phase 0. A rate, a duration or a frequency of 0
// or less yields no samples.
std::vector<float> ToneSamples(const ToneShape& shape);

}  // namespace sequora::task
