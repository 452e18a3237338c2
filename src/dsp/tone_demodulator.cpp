// Complex band filter at a reduced rate, the phase of its output, edges where the phase
// passes a zero crossing of the tone.
#include "dsp/tone_demodulator.h"

#include <liquid/liquid.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>

namespace korva::dsp {
namespace {

constexpr std::size_t chunkSize = 4096;
// The filter's sums run in vectors of four floats (the compiler's vector extension, SSE on
// x86-64); taps are padded to a whole number of pairs of them.
using Lanes = float __attribute__((vector_size(16)));
constexpr std::size_t laneWidth = 4;
constexpr std::size_t lanes = 2 * laneWidth;

Lanes load(const float* from) {
  Lanes value;
  std::memcpy(&value, from, sizeof value);
  return value;
}

// The band: the fax tones 1500 .. 2300 Hz and the sidebands of a 675 Hz black/white
// alternation, against noise outside it.
constexpr double centreHz = 1900.0;
constexpr double passHz = 1000.0;  // either side of the centre
constexpr double stopHz = 1500.0;
constexpr double stopBandDb = 40.0;
// The phase is taken at about this rate: nothing from beyond the stop band folds into the
// pass band.
constexpr double stepRate = 2750.0;

// Running level of the tone, against which clicks and fades are told.
constexpr double levelSeconds = 0.05;
// A step whose amplitude is this far above the level is a click and is ignored. Ignoring the
// steps after it too, while the filter still rings with the click, loses more picture than
// the ringing does.
constexpr float clickRatio = 4.0f;
// A step this far below the level is a fade too deep to show the tone's phase.
constexpr float fadeRatio = 0.3f;
// A rise above clickRatio that lasts this long is the signal itself getting louder.
constexpr double longestClickSeconds = 0.01;
constexpr double squelchSeconds = 0.005;

// Low-pass prototype of the band: equiripple by liquid-dsp, a Kaiser window where the
// exchange algorithm does not converge. Unity gain at 0 Hz.
std::vector<float> designPrototype(double sampleRate) {
  const auto transition = static_cast<float>((stopHz - passHz) / sampleRate);
  const unsigned length = std::clamp(estimate_req_filter_len(transition, static_cast<float>(stopBandDb)) | 1u, 5u, 2047u);
  std::vector<float> taps(length);
  std::array<float, 4> bands = {0.0f, static_cast<float>(passHz / sampleRate), static_cast<float>(stopHz / sampleRate),
                                0.5f};
  std::array<float, 2> desired = {1.0f, 0.0f};
  std::array<float, 2> weights = {1.0f, 1.0f};
  std::array<liquid_firdespm_wtype, 2> weighting = {LIQUID_FIRDESPM_FLATWEIGHT, LIQUID_FIRDESPM_FLATWEIGHT};
  const int status = firdespm_run(length, 2, bands.data(), desired.data(), weights.data(), weighting.data(),
                                  LIQUID_FIRDESPM_BANDPASS, taps.data());
  const bool finite = std::all_of(taps.begin(), taps.end(), [](float t) { return std::isfinite(t); });
  if (status != LIQUID_OK || !finite) {
    liquid_firdes_kaiser(length, static_cast<float>((passHz + stopHz) / 2.0 / sampleRate),
                         static_cast<float>(stopBandDb), 0.0f, taps.data());
  }
  double sum = 0;
  for (const float t : taps) sum += t;
  for (float& t : taps) t = static_cast<float>(t / sum);
  return taps;
}

// The angle of (x, y), within 2e-4 radians (0.03 microseconds of a 1000 Hz tone): a
// polynomial for the arctangent on [0, 1] and the octant's symmetries; several times quicker
// than std::atan2.
float quickAngle(float y, float x) {
  const float ax = std::fabs(x);
  const float ay = std::fabs(y);
  const float big = std::max(std::max(ax, ay), 1e-30f);
  const float a = std::min(ax, ay) / big;
  const float s = a * a;
  float r = ((-0.0464964749f * s + 0.15931422f) * s - 0.327622764f) * s * a + a;
  r = ay > ax ? 1.57079637f - r : r;
  r = x < 0.0f ? 3.14159274f - r : r;
  return std::copysign(r, y);
}

// An angle in (-4 pi, 4 pi) brought into [-pi, pi).
double wrapAngle(double angle) {
  constexpr double pi = std::numbers::pi;
  while (angle >= pi) angle -= 2.0 * pi;
  while (angle < -pi) angle += 2.0 * pi;
  return angle;
}

}  // namespace

ToneDemodulatorOptions clampOptions(const ToneDemodulatorOptions& options) {
  ToneDemodulatorOptions o = options;
  o.sampleRate = std::clamp(o.sampleRate, 8000.0, 192000.0);
  o.squelchLevel = std::clamp(o.squelchLevel, 0.0f, 1.0f);
  return o;
}

ToneDemodulator::ToneDemodulator(const ToneDemodulatorOptions& options) : options_(clampOptions(options)) {
  const double rate = options_.sampleRate;
  decimation_ = std::max<std::size_t>(1, static_cast<std::size_t>(rate / stepRate));
  const double step = static_cast<double>(decimation_) / rate;

  // The prototype shifted up to the band's centre about its middle tap, twice over (the
  // analytic signal of a tone of peak a has magnitude a): the output's phase is then the
  // tone's own phase delayed by the middle tap, with no term of the centre frequency.
  const std::vector<float> prototype = designPrototype(rate);
  length_ = prototype.size();
  padded_ = (length_ + lanes - 1) / lanes * lanes;
  tapsRe_.assign(padded_, 0.0f);
  tapsIm_.assign(padded_, 0.0f);
  const double middle = static_cast<double>(length_ - 1) / 2.0;
  for (std::size_t k = 0; k < length_; ++k) {
    const double angle = 2.0 * std::numbers::pi * centreHz / rate * (static_cast<double>(k) - middle);
    // Reversed, so that the dot product walks taps and window in the same direction.
    tapsRe_[length_ - 1 - k] = static_cast<float>(2.0 * prototype[k] * std::cos(angle));
    tapsIm_[length_ - 1 - k] = static_cast<float>(2.0 * prototype[k] * std::sin(angle));
  }
  window_.assign(length_ - 1 + chunkSize + lanes, 0.0f);

  carrierStep_ = 2.0 * std::numbers::pi * centreHz * step;
  secondsPerSample_ = 1.0 / rate;
  squelchSquared_ = options_.squelchLevel * options_.squelchLevel;
  powerSmoothing_ = static_cast<float>(1.0 - std::exp(-step / squelchSeconds));
  levelSmoothing_ = static_cast<float>(1.0 - std::exp(-step / levelSeconds));
  longestClick_ = static_cast<int>(std::ceil(longestClickSeconds / step));
  reset();
}

void ToneDemodulator::reset() {
  std::fill(window_.begin(), window_.end(), 0.0f);
  samplesProcessed_ = 0;
  untilStep_ = decimation_;
  phase_ = 0;
  // The tone a cos(psi) crosses zero where psi is pi / 2 modulo pi.
  pending_ = std::numbers::pi / 2.0;
  previousPhase_ = 0;
  previousGood_ = false;
  held_ = carrierStep_;
  lastEdge_ = 0;
  power_ = 0;
  level_ = 0;
  clickSteps_ = 0;
}

double ToneDemodulator::delaySeconds() const {
  return static_cast<double>(length_ - 1) / 2.0 / options_.sampleRate;
}

void ToneDemodulator::process(std::span<const float> samples, std::vector<double>& edgesOut) {
  const std::size_t history = length_ - 1;
  while (!samples.empty()) {
    const std::size_t count = std::min(samples.size(), chunkSize);
    std::copy_n(samples.begin(), count, window_.begin() + static_cast<std::ptrdiff_t>(history));
    std::size_t i = untilStep_ - 1;
    const float* tapsRe = tapsRe_.data();
    const float* tapsIm = tapsIm_.data();
    const std::size_t padded = padded_;
    for (; i < count; i += decimation_) {
      // The filter's output at input i, four taps at a time in vector registers.
      const float* x = window_.data() + i;
      Lanes re0{}, re1{}, im0{}, im1{};
      for (std::size_t j = 0; j < padded; j += 2 * laneWidth) {
        const Lanes xa = load(x + j), xb = load(x + j + laneWidth);
        re0 += load(tapsRe + j) * xa;
        re1 += load(tapsRe + j + laneWidth) * xb;
        im0 += load(tapsIm + j) * xa;
        im1 += load(tapsIm + j + laneWidth) * xb;
      }
      const Lanes re = re0 + re1, im = im0 + im1;
      step((re[0] + re[1]) + (re[2] + re[3]), (im[0] + im[1]) + (im[2] + im[3]), samplesProcessed_ + i, edgesOut);
    }
    untilStep_ = i - count + 1;
    samplesProcessed_ += count;
    // Keep the newest length_ - 1 inputs for the next block.
    std::copy_n(window_.begin() + static_cast<std::ptrdiff_t>(count), history, window_.begin());
    samples = samples.subspan(count);
  }
}

void ToneDemodulator::step(float re, float im, std::uint64_t index, std::vector<double>& edgesOut) {
  const float power = re * re + im * im;
  power_ += powerSmoothing_ * (power - power_);

  // The tone's phase; between steps it advances by the centre's step plus the turn against
  // it, unambiguous for tones within the band.
  const double pi = std::numbers::pi;
  const double phase = quickAngle(im, re);
  const double frequency = carrierStep_ + wrapAngle(phase - previousPhase_ - carrierStep_);
  const bool followsGood = previousGood_;
  previousPhase_ = phase;
  // Until the filter has a whole window of input, its output is the start's, not the tone's.
  if (index + 1 < length_) return;

  // A click (far above the running level) or a deep fade (far below it) carries no tone:
  // the advance of the last good step stands in for it.
  bool good = false;
  if (level_ > 0.0f && power > clickRatio * clickRatio * level_ && clickSteps_ < longestClick_) {
    ++clickSteps_;
  } else {
    if (clickSteps_ >= longestClick_) level_ = power;
    clickSteps_ = 0;
    level_ = level_ > 0.0f ? level_ + levelSmoothing_ * (power - level_) : power;
    good = power >= fadeRatio * fadeRatio * level_;
  }
  // A good step takes the tone's own phase (after held steps too); the others advance at
  // the frequency of the last good pair of steps.
  double advance = held_;
  if (good) {
    advance = carrierStep_ + wrapAngle(phase - phase_ - carrierStep_);
    if (followsGood) held_ = frequency;
  }
  previousGood_ = good;

  // Edges where the phase passes a crossing forwards; a crossing passed backwards in noise
  // is not taken again unless the phase has fallen back more than half a cycle.
  const double from = phase_;
  phase_ += advance;
  if (advance > 0.0 && power_ > squelchSquared_ && pending_ <= phase_) {
    const double perRadian = static_cast<double>(decimation_) / advance;
    const double start = static_cast<double>(index) - static_cast<double>(decimation_);
    do {
      lastEdge_ = std::max(start + (pending_ - from) * perRadian, lastEdge_);
      edgesOut.push_back(lastEdge_ * secondsPerSample_);
      pending_ += pi;
    } while (pending_ <= phase_);
  }
  while (pending_ > phase_ + pi) pending_ -= pi;
  while (pending_ <= phase_) pending_ += pi;
  while (phase_ >= 2.0 * pi) {
    phase_ -= 2.0 * pi;
    pending_ -= 2.0 * pi;
  }
  while (phase_ < 0.0) {
    phase_ += 2.0 * pi;
    pending_ += 2.0 * pi;
  }
}

}  // namespace korva::dsp
