// Fading by complex tap gains on the analytic signal; noise and clicks as white noise through
// one band filter.
#include "dsp/hf_channel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace korva::dsp {
namespace {

// The tap gains are drawn this often; the fastest fading (1 Hz spread) changes little between.
constexpr double tapRate = 100.0;
// The Gaussian kernel reaches this many of its standard deviations on either side.
constexpr double kernelReach = 4.0;
// A fading tap rarely rises above this many times its mean amplitude (|g|^2 > 6 x its mean
// has a chance of e^-6).
constexpr double fadingPeak = 2.5;

// Hilbert transformer: the ideal 2 / (pi k) at odd k under a Kaiser window, flat within a
// fraction of a decibel from 200 Hz to half the sample rate less 200 Hz.
std::vector<float> hilbertTaps(double sampleRate) {
  const auto half = static_cast<std::size_t>(std::ceil(sampleRate / 111.0));
  const double beta = 5.65;  // about 60 dB of ripple rejection
  const double norm = std::cyl_bessel_i(0.0, beta);
  std::vector<float> taps(2 * half + 1, 0.0f);
  for (std::size_t i = 0; i < taps.size(); ++i) {
    const auto k = static_cast<double>(i) - static_cast<double>(half);
    if (static_cast<long>(std::fabs(k)) % 2 == 0) continue;
    const double r = k / static_cast<double>(half);
    const double window = std::cyl_bessel_i(0.0, beta * std::sqrt(std::max(0.0, 1.0 - r * r))) / norm;
    taps[i] = static_cast<float>(2.0 / (std::numbers::pi * k) * window);
  }
  return taps;
}

BandPassDesign channelBand(double sampleRate) {
  BandPassDesign design;
  design.sampleRate = sampleRate;
  design.lowEdgeHz = channelBandLowHz;
  design.highEdgeHz = channelBandHighHz;
  design.transitionHz = 200.0;
  design.stopBandDb = 60.0;
  return design;
}

double sumOfSquares(std::span<const float> taps) {
  double sum = 0;
  for (const float t : taps) sum += static_cast<double>(t) * t;
  return sum;
}

}  // namespace

FadingProfile fadingProfile(Fading fading) {
  switch (fading) {
    case Fading::good: return {0.0005, 0.1};
    case Fading::moderate: return {0.001, 0.5};
    case Fading::poor: return {0.002, 1.0};
    case Fading::none: break;
  }
  return {};
}

std::optional<Fading> fadingNamed(std::string_view name) {
  if (name == "good") return Fading::good;
  if (name == "moderate") return Fading::moderate;
  if (name == "poor") return Fading::poor;
  return std::nullopt;
}

HfChannel::HfChannel(const HfChannelOptions& options)
    : options_(options),
      fading_(options.fading != Fading::none),
      hilbert_(fading_ ? hilbertTaps(options.sampleRate) : std::vector<float>{1.0f}),
      // Each part draws from its own generator, so that adding clicks leaves the noise and
      // the fading of a seed as they were.
      tapNoise_(options.seed * 0x9E3779B97F4A7C15ull + 1),
      noisy_(options.snrDb.has_value() || options.clicksPerSecond > 0),
      band_(noisy_ ? designBandPass(channelBand(options.sampleRate)) : std::vector<float>{1.0f}),
      noise_(options.seed),
      clickNoise_(options.seed * 0xD1B54A32D192ED03ull + 2),
      clickClock_(options.seed * 0xD1B54A32D192ED03ull + 3) {
  options_.clicksPerSecond = std::clamp(options_.clicksPerSecond, 0.0, 1000.0);
  const double rate = options_.sampleRate;
  if (fading_) {
    const FadingProfile profile = fadingProfile(options_.fading);
    pathDelay_ = static_cast<std::size_t>(std::lround(profile.delaySeconds * rate));
    hilbertDelay_ = hilbert_.delaySamples();
    // A Doppler spectrum exp(-f^2 / (2 s^2)) comes from white noise through the filter
    // exp(-f^2 / (4 s^2)), whose impulse response is exp(-t^2 / (2 w^2)) with w = 1 / (2 sqrt2 pi s).
    const double sigmaHz = profile.spreadHz / 2.0;
    const double width = 1.0 / (2.0 * std::numbers::sqrt2 * std::numbers::pi * sigmaHz);
    const auto half = static_cast<std::size_t>(std::ceil(kernelReach * width * tapRate));
    kernel_.resize(2 * half + 1);
    double energy = 0;
    for (std::size_t i = 0; i < kernel_.size(); ++i) {
      const double t = (static_cast<double>(i) - static_cast<double>(half)) / tapRate;
      kernel_[i] = std::exp(-t * t / (2.0 * width * width));
      energy += kernel_[i] * kernel_[i];
    }
    // Each path carries half the signal's power: E|g|^2 = 1/2.
    for (double& k : kernel_) k /= std::sqrt(2.0 * energy);
    for (Tap& tap : taps_) {
      // A full ring of noise before the first gain, so that fading is stationary from the start.
      tap.re.resize(kernel_.size());
      tap.im.resize(kernel_.size());
      for (std::size_t i = 0; i < kernel_.size(); ++i) {
        tap.re[i] = tapNoise_.next() / std::numbers::sqrt2;
        tap.im[i] = tapNoise_.next() / std::numbers::sqrt2;
      }
      advanceTap(tap);
      advanceTap(tap);
    }
    tapStep_ = tapRate / rate;
    inputHistory_.assign(hilbertDelay_ + pathDelay_, 0.0f);
    hilbertHistory_.assign(pathDelay_, 0.0f);
  }
  if (noisy_) {
    const double bandGain = sumOfSquares(band_.taps());
    if (options_.snrDb) {
      noiseSigma_ = std::sqrt(options_.signalPower / std::pow(10.0, *options_.snrDb / 10.0) / bandGain);
    }
    clickSigma_ = std::sqrt(options_.signalPower * std::pow(10.0, options_.clickLevelDb / 10.0) / bandGain);
    if (options_.clicksPerSecond > 0) untilClick_ = clickInterval();
  }
}

double HfChannel::peakFactor(const HfChannelOptions& options) {
  // Against a signal of peak 1, whose power is 1/2.
  const double noise = options.snrDb ? 0.5 / std::pow(10.0, *options.snrDb / 10.0) : 0.0;
  const double clicks = options.clicksPerSecond > 0 ? 0.5 * std::pow(10.0, options.clickLevelDb / 10.0) : 0.0;
  return (options.fading == Fading::none ? 1.0 : fadingPeak) + 4.0 * std::sqrt(noise + clicks);
}

void HfChannel::advanceTap(Tap& tap) {
  tap.fromRe = tap.toRe;
  tap.fromIm = tap.toIm;
  tap.re[tap.next] = tapNoise_.next() / std::numbers::sqrt2;
  tap.im[tap.next] = tapNoise_.next() / std::numbers::sqrt2;
  tap.next = (tap.next + 1) % kernel_.size();
  // The ring from its oldest entry on against the kernel, in its two contiguous pieces.
  double re = 0, im = 0;
  const std::size_t size = kernel_.size();
  const std::size_t first = size - tap.next;
  for (std::size_t i = 0; i < first; ++i) {
    re += kernel_[i] * tap.re[tap.next + i];
    im += kernel_[i] * tap.im[tap.next + i];
  }
  for (std::size_t i = first; i < size; ++i) {
    re += kernel_[i] * tap.re[i - first];
    im += kernel_[i] * tap.im[i - first];
  }
  tap.toRe = re;
  tap.toIm = im;
}

double HfChannel::clickInterval() {
  const double uniform = (static_cast<double>(clickClock_() >> 11) + 1.0) * 0x1.0p-53;
  return -std::log(uniform) * options_.sampleRate / options_.clicksPerSecond;
}

void HfChannel::process(std::span<float> samples) {
  if (fading_) fade(samples);
  if (noisy_) addNoise(samples);
}

void HfChannel::fade(std::span<float> samples) {
  const std::size_t count = samples.size();
  const std::size_t early = inputHistory_.size();
  const std::size_t lag = pathDelay_;
  transformed_.resize(count);
  hilbert_.process(samples, transformed_);
  // work_: inputs from hilbertDelay_ + pathDelay_ before the block; the direct path's input
  // belonging to transformed sample i is work_[i + lag], the second path's work_[i].
  work_.assign(inputHistory_.begin(), inputHistory_.end());
  work_.insert(work_.end(), samples.begin(), samples.end());
  std::vector<float>& delayed = hilbertHistory_;
  const std::size_t older = delayed.size();
  delayed.insert(delayed.end(), transformed_.begin(), transformed_.end());

  for (std::size_t i = 0; i < count; ++i) {
    const double f = tapPhase_;
    const Tap& a = taps_[0];
    const Tap& b = taps_[1];
    const double aRe = a.fromRe + f * (a.toRe - a.fromRe), aIm = a.fromIm + f * (a.toIm - a.fromIm);
    const double bRe = b.fromRe + f * (b.toRe - b.fromRe), bIm = b.fromIm + f * (b.toIm - b.fromIm);
    // Re{g (x + j H x)} for each path.
    const double direct = aRe * work_[i + lag] - aIm * transformed_[i];
    const double second = bRe * work_[i] - bIm * delayed[i];
    samples[i] = static_cast<float>(direct + second);
    tapPhase_ += tapStep_;
    if (tapPhase_ >= 1.0) {
      tapPhase_ -= 1.0;
      advanceTap(taps_[0]);
      advanceTap(taps_[1]);
    }
  }
  inputHistory_.assign(work_.end() - static_cast<std::ptrdiff_t>(early), work_.end());
  delayed.erase(delayed.begin(), delayed.end() - static_cast<std::ptrdiff_t>(older));
}

void HfChannel::addNoise(std::span<float> samples) {
  const std::size_t count = samples.size();
  white_.resize(count);
  banded_.resize(count);
  const double rate = options_.sampleRate;
  for (std::size_t i = 0; i < count; ++i) {
    double w = noiseSigma_ > 0 ? noiseSigma_ * noise_.next() : 0.0;
    if (options_.clicksPerSecond > 0) {
      // A click that starts during another one prolongs it.
      untilClick_ -= 1.0;
      if (untilClick_ <= 0) {
        clickRemaining_ = clickSeconds * rate;
        untilClick_ += clickInterval();
      }
      if (clickRemaining_ > 0) {
        w += clickSigma_ * clickNoise_.next();
        clickRemaining_ -= 1.0;
      }
    }
    white_[i] = static_cast<float>(w);
  }
  band_.process(white_, banded_);
  for (std::size_t i = 0; i < count; ++i) samples[i] += banded_[i];
}

}  // namespace korva::dsp
