// The receiver's picture error for a demodulator: a chart-like picture sent at 120 lines a
// minute and IOC 576, passed through a channel, demodulated, then sampled as the receiver
// does (the period of the last full tone cycle in timer counts at the end of every pixel,
// through the default gray table, the two scan lines of each row averaged) and compared
// with what a perfect demodulator would give for the sent tones.
#pragma once
#include <cmath>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "dsp/fax_modulator.h"
#include "dsp/hf_channel.h"

namespace korva::dsp::probe {

// Audio in, edge instants out (seconds, already moved back by the demodulator's delay).
using Demodulate = std::function<std::vector<double>(std::span<const float> samples, double sampleRate)>;

struct Reception {
  std::string name;
  std::size_t rows = 16;  // of the test picture; each row is one second
  Fading fading = Fading::none;
  std::optional<double> snrDb;
  double clicksPerSecond = 0;
  double offsetHz = 0;          // every tone shifted, as a mistuned receiver
  double carrierDb = -1000;     // a steady 1900 Hz carrier this far below the signal
  double swingDb = 0;           // the level swinging down by this much and back every 4 s
  std::uint64_t seed = 1;
};

// The chart: white ground, black grid and curves, a band of text-like marks and a gray
// wedge; 640 columns, levels 0 .. 15.
GrayPicture chartPicture(std::size_t rows);

// The audio of the reception's broadcast (0.5 s of start tone, then the picture) after its
// channel, and where the picture begins.
std::vector<float> receptionAudio(const Reception& reception, double sampleRate, double& pictureBegin);

// Mean absolute gray-level error of the received picture, sampled `shiftSeconds` after the
// ideal instants.
double pictureError(const Reception& reception, const Demodulate& demodulate, double shiftSeconds);

// The sampling shift (0 .. 4 pixels, in tenths) that gives a clean reception the least error.
double bestShift(const Demodulate& demodulate);

inline constexpr double probeSampleRate = 11025.0;

}  // namespace korva::dsp::probe
