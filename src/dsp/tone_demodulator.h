// The tone demodulator in software: audio in, the instants of the fax tone's zero crossings
// out, as the external demodulator would toggle a modem-status line of the serial port.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace korva::dsp {

struct ToneDemodulatorOptions {
  // Hz, 8000 .. 192000.
  double sampleRate = 11025.0;
  // Squelch: no edges while the amplitude (the tone's peak; sqrt 2 times the RMS of noise)
  // within the band, averaged over 5 ms, is at or below this level (full scale 1.0), 0 .. 1.
  // The default, -46 dBFS, keeps the hiss of a quiet input out.
  float squelchLevel = 0.005f;
};

// The same options with every field pulled into its valid range.
ToneDemodulatorOptions clampOptions(const ToneDemodulatorOptions& options);

// Streaming: feed blocks of any size, collect edge instants in seconds from the first sample
// (sample n is at n / sampleRate).
//
// How: a complex band filter (1900 Hz +- 1000 Hz with a sharp edge, computed for every
// fourth or so sample only) gives the tone's analytic signal at about 2800 Hz. The tone's
// frequency is the mean turn of that signal from step to step, over one step where the signal
// is clean and over up to seven where the noise's share of the band's power (told from how
// the power varies: the tone's own amplitude is steady) is large. The edges' phase advances at
// that frequency, pulled gently onto the tone's own phase, and an edge is every instant at
// which it passes a zero crossing (pi / 2 modulo pi), placed between the steps by the step's
// frequency: no threshold that noise, fades or clicks could hold off. Steps whose amplitude
// shows no tone, in a click far above the running level or a fade far below it, are left out
// of the mean, and where none is left the last good frequency stands in, so the periods
// neither jump nor stop.
//
// Latency: the band filter is linear-phase and the mean is centred on a fixed step, so every
// edge time is the true crossing instant plus delaySeconds(), the same at every frequency. An
// edge is appended by the time the input has reached latencySeconds() past its (delayed)
// instant.
class ToneDemodulator {
 public:
  explicit ToneDemodulator(const ToneDemodulatorOptions& options = {});

  // Back to the state after construction; times start again from 0.
  void reset();

  // Appends the instants (seconds, increasing) of the edges the samples complete.
  void process(std::span<const float> samples, std::vector<double>& edgesOut);

  const ToneDemodulatorOptions& options() const { return options_; }
  double delaySeconds() const;
  double latencySeconds() const { return static_cast<double>(decimation_) / options_.sampleRate; }
  std::size_t filterLength() const { return length_; }
  std::uint64_t samplesProcessed() const { return samplesProcessed_; }

 private:
  // One step on the filter's output at input `index`.
  void step(float re, float im, std::uint64_t index, std::vector<double>& edgesOut);

  ToneDemodulatorOptions options_;
  std::size_t decimation_ = 1;  // input samples per step
  std::size_t length_ = 1;      // filter taps
  std::size_t padded_ = 8;      // taps rounded up to whole lanes
  // Taps reversed and zero-padded, real and imaginary parts.
  std::vector<float> tapsRe_, tapsIm_;
  // The last length_ - 1 inputs, then the block being filtered, then room for the padding.
  std::vector<float> window_;

  // Constants of the phase tracking.
  double carrierStep_ = 0;  // radians of the band's centre per step
  double secondsPerSample_ = 0;
  float squelchSquared_ = 0;
  float powerSmoothing_ = 0;  // weight of each step in the squelch's running power
  float levelSmoothing_ = 0;  // weight of each step in the running level
  int longestClick_ = 0;      // steps above the click level before they count as signal
  float noiseSmoothing_ = 0;  // weight of each step in the noise estimate's means
  float crossingSmoothing_ = 0;  // weight of each step in the crossing rate
  float carrierCos_ = 1, carrierSin_ = 0;  // of carrierStep_

  // State, carried between blocks.
  std::uint64_t samplesProcessed_ = 0;
  std::size_t untilStep_ = 0;  // inputs still to come before the next step
  double phase_ = 0;     // the edges' phase at the last step, radians in [0, 2 pi)
  double pending_ = 0;   // the next crossing ahead of it
  float previousRe_ = 0, previousIm_ = 0;  // the filter's output at the last step
  bool previousGood_ = false;  // whether that step showed the tone
  // The last steps' turns (zero where a step showed no tone) and the filter's phase (NaN
  // there), by step number modulo 16; a power of two, so the numbers may wrap.
  std::array<float, 16> turnsRe_{}, turnsIm_{};
  std::array<double, 16> phases_{};
  std::size_t steps_ = 0;
  bool locked_ = false;  // whether the edges' phase has started on the tone's
  double held_ = 0;      // the advance of the last step with a tone in it
  double lastEdge_ = 0;  // in input samples
  float power_ = 0;
  float level_ = 0;  // running power of the tone
  float meanPower_ = 0, meanSquaredPower_ = 0;  // for the noise's share of the power
  int clickSteps_ = 0;  // steps above the click level so far
  float crossingRate_ = 0;  // running share of steps where the frequency crossed the centre
  bool aboveCentre_ = false;  // the side of the centre it was last on
};

}  // namespace korva::dsp
