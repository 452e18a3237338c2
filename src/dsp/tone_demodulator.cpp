// Complex band filter at a reduced rate, the phase of its output, edges where the phase
// passes a zero crossing of the tone.
#include "dsp/tone_demodulator.h"

#include <liquid/liquid.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <tuple>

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
// The share of the band's power that is noise, from the running mean of the tone's power and
// of its square (the tone's own amplitude is steady), over this long.
constexpr double noiseSeconds = 0.02;
// The frequency is the mean turn over 1, 3, 5 or 7 steps about the same middle step: one more
// pair of steps for each of these noise shares passed. A clean signal keeps its sharp
// transitions; in deep noise the longer mean stops most of the noise's phase jumps from
// turning a pixel black or white. The longest mean, 2.5 ms, still spans fewer than two pixels
// of a 640-pixel line at 60 lines a minute and serves the faster rates at low SNR.
constexpr std::array<float, 3> noiseShares = {0.12f, 0.2f, 0.3f};
constexpr std::size_t middleStep = noiseShares.size();
// Where the frequency crosses the band's centre at more than this share of the steps, over
// about swingingSeconds, the signal is an alternation of black and white (a start or stop
// tone, a phasing pulse's edges) or dense detail, and the mean stays one step long: the
// receiver tells those tones by their sharp transitions. Noise at 0 dB on a picture crosses
// at about 0.12, the alternations at 0.2 to 0.5.
constexpr float swingingRate = 0.17f;
constexpr double swingingSeconds = 0.02;
// Each step pulls the edges' phase this much of the way to the tone's own, delayed by the
// middle step, so that on a steady tone the edges lie on its zero crossings.
constexpr double phasePull = 0.05;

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
inline __attribute__((always_inline)) float quickAngle(float y, float x) {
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
  noiseSmoothing_ = static_cast<float>(1.0 - std::exp(-step / noiseSeconds));
  crossingSmoothing_ = static_cast<float>(1.0 - std::exp(-step / swingingSeconds));
  carrierCos_ = static_cast<float>(std::cos(carrierStep_));
  carrierSin_ = static_cast<float>(std::sin(carrierStep_));
  reset();
}

void ToneDemodulator::reset() {
  std::fill(window_.begin(), window_.end(), 0.0f);
  samplesProcessed_ = 0;
  untilStep_ = decimation_;
  phase_ = 0;
  // The tone a cos(psi) crosses zero where psi is pi / 2 modulo pi.
  pending_ = std::numbers::pi / 2.0;
  previousRe_ = 0;
  previousIm_ = 0;
  previousGood_ = false;
  turnsRe_.fill(0.0f);
  turnsIm_.fill(0.0f);
  phases_.fill(std::numeric_limits<double>::quiet_NaN());
  steps_ = 0;
  locked_ = false;
  held_ = carrierStep_;
  lastEdge_ = 0;
  power_ = 0;
  level_ = 0;
  meanPower_ = 0;
  meanSquaredPower_ = 0;
  clickSteps_ = 0;
  crossingRate_ = 0;
  aboveCentre_ = false;
}

double ToneDemodulator::delaySeconds() const {
  return (static_cast<double>(length_ - 1) / 2.0 + static_cast<double>(middleStep * decimation_)) /
         options_.sampleRate;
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

  // The turn from the last step against the centre's, z[n] conj(z[n - 1]) e^(-i carrier):
  // unambiguous for tones within the band, and weighted by the tone's power, so that steps
  // where noise all but cancels the tone count little.
  const double pi = std::numbers::pi;
  const float turnRe = re * previousRe_ + im * previousIm_;
  const float turnIm = im * previousRe_ - re * previousIm_;
  const bool followsGood = previousGood_;
  previousRe_ = re;
  previousIm_ = im;
  // Until the filter has a whole window of input, its output is the start's, not the tone's.
  if (index + 1 < length_) return;

  // A click (far above the running level) or a deep fade (far below it) carries no tone:
  // its turns are left out, and where no step of the mean has one, the last good frequency
  // stands in, so the periods neither jump nor stop.
  bool good = false;
  if (level_ > 0.0f && power > clickRatio * clickRatio * level_ && clickSteps_ < longestClick_) {
    ++clickSteps_;
  } else {
    if (clickSteps_ >= longestClick_) level_ = power;
    clickSteps_ = 0;
    level_ = level_ > 0.0f ? level_ + levelSmoothing_ * (power - level_) : power;
    good = power >= fadeRatio * fadeRatio * level_;
  }
  previousGood_ = good;
  if (good) {
    meanPower_ += noiseSmoothing_ * (power - meanPower_);
    meanSquaredPower_ += noiseSmoothing_ * (power * power - meanSquaredPower_);
  }
  const std::size_t slot = steps_ % turnsRe_.size();
  const bool counted = good && followsGood;
  turnsRe_[slot] = counted ? turnRe * carrierCos_ + turnIm * carrierSin_ : 0.0f;
  turnsIm_[slot] = counted ? turnIm * carrierCos_ - turnRe * carrierSin_ : 0.0f;
  phases_[slot] = good ? quickAngle(im, re) : std::numeric_limits<double>::quiet_NaN();
  ++steps_;

  // Noise of power N on a tone of power A: mean power A + N, mean squared power
  // A^2 + 4 A N + 2 N^2, so A^2 = 2 (A + N)^2 - that. The noise's share N / (A + N) passes a
  // share s where A^2 < ((1 - s) (A + N))^2.
  const float toneSquared = 2.0f * meanPower_ * meanPower_ - meanSquaredPower_;
  const float meanSquared = meanPower_ * meanPower_;
  const std::size_t middle = steps_ - 1 - middleStep;
  constexpr std::size_t kept = std::tuple_size_v<decltype(turnsRe_)>;
  const auto at = [&](std::size_t k) { return (middle + k) % kept; };
  // How often the frequency, over three steps, crosses the band's centre.
  const float threeRe = turnsRe_[at(kept - 1)] + turnsRe_[at(0)] + turnsRe_[at(1)];
  const float threeIm = turnsIm_[at(kept - 1)] + turnsIm_[at(0)] + turnsIm_[at(1)];
  if (threeIm != 0.0f) {
    crossingRate_ += crossingSmoothing_ * (((threeIm > 0.0f) != aboveCentre_ ? 1.0f : 0.0f) - crossingRate_);
    aboveCentre_ = threeIm > 0.0f;
  }
  std::size_t reach = 0;
  if (crossingRate_ < swingingRate) {
    for (const float share : noiseShares) reach += toneSquared < (1.0f - share) * (1.0f - share) * meanSquared ? 1 : 0;
  }
  float sumRe = turnsRe_[at(0)], sumIm = turnsIm_[at(0)];
  if (reach > 0) {
    sumRe = threeRe;
    sumIm = threeIm;
    for (std::size_t k = 2; k <= reach; ++k) {
      sumRe += turnsRe_[at(kept - k)] + turnsRe_[at(k)];
      sumIm += turnsIm_[at(kept - k)] + turnsIm_[at(k)];
    }
  }
  double advance = held_;
  if (sumRe != 0.0f || sumIm != 0.0f) {
    advance = carrierStep_ + quickAngle(sumIm, sumRe);
    held_ = advance;
  }
  // Start on the tone's phase, then follow it gently.
  const double target = phases_[middle % phases_.size()];
  if (!std::isnan(target)) {
    if (!locked_) {
      advance = target - phase_;
      locked_ = true;
    } else {
      advance += phasePull * wrapAngle(target - phase_ - advance);
    }
  }

  // Edges where the phase passes a crossing forwards; a crossing passed backwards is not
  // taken again unless the phase has fallen back more than half a cycle.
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
