// The demodulator's picture error under noise, fading, static and interference: a chart sent
// through the channel simulator and sampled as the receiver samples it.
#include <gtest/gtest.h>

#include <ostream>

#include "dsp/band_pass_filter.h"
#include "dsp/tone_demodulator.h"
#include "picture_error.h"

namespace korva::dsp {
namespace {

std::vector<double> demodulateForPicture(std::span<const float> samples, double sampleRate) {
  ToneDemodulatorOptions options;
  options.sampleRate = sampleRate;
  ToneDemodulator demodulator(options);
  std::vector<double> edges;
  demodulator.process(samples, edges);
  // As the serial source places them: at the tone's own instants.
  for (double& t : edges) t -= demodulator.delaySeconds();
  return edges;
}

struct PictureCase {
  probe::Reception reception;
  double bound;  // mean gray-level error, 0 .. 15
};

// NOLINTNEXTLINE(readability-identifier-naming): the name GoogleTest looks for
void PrintTo(const PictureCase& c, std::ostream* out) {
  *out << c.reception.name;
}

class DemodulatorPicture : public testing::TestWithParam<PictureCase> {};

// Noise in 300 .. 3300 Hz at the SNR of the mean unfaded signal power; fading at 10 dB on the
// standard good, moderate and poor two-path channels; 30 clicks a second 20 dB above a 20 dB
// signal; a steady carrier 10 dB down at the band's centre; tuning 20 Hz off either way; the
// level swinging 10 dB. The receiver that counted crossings past a level-following threshold
// scored 0.02, 0.18, 0.68, 2.7 on noise, 1.26, 1.05, 1.26 on fading and 0.68 on clicks here;
// the one that took each step's turn alone, 0.04, 0.15, 0.35, 1.49, then 0.78, 0.73, 0.98,
// 0.43.
// The seeds are fixed, so each figure is exact; the bounds hold for other seeds too (a few
// hundredths either way, more for the slow fading of the good channel).
TEST_P(DemodulatorPicture, MeanGrayErrorStaysWithinItsBound) {
  const PictureCase c = GetParam();
  static const double shift = probe::bestShift(demodulateForPicture);
  const double error = probe::pictureError(c.reception, demodulateForPicture, shift);
  RecordProperty("meanGrayError", std::to_string(error));
  EXPECT_LE(error, c.bound) << c.reception.name;
}

probe::Reception reception(const char* name, std::size_t rows, std::optional<double> snrDb = std::nullopt,
                           Fading fading = Fading::none) {
  probe::Reception r;
  r.name = name;
  r.rows = rows;
  r.snrDb = snrDb;
  r.fading = fading;
  return r;
}

std::vector<PictureCase> pictureCases() {
  probe::Reception clicks = reception("clicks_20dB", 16, 20.0);
  clicks.clicksPerSecond = 30;
  probe::Reception carrier = reception("carrier_10dB_down", 8);
  carrier.carrierDb = -10;
  probe::Reception above = reception("offset_plus_20Hz", 8);
  above.offsetHz = 20;
  probe::Reception below = reception("offset_minus_20Hz", 8);
  below.offsetHz = -20;
  probe::Reception swing = reception("level_swing_10dB", 8);
  swing.swingDb = 10;
  return {
      {reception("clean", 8), 0.05},
      {reception("noise_10dB", 16, 10.0), 0.2},
      {reception("noise_5dB", 16, 5.0), 0.38},
      {reception("noise_0dB", 16, 0.0), 1.0},
      {reception("good_10dB", 60, 10.0, Fading::good), 0.9},
      {reception("moderate_10dB", 60, 10.0, Fading::moderate), 0.85},
      {reception("poor_10dB", 60, 10.0, Fading::poor), 1.0},
      {clicks, 0.5},
      {carrier, 0.3},
      {above, 0.08},
      {below, 0.08},
      {swing, 0.05},
  };
}

// The design at its best, for comparison: a sharp band-pass of 1000 .. 2800 Hz and every zero
// crossing, straight-line interpolated, without any threshold.
std::vector<double> idealZeroCrossings(std::span<const float> samples, double sampleRate) {
  BandPassDesign design;
  design.sampleRate = sampleRate;
  design.transitionHz = 200.0;
  design.stopBandDb = 60.0;
  BandPassFilter filter(design);
  std::vector<float> filtered(samples.size());
  filter.process(samples, filtered);
  std::vector<double> edges;
  const auto delay = static_cast<double>(filter.delaySamples());
  for (std::size_t n = 1; n < filtered.size(); ++n) {
    const float a = filtered[n - 1], b = filtered[n];
    if ((a < 0.0f) != (b < 0.0f)) edges.push_back((static_cast<double>(n - 1) + a / (a - b) - delay) / sampleRate);
  }
  return edges;
}

// In noise and static the demodulator does at least as well as that ideal receiver, give or
// take a tenth of a level.
TEST(DemodulatorVersusIdeal, DoesAsWellAsTheIdealZeroCrossingReceiver) {
  const double shift = probe::bestShift(demodulateForPicture);
  const double idealShift = probe::bestShift(idealZeroCrossings);
  probe::Reception clicks = reception("clicks_20dB", 16, 20.0);
  clicks.clicksPerSecond = 30;
  for (const probe::Reception& r : {reception("noise_5dB", 16, 5.0), reception("noise_0dB", 16, 0.0), clicks}) {
    const double error = probe::pictureError(r, demodulateForPicture, shift);
    const double ideal = probe::pictureError(r, idealZeroCrossings, idealShift);
    EXPECT_LE(error, ideal + 0.1) << r.name << ": ideal " << ideal;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, DemodulatorPicture, testing::ValuesIn(pictureCases()),
                         [](const auto& testCase) { return testCase.param.reception.name; });

}  // namespace
}  // namespace korva::dsp
