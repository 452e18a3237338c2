// The demodulator's picture error under noise, fading, static and interference: a chart sent
// through the channel simulator and sampled as the receiver samples it.
#include <gtest/gtest.h>

#include <ostream>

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
// standard good, moderate and poor two-path channels; 20 clicks a second 20 dB above a 20 dB
// signal; a steady carrier 10 dB down at the band's centre; tuning 20 Hz off either way; the
// level swinging 10 dB. The receiver that counted crossings past a level-following threshold
// scored 0.02, 0.18, 0.68, 2.7 on noise, 1.26, 1.05, 1.26 on fading and 0.48 on clicks here.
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
  clicks.clicksPerSecond = 20;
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
      {reception("noise_0dB", 16, 0.0), 1.8},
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

INSTANTIATE_TEST_SUITE_P(Table, DemodulatorPicture, testing::ValuesIn(pictureCases()),
                         [](const auto& testCase) { return testCase.param.reception.name; });

}  // namespace
}  // namespace korva::dsp
