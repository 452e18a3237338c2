// A short-wave channel for test recordings: two-path fading with Rayleigh taps and a Gaussian
// Doppler spectrum (the standard good, moderate and poor conditions), noise limited to the
// 300 .. 3300 Hz audio band, and impulsive clicks of static.
#pragma once
#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <string_view>
#include <vector>

#include "dsp/band_pass_filter.h"
#include "dsp/gaussian_noise.h"

namespace korva::dsp {

enum class Fading : std::uint8_t { none, good, moderate, poor };

struct FadingProfile {
  double delaySeconds = 0;  // between the two paths
  double spreadHz = 0;      // Doppler spread, twice the standard deviation of the spectrum
};

// good 0.5 ms / 0.1 Hz, moderate 1 ms / 0.5 Hz, poor 2 ms / 1 Hz; none has no second path.
FadingProfile fadingProfile(Fading fading);
// "good", "moderate" or "poor"; nothing for any other name.
std::optional<Fading> fadingNamed(std::string_view name);

// The band in which the channel's noise and clicks lie and its SNR is stated.
inline constexpr double channelBandLowHz = 300.0;
inline constexpr double channelBandHighHz = 3300.0;
// Length of one click.
inline constexpr double clickSeconds = 0.001;

struct HfChannelOptions {
  double sampleRate = 11025.0;  // Hz, 8000 .. 192000
  // Mean power of the signal before fading; the SNR and the click level are stated against it
  // (a steady tone of peak A has A * A / 2).
  double signalPower = 0.125;
  Fading fading = Fading::none;
  // Noise power in the band = signalPower / 10^(snrDb / 10); no noise without it.
  std::optional<double> snrDb;
  double clicksPerSecond = 0;  // mean rate of clicks at random instants (Poisson), 0 .. 1000
  double clickLevelDb = 20;    // power of a click in the band over signalPower
  std::uint64_t seed = 1;      // the same seed gives the same fading, noise and clicks
};

// Streaming: the samples pass through in place, blocks of any size. With fading the output is
// delayed by delaySamples() (the analytic signal's filter); without it there is no delay.
class HfChannel {
 public:
  explicit HfChannel(const HfChannelOptions& options);

  void process(std::span<float> samples);
  std::size_t delaySamples() const { return fading_ ? hilbertDelay_ : 0; }

  // The peak of the output for a signal of peak 1 that is rarely exceeded (fading peaks, four
  // standard deviations of noise and clicks): what a recording needs as headroom.
  static double peakFactor(const HfChannelOptions& options);

 private:
  // One path's complex tap gain: white complex noise through a Gaussian filter at tapRate,
  // linearly interpolated to the sample rate.
  struct Tap {
    std::vector<double> re, im;  // ring of white noise, one kernel long
    std::size_t next = 0;
    double fromRe = 0, fromIm = 0, toRe = 0, toIm = 0;
  };

  void advanceTap(Tap& tap);
  void fade(std::span<float> samples);
  void addNoise(std::span<float> samples);
  // Samples to the next click: exponentially distributed, as the gaps of a Poisson process.
  double clickInterval();

  HfChannelOptions options_;
  bool fading_ = false;
  std::size_t pathDelay_ = 0;  // second path, in samples
  std::size_t hilbertDelay_ = 0;
  BandPassFilter hilbert_;
  std::vector<double> kernel_;  // Gaussian Doppler filter
  Tap taps_[2];
  double tapStep_ = 0;  // tap intervals per sample
  double tapPhase_ = 0;
  GaussianNoise tapNoise_;
  std::vector<float> inputHistory_;   // hilbertDelay_ + pathDelay_ inputs before the block
  std::vector<float> hilbertHistory_;  // pathDelay_ transformed samples before the block
  std::vector<float> work_, transformed_;

  bool noisy_ = false;
  BandPassFilter band_;
  double noiseSigma_ = 0;  // of the white noise before the band filter
  double clickSigma_ = 0;
  GaussianNoise noise_;
  GaussianNoise clickNoise_;
  std::mt19937_64 clickClock_;
  double untilClick_ = 0;      // samples until the next click starts
  double clickRemaining_ = 0;  // samples left of the current click
  std::vector<float> white_, banded_;
};

}  // namespace korva::dsp
