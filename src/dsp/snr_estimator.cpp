#include "dsp/snr_estimator.h"

#include <liquid/liquid.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace korva::dsp {
namespace {

constexpr double kToneLowHz = 1400.0;
constexpr double kToneHighHz = 2500.0;
constexpr double kNoiseBands[2][2] = {{300.0, 1100.0}, {2700.0, 3400.0}};
constexpr double kReferenceBandHz = 1800.0;  // the band the SNR is stated over
constexpr std::size_t kToneEvery = 4;
constexpr double kFloorDb = -10.0;
constexpr double kCeilingDb = 60.0;
// Below this mean power in the measuring band (about -70 dBFS) the input counts as silent.
constexpr double kSilentPower = 1e-7;

BandPassDesign measuringBand(double sampleRate) {
  BandPassDesign design;
  design.sampleRate = sampleRate;
  design.lowEdgeHz = 600.0;
  design.highEdgeHz = 3200.0;
  design.transitionHz = 400.0;
  // 40 dB holds the estimate within a tenth of a decibel of a 50 dB filter's, at three
  // quarters of its length.
  design.stopBandDb = 40.0;
  return design;
}

}  // namespace

SnrEstimator::SnrEstimator(double sampleRate, double updateSeconds)
    : sampleRate_(sampleRate), filter_(measuringBand(sampleRate)) {
  // White noise of density d over 0 .. fs/2 leaves d x fs/2 x sum(h^2) after the filter.
  double energy = 0;
  for (const float tap : filter_.taps()) energy += static_cast<double>(tap) * tap;
  noiseBandwidthHz_ = energy * sampleRate_ / 2.0;
  segmentLength_ = 256;
  while (static_cast<double>(segmentLength_) < sampleRate_ * 0.046) segmentLength_ *= 2;
  segmentsPerEstimate_ = std::max<std::size_t>(
      1, static_cast<std::size_t>(std::lround(updateSeconds * sampleRate_ / static_cast<double>(segmentLength_))));
  window_.resize(segmentLength_);
  for (std::size_t i = 0; i < segmentLength_; ++i) {
    window_[i] = static_cast<float>(
        0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(segmentLength_)));
  }
  segment_.resize(segmentLength_);
  windowed_.resize(segmentLength_);
  spectrum_.resize(segmentLength_);
  plan_.reset(fft_create_plan(static_cast<unsigned int>(segmentLength_), windowed_.data(), spectrum_.data(),
                              LIQUID_FFT_FORWARD, 0));
  power_.assign(segmentLength_ / 2 + 1, 0.0);
}

bool SnrEstimator::process(std::span<const float> samples) {
  bool made = false;
  while (!samples.empty()) {
    if (skipLeft_ > 0) {
      const std::size_t skip = std::min(skipLeft_, samples.size());
      skipLeft_ -= skip;
      samples = samples.subspan(skip);
      if (skipLeft_ == 0) {
        filter_.reset();
        settleLeft_ = filter_.length();
      }
      continue;
    }
    const std::size_t take = std::min(samples.size(), segmentLength_ - filled_);
    const std::span<const float> part = samples.first(take);
    samples = samples.subspan(take);
    filtered_.resize(take);
    filter_.process(part, filtered_);
    const std::size_t settling = std::min(settleLeft_, take);  // the filter's start-up
    settleLeft_ -= settling;
    addMoments(std::span<const float>(filtered_).subspan(settling));
    std::ranges::copy(part, segment_.begin() + static_cast<std::ptrdiff_t>(filled_));
    filled_ += take;
    if (filled_ < segmentLength_) break;
    filled_ = 0;
    // The tone needs no more than every fourth segment: the transforms cost more than the rest.
    if (segments_ % kToneEvery == 0) transformSegment();
    if (++segments_ == segmentsPerEstimate_) {
      finishEstimate();
      made = true;
      skipLeft_ = segmentLength_ * segmentsPerEstimate_;
    }
  }
  return made;
}

void SnrEstimator::addMoments(std::span<const float> filtered) {
  for (const float x : filtered) {
    const double square = static_cast<double>(x) * x;
    secondMoment_ += square;
    fourthMoment_ += square * square;
  }
  momentSamples_ += filtered.size();
}

void SnrEstimator::PlanDeleter::operator()(::fftplan_s* plan) const {
  fft_destroy_plan(plan);
}

void SnrEstimator::transformSegment() {
  for (std::size_t i = 0; i < segmentLength_; ++i) windowed_[i] = {segment_[i] * window_[i], 0.0f};
  fft_execute(plan_.get());
  for (std::size_t k = 0; k < power_.size(); ++k) power_[k] += std::norm(spectrum_[k]);
}

void SnrEstimator::finishEstimate() {
  // The tone: the centroid of the fax band's power above the noise floor beside it.
  const double binHz = sampleRate_ / static_cast<double>(segmentLength_);
  const auto bin = [&](double hz) {
    return std::min(power_.size() - 1, static_cast<std::size_t>(std::lround(hz / binHz)));
  };
  double floorSum = 0;
  std::size_t floorBins = 0;
  for (const auto& band : kNoiseBands) {
    const double high = std::min(band[1], sampleRate_ / 2.0 - 200.0);
    for (std::size_t k = bin(band[0]); band[0] < high && k <= bin(high); ++k, ++floorBins) floorSum += power_[k];
  }
  const double floorPerBin = floorBins == 0 ? 0.0 : floorSum / static_cast<double>(floorBins);
  double excess = 0;
  double moment = 0;
  for (std::size_t k = bin(kToneLowHz); k <= bin(kToneHighHz); ++k) {
    const double above = std::max(0.0, power_[k] - floorPerBin);
    excess += above;
    moment += above * static_cast<double>(k) * binHz;
  }

  // The SNR from the moments of the band-passed signal. A tone of constant amplitude (any
  // frequency modulation) has power S and fourth moment 1.5 S^2; Gaussian noise of power N
  // adds to them so that M2 = S + N and M4 = 1.5 S^2 + 6 S N + 3 N^2, whence
  // 3 M2^2 - M4 = 1.5 S^2. This needs no noise band clear of the signal's sidebands.
  const double count = static_cast<double>(momentSamples_);
  const double m2 = count == 0 ? 0.0 : secondMoment_ / count;
  const double m4 = count == 0 ? 0.0 : fourthMoment_ / count;
  if (m2 < kSilentPower) {
    estimate_ = {};
  } else {
    const double signal = std::sqrt(std::max(0.0, (3.0 * m2 * m2 - m4) / 1.5));
    const double noise = std::max(0.0, m2 - signal) * kReferenceBandHz / noiseBandwidthHz_;
    double db = kCeilingDb;
    if (signal <= 0) {
      db = kFloorDb;
    } else if (noise > 0) {
      db = std::clamp(10.0 * std::log10(signal / noise), kFloorDb, kCeilingDb);
    }
    estimate_.snrDb = db;
    estimate_.toneHz = excess > 0 ? std::optional(moment / excess) : std::nullopt;
  }
  std::ranges::fill(power_, 0.0);
  segments_ = 0;
  secondMoment_ = 0;
  fourthMoment_ = 0;
  momentSamples_ = 0;
}

}  // namespace korva::dsp
