// The signal estimate a user tunes by: the fax signal's SNR and mean tone, measured from the
// audio. The SNR comes from the second and fourth moments of the signal band-passed to
// 600 .. 3200 Hz (the fax tones and their sidebands): a frequency-modulated tone has a
// constant envelope, noise does not, so the two powers part without a noise band clear of
// the signal. It is stated as the generator states it, against the noise in 1000 .. 2800 Hz.
// The tone is the centroid of the power in 1400 .. 2500 Hz above the floor beside that band
// (300 .. 1100 and 2700 .. 3400 Hz), from Hann-windowed FFTs of every fourth 46 ms segment.
#pragma once
#include <complex>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "dsp/band_pass_filter.h"

struct fftplan_s;  // liquid-dsp's FFT plan

namespace korva::dsp {

struct SignalEstimate {
  std::optional<double> snrDb;   // -10 .. 60; nothing while the input is silent
  std::optional<double> toneHz;  // power-weighted mean frequency of the signal in the fax band
};

class SnrEstimator {
 public:
  // An estimate over `updateSeconds` of audio, then as much audio left out (the estimate
  // costs about as much as the demodulator where it runs): one every 2 x updateSeconds.
  explicit SnrEstimator(double sampleRate, double updateSeconds = 0.5);

  // Feeds samples; true when a new estimate was made from them.
  bool process(std::span<const float> samples);
  const SignalEstimate& estimate() const { return estimate_; }

 private:
  void addMoments(std::span<const float> filtered);
  void transformSegment();
  void finishEstimate();

  double sampleRate_;
  BandPassFilter filter_;  // the band the SNR is measured in
  double noiseBandwidthHz_ = 0;
  std::vector<float> filtered_;
  double secondMoment_ = 0;
  double fourthMoment_ = 0;
  std::size_t momentSamples_ = 0;
  std::size_t segmentLength_;  // a power of two, about 46 ms
  std::size_t segmentsPerEstimate_;
  std::vector<float> window_;
  std::vector<float> segment_;
  std::size_t filled_ = 0;
  std::size_t skipLeft_ = 0;
  std::size_t settleLeft_ = 0;
  // The segment's transform: liquid-dsp's plan from windowed_ into spectrum_.
  struct PlanDeleter {
    void operator()(::fftplan_s* plan) const;
  };
  std::vector<std::complex<float>> windowed_;
  std::vector<std::complex<float>> spectrum_;
  std::unique_ptr<::fftplan_s, PlanDeleter> plan_;
  std::vector<double> power_;  // summed over the segments of this estimate
  std::size_t segments_ = 0;
  SignalEstimate estimate_;
};

}  // namespace korva::dsp
