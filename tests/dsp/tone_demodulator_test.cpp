#include "dsp/tone_demodulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <ostream>
#include <random>

#include "dsp/gaussian_noise.h"
#include "signal_probe.h"

namespace korva::dsp {
namespace {

constexpr float toneAmplitude = 0.5f;
constexpr double tonePower = toneAmplitude * toneAmplitude / 2.0;

std::vector<double> demodulate(std::span<const float> samples, double sampleRate) {
  ToneDemodulatorOptions options;
  options.sampleRate = sampleRate;
  ToneDemodulator demodulator(options);
  std::vector<double> edges;
  demodulator.process(samples, edges);
  return edges;
}

std::vector<float> steadyTone(double frequency, double sampleRate, double seconds, double snrDb) {
  auto samples = probe::synthesize(sampleRate, seconds, toneAmplitude, [=](double) { return frequency; });
  if (std::isfinite(snrDb)) {
    GaussianNoise noise(static_cast<std::uint64_t>(frequency * sampleRate));
    noise.addTo(samples, noiseSigmaForSnr(tonePower, snrDb, faxBandHighHz - faxBandLowHz, sampleRate));
  }
  return samples;
}

// Full tone periods: the sum of each two neighbouring edge intervals, what the receiver's
// interrupt handler keeps.
std::vector<double> fullPeriods(const std::vector<double>& edges, double after) {
  std::vector<double> periods;
  for (std::size_t i = 2; i < edges.size(); ++i) {
    if (edges[i - 2] >= after) {
      periods.push_back(edges[i] - edges[i - 2]);
    }
  }
  return periods;
}

double median(std::vector<double> values) {
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
  return values[values.size() / 2];
}

double standardDeviation(const std::vector<double>& values) {
  double mean = 0;
  for (double v : values) mean += v;
  mean /= static_cast<double>(values.size());
  double sum = 0;
  for (double v : values) sum += (v - mean) * (v - mean);
  return std::sqrt(sum / static_cast<double>(values.size()));
}

struct ToneCase {
  double frequency;
  double sampleRate;
  double snrDb;  // infinity: clean
};

// NOLINTNEXTLINE(readability-identifier-naming): the name GoogleTest looks for
void PrintTo(const ToneCase& c, std::ostream* out) {
  *out << c.frequency << " Hz at " << c.sampleRate << " Hz, SNR " << c.snrDb << " dB";
}

class SteadyTone : public testing::TestWithParam<ToneCase> {};

// Two edges per cycle, evenly spaced. Clean: the mean spacing is exact to 1e-4 and the
// period jitter stays under a tenth of a sample, which edges rounded to the sample grid
// (about 0.4 sample) would break. At 10 dB SNR noise jitters single edges, but the median
// period is right and at most a few edges in a thousand are lost or gained.
TEST_P(SteadyTone, GivesTwoEvenlySpacedEdgesPerCycle) {
  const ToneCase c = GetParam();
  const double seconds = 1.0;
  const double settle = 0.05;
  const std::vector<double> edges = demodulate(steadyTone(c.frequency, c.sampleRate, seconds, c.snrDb), c.sampleRate);
  const auto first = std::lower_bound(edges.begin(), edges.end(), settle);
  ASSERT_GT(edges.end() - first, 100);
  const double halfPeriod = 0.5 / c.frequency;
  const double expectedEdges = (seconds - settle) / halfPeriod;
  const auto counted = static_cast<double>(edges.end() - first);
  const std::vector<double> periods = fullPeriods(edges, settle);

  if (std::isinf(c.snrDb)) {
    const double meanSpacing = (edges.back() - *first) / (counted - 1.0);
    EXPECT_NEAR(meanSpacing / halfPeriod, 1.0, 1e-4);
    EXPECT_LT(standardDeviation(periods), 0.1 / c.sampleRate);
  } else {
    EXPECT_NEAR(median(periods) * c.frequency, 1.0, 0.005);
    EXPECT_NEAR(counted / expectedEdges, 1.0, 0.005);
  }
}

std::vector<ToneCase> toneCases() {
  std::vector<ToneCase> cases;
  for (double frequency : {1500.0, 1900.0, 2000.0, 2300.0}) {
    for (double rate : {8000.0, 11025.0, 44100.0, 48000.0}) {
      for (double snr : {std::numeric_limits<double>::infinity(), 10.0}) {
        cases.push_back({frequency, rate, snr});
      }
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, SteadyTone, testing::ValuesIn(toneCases()), [](const auto& testCase) {
  const ToneCase& c = testCase.param;
  return std::to_string(static_cast<int>(c.frequency)) + "Hz_" + std::to_string(static_cast<int>(c.sampleRate)) +
         (std::isinf(c.snrDb) ? "_clean" : "_10dB");
});

// The filter's delay is the same at every frequency and is what delaySeconds() says: each
// edge lies at the tone's own zero crossing plus that delay.
TEST(ToneDemodulator, EdgesLagTheToneByTheStatedDelayAtEveryFrequency) {
  const double rate = 11025.0;
  ToneDemodulatorOptions options;
  options.sampleRate = rate;
  for (double frequency : {1500.0, 1900.0, 2300.0}) {
    ToneDemodulator demodulator(options);
    const auto samples = probe::synthesize(rate, 0.2, toneAmplitude, [=](double) { return frequency; });
    std::vector<double> edges;
    demodulator.process(samples, edges);
    ASSERT_GT(edges.size(), 100u);
    // The tone sin(2 pi f t) crosses zero at multiples of half its period.
    for (std::size_t i = edges.size() / 2; i < edges.size(); ++i) {
      const double t = edges[i] - demodulator.delaySeconds();
      const double halfCycles = t * 2.0 * frequency;
      EXPECT_NEAR(halfCycles, std::round(halfCycles), 2e-6 * 2.0 * frequency) << frequency << " Hz, edge " << i;
    }
  }
}

TEST(ToneDemodulator, SilenceAndNoiseBelowTheSquelchGiveNoEdges) {
  const double rate = 11025.0;
  ToneDemodulatorOptions options;
  options.sampleRate = rate;
  ToneDemodulator demodulator(options);
  std::vector<float> samples(static_cast<std::size_t>(rate * 10.0), 0.0f);
  std::vector<double> edges;
  demodulator.process(samples, edges);
  EXPECT_TRUE(edges.empty());

  // Noise whose amplitude within the band (sqrt 2 times its RMS there) is half the squelch
  // level: its hiss is heard, but it must not toggle the line.
  const double bandRms = options.squelchLevel / 2.0 / std::numbers::sqrt2;
  const double sigma = bandRms * std::sqrt(rate / 2.0 / (faxBandHighHz - faxBandLowHz));
  GaussianNoise noise(99);
  noise.addTo(samples, sigma);
  demodulator.process(samples, edges);
  EXPECT_TRUE(edges.empty()) << edges.size() << " edges";

  // The same noise ten times stronger is above the squelch and does toggle it.
  std::vector<float> loud(samples.size(), 0.0f);
  noise.addTo(loud, 20.0 * sigma);
  demodulator.process(loud, edges);
  EXPECT_GT(edges.size(), 1000u);
}

// A black/white alternation is a frequency switch, not a low tone: the filter must pass it
// and the periods must follow it. Each full period is classed black or white at the midpoint
// frequency (as the receiver does), and the classes must change at twice the alternation
// rate and agree with the alternation, shifted by the filter's delay, most of the time. At
// 5 dB, where the demodulator averages a picture's tone over several steps, the alternation
// must still be followed (about 0.8 to 0.9 of the periods agree; averaged as a picture is,
// only 0.4 to 0.6 of a 450 or 675 Hz alternation would).
struct AlternationCase {
  double alternationHz;
  double sampleRate;
  double snrDb = std::numeric_limits<double>::infinity();
};

// NOLINTNEXTLINE(readability-identifier-naming): the name GoogleTest looks for
void PrintTo(const AlternationCase& c, std::ostream* out) {
  *out << c.alternationHz << " Hz alternation at " << c.sampleRate << " Hz, SNR " << c.snrDb << " dB";
}

class Alternation : public testing::TestWithParam<AlternationCase> {};

TEST_P(Alternation, PeriodsFollowTheBlackWhiteSwitching) {
  const AlternationCase c = GetParam();
  const double seconds = 2.0;
  const double settle = 0.1;
  const double blackHz = 1500.0, whiteHz = 2300.0;
  const auto isWhite = [&](double t) { return std::fmod(t * c.alternationHz, 1.0) < 0.5; };
  auto samples =
      probe::synthesize(c.sampleRate, seconds, toneAmplitude, [&](double t) { return isWhite(t) ? whiteHz : blackHz; });
  if (std::isfinite(c.snrDb)) {
    GaussianNoise noise(static_cast<std::uint64_t>(c.alternationHz));
    noise.addTo(samples, noiseSigmaForSnr(tonePower, c.snrDb, faxBandHighHz - faxBandLowHz, c.sampleRate));
  }
  ToneDemodulatorOptions options;
  options.sampleRate = c.sampleRate;
  ToneDemodulator demodulator(options);
  std::vector<double> edges;
  demodulator.process(samples, edges);

  const double midPeriod = 1.0 / ((blackHz + whiteHz) / 2.0);
  int changes = 0;
  int agreeing = 0;
  int total = 0;
  bool previous = false;
  for (std::size_t i = 2; i < edges.size(); ++i) {
    if (edges[i - 2] < settle) continue;
    const bool white = edges[i] - edges[i - 2] < midPeriod;
    if (total > 0 && white != previous) ++changes;
    previous = white;
    ++total;
    // The period ending at edge i spans the cycle before it; compare at its middle.
    const double middle = (edges[i] + edges[i - 2]) / 2.0 - demodulator.delaySeconds();
    if (white == isWhite(middle)) ++agreeing;
  }
  const double expectedChanges = 2.0 * c.alternationHz * (seconds - settle);
  if (std::isinf(c.snrDb)) {
    EXPECT_NEAR(changes / expectedChanges, 1.0, 0.03);
    EXPECT_GT(static_cast<double>(agreeing) / total, 0.85);
  } else {
    EXPECT_GT(static_cast<double>(agreeing) / total, 0.75);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, Alternation,
                         testing::Values(AlternationCase{450.0, 8000.0}, AlternationCase{450.0, 11025.0},
                                         AlternationCase{450.0, 48000.0}, AlternationCase{300.0, 11025.0},
                                         AlternationCase{675.0, 11025.0}, AlternationCase{300.0, 11025.0, 5.0},
                                         AlternationCase{450.0, 11025.0, 5.0}, AlternationCase{675.0, 11025.0, 5.0}),
                         [](const auto& testCase) {
                           return std::to_string(static_cast<int>(testCase.param.alternationHz)) + "Hz_at_" +
                                  std::to_string(static_cast<int>(testCase.param.sampleRate)) +
                                  (std::isinf(testCase.param.snrDb) ? "" : "_5dB");
                         });

// Streaming: blocks of any size give exactly the edges of one long call, and reset() starts
// the clock and the filter over.
TEST(ToneDemodulator, BlockSizeAndResetDoNotChangeTheEdges) {
  const double rate = 11025.0;
  const auto samples = steadyTone(1900.0, rate, 0.5, 20.0);
  ToneDemodulatorOptions options;
  options.sampleRate = rate;
  ToneDemodulator demodulator(options);
  std::vector<double> whole;
  demodulator.process(samples, whole);

  demodulator.reset();
  std::vector<double> pieces;
  std::mt19937 random(5);
  std::span<const float> rest(samples);
  while (!rest.empty()) {
    // Sizes from 0 up to beyond the internal block, so every boundary case comes up.
    const std::size_t size = std::min<std::size_t>(rest.size(), random() % 5000);
    demodulator.process(rest.first(size), pieces);
    rest = rest.subspan(size);
  }
  EXPECT_EQ(pieces, whole);
  EXPECT_EQ(demodulator.samplesProcessed(), samples.size());
}

// Out-of-range options are pulled into range rather than giving a filter that rings or a
// detector that never fires.
TEST(ToneDemodulator, StillWorksWithOptionsOutOfRange) {
  ToneDemodulatorOptions wild;
  wild.sampleRate = 1000.0;  // taken as 8000
  wild.squelchLevel = -1.0f;
  ToneDemodulator demodulator(wild);
  EXPECT_EQ(demodulator.options().sampleRate, 8000.0);
  EXPECT_EQ(demodulator.options().squelchLevel, 0.0f);
  std::vector<double> edges;
  demodulator.process(steadyTone(2000.0, 8000.0, 0.5, std::numeric_limits<double>::infinity()), edges);
  ASSERT_GT(edges.size(), 1000u);
  EXPECT_NEAR(median(fullPeriods(edges, 0.05)) * 2000.0, 1.0, 1e-3);
}

}  // namespace
}  // namespace korva::dsp
