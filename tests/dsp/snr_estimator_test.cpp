#include "dsp/snr_estimator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>

#include "dsp/fax_modulator.h"
#include "dsp/gaussian_noise.h"

namespace korva::dsp {
namespace {

// A weather-chart-like picture: white ground, black lines and text-sized blocks, a gray band.
GrayPicture chartPicture() {
  GrayPicture picture;
  picture.width = 640;
  picture.height = 40;
  picture.maxLevel = 15;
  picture.pixels.assign(picture.width * picture.height, 15);
  std::uint32_t seed = 7;
  for (std::size_t y = 0; y < picture.height; ++y) {
    for (std::size_t x = 0; x < picture.width; ++x) {
      seed = seed * 1664525u + 1013904223u;
      std::uint8_t& p = picture.pixels[y * picture.width + x];
      if (x % 80 == 0 || y % 30 == 0) p = 0;
      if ((seed >> 24) < 8) p = 0;
      if (x >= 400 && x < 480) p = 7;
    }
  }
  return picture;
}

struct Measured {
  double snrDb;
  double toneHz;
};

// The picture part of a broadcast, without start tone, phasing or stop tone.
std::vector<float> pictureAudio(const GrayPicture& picture, double sampleRate) {
  BroadcastOptions options;
  options.sampleRate = sampleRate;
  options.startToneSeconds = 0;
  options.phasingLines = 0;
  options.stopToneSeconds = 0;
  options.blackTailSeconds = 0;
  return modulateBroadcast(picture, options);
}

// The median of the estimates made over the audio with noise added at a known SNR (the
// modulator's tone has amplitude 0.5).
Measured measure(std::vector<float> audio, double sampleRate, double snrDb) {
  GaussianNoise noise(static_cast<std::uint64_t>(snrDb * 10 + 100));
  noise.addTo(audio, noiseSigmaForSnr(0.125, snrDb, faxBandHighHz - faxBandLowHz, sampleRate));
  SnrEstimator estimator(sampleRate);
  std::vector<double> snrs;
  std::vector<double> tones;
  const std::span<const float> all(audio);
  for (std::size_t at = 0; at < all.size(); at += 1000) {
    if (estimator.process(all.subspan(at, std::min<std::size_t>(1000, all.size() - at)))) {
      snrs.push_back(estimator.estimate().snrDb.value_or(-99));
      tones.push_back(estimator.estimate().toneHz.value_or(0));
    }
  }
  std::ranges::sort(snrs);
  std::ranges::sort(tones);
  return {snrs[snrs.size() / 2], tones[tones.size() / 2]};
}

TEST(SnrEstimator, MeasuresTheSnrOfAGeneratedBroadcastWithinTwoDecibels) {
  const GrayPicture picture = chartPicture();
  for (const double rate : {8000.0, 11025.0, 44100.0}) {
    const std::vector<float> audio = pictureAudio(picture, rate);
    for (const double snr : {0.0, 5.0, 10.0, 15.0, 20.0, 25.0, 30.0}) {
      const Measured m = measure(audio, rate, snr);
      EXPECT_NEAR(m.snrDb, snr, 2.0) << "at " << rate << " Hz";
    }
  }
}

TEST(SnrEstimator, TheToneFollowsTheGrayOfTheSignal) {
  for (const std::uint8_t level : {std::uint8_t{0}, std::uint8_t{8}, std::uint8_t{15}}) {
    GrayPicture flat{640, 60, 15, std::vector<std::uint8_t>(640 * 60, level)};
    const Measured m = measure(pictureAudio(flat, 11025), 11025, 20);
    EXPECT_NEAR(m.toneHz, 1500.0 + 800.0 * level / 15.0, 30.0) << "level " << int{level};
  }
}

TEST(SnrEstimator, SilenceGivesNoEstimateAndNoiseAloneTheFloor) {
  SnrEstimator estimator(11025);
  std::vector<float> quiet(11025, 0.0f);
  ASSERT_TRUE(estimator.process(quiet));
  EXPECT_FALSE(estimator.estimate().snrDb);
  EXPECT_FALSE(estimator.estimate().toneHz);
  GaussianNoise noise(3);
  noise.addTo(quiet, 0.1);
  ASSERT_TRUE(estimator.process(quiet));
  ASSERT_TRUE(estimator.estimate().snrDb);
  EXPECT_LT(*estimator.estimate().snrDb, -5.0);
}

}  // namespace
}  // namespace korva::dsp
