#include "dsp/hf_channel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "signal_probe.h"

namespace korva::dsp {
namespace {

constexpr double channelRate = 8000.0;

std::vector<float> throughChannel(const HfChannelOptions& options, std::vector<float> samples) {
  HfChannel(options).process(samples);
  return samples;
}

double meanPower(std::span<const float> samples) {
  double sum = 0;
  for (const float s : samples) sum += static_cast<double>(s) * s;
  return sum / static_cast<double>(samples.size());
}

// The tone's power in windows of `window` samples.
std::vector<double> windowPowers(std::span<const float> samples, std::size_t window) {
  std::vector<double> powers;
  for (std::size_t at = 0; at + window <= samples.size(); at += window) powers.push_back(meanPower(samples.subspan(at, window)));
  return powers;
}

// Rayleigh fading keeps the mean power (two paths of half the power each) and fades below a
// tenth of it for about a tenth of the time (1 - e^-0.1); on the poor channel the two paths,
// 2 ms apart, fade two tones 250 Hz apart independently, where one path would fade them alike.
TEST(HfChannel, FadingIsRayleighWithTwoIndependentPaths) {
  HfChannelOptions options;
  options.sampleRate = channelRate;
  options.signalPower = 0.5;
  options.fading = Fading::poor;
  const double seconds = 60.0;
  const auto low = throughChannel(options, probe::synthesize(channelRate, seconds, 1.0f, [](double) { return 1900.0; }));
  const auto high = throughChannel(options, probe::synthesize(channelRate, seconds, 1.0f, [](double) { return 2150.0; }));
  EXPECT_NEAR(meanPower(low), 0.5, 0.1);
  const std::vector<double> lowPowers = windowPowers(low, 80);
  const std::vector<double> highPowers = windowPowers(high, 80);
  const double mean = meanPower(low);
  const auto deep = std::count_if(lowPowers.begin(), lowPowers.end(), [&](double p) { return p < 0.1 * mean; });
  const double fraction = static_cast<double>(deep) / static_cast<double>(lowPowers.size());
  EXPECT_GT(fraction, 0.05);
  EXPECT_LT(fraction, 0.15);

  // Correlation of the two tones' power over time.
  double ml = 0, mh = 0;
  for (std::size_t i = 0; i < lowPowers.size(); ++i) {
    ml += lowPowers[i];
    mh += highPowers[i];
  }
  ml /= static_cast<double>(lowPowers.size());
  mh /= static_cast<double>(highPowers.size());
  double cross = 0, vl = 0, vh = 0;
  for (std::size_t i = 0; i < lowPowers.size(); ++i) {
    cross += (lowPowers[i] - ml) * (highPowers[i] - mh);
    vl += (lowPowers[i] - ml) * (lowPowers[i] - ml);
    vh += (highPowers[i] - mh) * (highPowers[i] - mh);
  }
  EXPECT_LT(std::fabs(cross / std::sqrt(vl * vh)), 0.3);
}

// Noise power in the band is the signal power over the SNR; clicks come at the asked rate,
// each about a millisecond at the asked level.
TEST(HfChannel, NoiseAndClicksHaveTheirPowerAndRate) {
  HfChannelOptions options;
  options.sampleRate = channelRate;
  options.signalPower = 0.125;
  options.snrDb = 10.0;
  const std::vector<float> silence(static_cast<std::size_t>(channelRate * 10.0), 0.0f);
  EXPECT_NEAR(meanPower(throughChannel(options, silence)) / 0.0125, 1.0, 0.03);

  options.snrDb.reset();
  options.clicksPerSecond = 20;
  options.clickLevelDb = 20;
  const std::vector<float> clicks = throughChannel(options, silence);
  const std::vector<double> powers = windowPowers(clicks, 8);  // 1 ms windows
  int bursts = 0;
  double burstPower = 0;
  int burstWindows = 0;
  for (std::size_t i = 0; i < powers.size(); ++i) {
    const bool loud = powers[i] > 0.125;  // a tenth of a click's power
    if (loud && (i == 0 || powers[i - 1] <= 0.125)) ++bursts;
    if (loud) {
      burstPower += powers[i];
      ++burstWindows;
    }
  }
  // 200 expected; a Poisson count stays within 3.5 standard deviations.
  EXPECT_GT(bursts, 150);
  EXPECT_LT(bursts, 250);
  // The total energy is that of `bursts` clicks of 1 ms at 12.5 (20 dB over 0.125).
  EXPECT_NEAR(burstPower * 8 / (bursts * 8.0) / 12.5, 1.0, 0.3);
  EXPECT_LT(burstWindows, 3 * bursts);
}

// A seed gives one recording whatever the block sizes; another seed another recording.
TEST(HfChannel, IsDeterministicForASeedInAnyBlocks) {
  HfChannelOptions options;
  options.sampleRate = channelRate;
  options.fading = Fading::moderate;
  options.snrDb = 5.0;
  options.clicksPerSecond = 30;
  options.seed = 3;
  const auto tone = probe::synthesize(channelRate, 2.0, 0.5f, [](double) { return 1700.0; });
  const std::vector<float> whole = throughChannel(options, tone);

  HfChannel channel(options);
  std::vector<float> pieces = tone;
  std::mt19937 random(2);
  std::span<float> rest(pieces);
  while (!rest.empty()) {
    const std::size_t size = std::min<std::size_t>(rest.size(), random() % 3000);
    channel.process(rest.first(size));
    rest = rest.subspan(size);
  }
  EXPECT_EQ(pieces, whole);
  options.seed = 4;
  EXPECT_NE(throughChannel(options, tone), whole);
}

}  // namespace
}  // namespace korva::dsp
