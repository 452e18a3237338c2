// The receiver's sampling, modelled on the edges alone.
#include "picture_error.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <numbers>

namespace korva::dsp::probe {
namespace {

// Scores a demodulator by the mean gray-level error per pixel of the picture its edges would draw.
// A test chart is modulated, disturbed and sent through the HF channel; the demodulator turns that
// audio into edge instants in seconds; the edges are then sampled at every pixel and compared with
// the gray the chart's own tones would give. The chart depends on the row count alone, so the
// sending and comparing sides each rebuild the same one. bestShift finds a delay in the seconds
// that pictureError takes as its shift.
constexpr double countsPerSecond = 2386364.0;
constexpr int whitePeriod = 1140;  // the receiver's default gray table
constexpr int blackPeriod = 1630;
constexpr std::size_t width = 640;
constexpr double linesPerMinute = 120;
constexpr double lineSeconds = 60.0 / linesPerMinute;
constexpr double startSeconds = 0.5;

// Longer periods are darker. Between the limits the integer division yields 1 to 14, so 0 and 15
// come only from the limits. A 1500 Hz black tone lasts 1591 counts, and 39 * 14 / 490 + 1 gives
// 2, not 0.
int grayOf(long period) {
  if (period <= whitePeriod) return 15;
  if (period >= blackPeriod) return 0;
  return static_cast<int>((blackPeriod - period) * 14 / (blackPeriod - whitePeriod) + 1);
}

}  // namespace

// Later rules overwrite earlier ones: the wedge replaces grid and curves in its row, stepping from
// 0 to 15 every 30 pixels.
GrayPicture chartPicture(std::size_t rows) {
  GrayPicture picture{width, rows, 15, {}};
  for (std::size_t y = 0; y < rows; ++y) {
    for (std::size_t x = 0; x < width; ++x) {
      const double fx = static_cast<double>(x), fy = static_cast<double>(y);
      std::uint8_t level = 15;
      if (x % 160 < 3 || y % 20 == 0) level = 0;  // grid
      // Isobars: curves across the lines.
      if (std::fabs(std::sin(fx / 37.0 + fy / 5.0) + 0.4 * std::sin(fx / 91.0)) < 0.03) level = 0;
      // Text-like marks: black runs a few pixels long.
      if (y % 20 >= 4 && y % 20 <= 6 && x > 300 && x < 460 && ((x / 3 + y) % 4) == 0) level = 0;
      // A gray wedge.
      if (y % 20 == 12 && x >= 80 && x < 560) level = static_cast<std::uint8_t>((x - 80) / 30);
      picture.pixels.push_back(level);
    }
  }
  return picture;
}

std::vector<float> receptionAudio(const Reception& r, double sampleRate, double& pictureBegin) {
  BroadcastOptions options;
  options.sampleRate = sampleRate;
  options.linesPerMinute = static_cast<int>(linesPerMinute);
  options.indexOfCooperation = 576;
  options.startToneSeconds = startSeconds;
  options.phasingLines = 0;
  options.stopToneSeconds = 0;
  options.blackTailSeconds = 0.2;
  options.frequencyOffsetHz = r.offsetHz;
  HfChannelOptions channel;
  channel.sampleRate = sampleRate;
  channel.fading = r.fading;
  channel.snrDb = r.snrDb;
  channel.clicksPerSecond = r.clicksPerSecond;
  channel.seed = r.seed;
  // The amplitude drops below 0.5 once the channel's peak factor exceeds 1.9.
  options.amplitude = static_cast<float>(std::min(0.5, 0.95 / HfChannel::peakFactor(channel)));
  // The mean power of a sine is half its squared amplitude, 0.125 at 0.5.
  channel.signalPower = static_cast<double>(options.amplitude) * options.amplitude / 2.0;

  const GrayPicture picture = chartPicture(r.rows);
  std::vector<float> audio = modulateBroadcast(picture, options);
  pictureBegin = planBroadcast(picture, options).pictureBegin;
  for (std::size_t n = 0; n < audio.size(); ++n) {
    const double t = static_cast<double>(n) / sampleRate;
    if (r.swingDb != 0) {
      // The gain moves over 4 s from 0 dB at t = 0 to -swingDb at t = 2, where the bracket is 2
      // and the exponent becomes -swingDb / 20.
      audio[n] *= static_cast<float>(std::pow(10.0, -r.swingDb * (1.0 - std::cos(2.0 * std::numbers::pi * t / 4.0)) / 40.0));
    }
    // Added after the gain swing, so this tone keeps its level while the signal fades.
    audio[n] += static_cast<float>(options.amplitude * std::pow(10.0, r.carrierDb / 20.0) *
                                   std::sin(2.0 * std::numbers::pi * 1900.0 * t));
  }
  HfChannel(channel).process(audio);
  // The channel's delay, as the encoder tool takes it off.
  pictureBegin += static_cast<double>(HfChannel(channel).delaySamples()) / sampleRate;
  return audio;
}

namespace {

double errorOfEdges(const Reception& r, const std::vector<double>& edges, double pictureBegin, double shiftSeconds) {
  const GrayPicture picture = chartPicture(r.rows);

  // periodSum at instant t: the last two edge intervals before it, in whole timer counts.
  std::size_t next = 0;
  // The edge index only moves forward, so instants must be asked for in rising order, as the loops
  // below do.
  const auto grayAt = [&](double t) {
    while (next < edges.size() && edges[next] <= t) ++next;
    if (next < 3) return 15;
    // Rounding instants, not intervals, keeps their difference within one count of the true
    // period.
    const long last = std::lround(edges[next - 1] * countsPerSecond);
    const long before = std::lround(edges[next - 3] * countsPerSecond);
    return grayOf(last - before);
  };
  double sum = 0;
  for (std::size_t row = 0; row < r.rows; ++row) {
    std::array<int, width> passes{};
    for (std::size_t pass = 0; pass < 2; ++pass) {
      const double lineBegin = pictureBegin + static_cast<double>(2 * row + pass) * lineSeconds + shiftSeconds;
      for (std::size_t x = 0; x < width; ++x) {
        passes[x] += grayAt(lineBegin + static_cast<double>(x + 1) * lineSeconds / width);
      }
    }
    for (std::size_t x = 0; x < width; ++x) {
      const int level = picture.pixels[row * width + x];
      // The reference includes the offset and passes through the same gray table, so a shifted
      // tone is not an error in itself.
      const double hertz = 1500.0 + 800.0 * level / 15.0 + r.offsetHz;
      sum += std::abs(passes[x] / 2 - grayOf(std::lround(countsPerSecond / hertz)));
    }
  }
  return sum / static_cast<double>(r.rows * width);
}

}  // namespace

double pictureError(const Reception& r, const Demodulate& demodulate, double shiftSeconds) {
  double pictureBegin = 0;
  const std::vector<float> audio = receptionAudio(r, probeSampleRate, pictureBegin);
  return errorOfEdges(r, demodulate(audio, probeSampleRate), pictureBegin, shiftSeconds);
}

double bestShift(const Demodulate& demodulate) {
  Reception clean;
  clean.rows = 4;
  double pictureBegin = 0;
  const std::vector<double> edges = demodulate(receptionAudio(clean, probeSampleRate, pictureBegin), probeSampleRate);
  double best = 0;
  double bestError = 1e9;
  // Tries 0 to 4 pixels in tenths, a pixel being 0.78125 ms, on edges demodulated just once.
  for (int tenth = 0; tenth <= 40; ++tenth) {
    const double shift = tenth * 0.1 * lineSeconds / width;
    const double error = errorOfEdges(clean, edges, pictureBegin, shift);
    // On a tie the smaller shift stays.
    if (error < bestError) {
      bestError = error;
      best = shift;
    }
  }
  return best;
}

}  // namespace korva::dsp::probe
