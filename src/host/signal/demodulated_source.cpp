#include "host/signal/demodulated_source.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>

#include "platform/pc/machine_clock.h"

namespace korva::host {
namespace {

constexpr double kCounts = static_cast<double>(platform::kTimerCountsPerSecond);

dsp::ToneDemodulatorOptions optionsFor(double rate) {
  dsp::ToneDemodulatorOptions options;
  options.sampleRate = rate;
  return options;
}

// Seconds (negative ones as 0) to the nearest count, halves away from zero as llround does,
// without its cost at every edge: the fraction of a non-negative double is exact. Signed and
// without a branch on the fraction, which goes either way at random (counts beyond 2^63 would
// take a million years of input).
std::uint64_t nearestCount(double seconds) {
  const double counts = std::max(0.0, seconds) * kCounts;
  const auto whole = static_cast<std::int64_t>(counts);
  const bool up = counts - static_cast<double>(whole) >= 0.5;
  return static_cast<std::uint64_t>(whole) + static_cast<std::uint64_t>(up);
}

}  // namespace

DemodulatedSource::DemodulatedSource(std::unique_ptr<SampleInput> input, std::uint64_t originCounts)
    : input_(std::move(input)),
      origin_(originCounts),
      rate_(input_->sampleRate()),
      demodulator_(optionsFor(rate_)),
      delay_(demodulator_.delaySeconds()),
      // The filter's delay and the demodulator's latency, plus two samples.
      lookahead_(static_cast<std::uint64_t>(kCounts * (delay_ + demodulator_.latencySeconds() + 2.0 / rate_))),
      samples_(kBlockSamples),
      readAhead_(!input_->live()) {}

void DemodulatedSource::reportTo(platform::HostStatus& status, const std::string& name) {
  status_ = &status;
  estimator_ = std::make_unique<dsp::SnrEstimator>(rate_);
  input_->reportTo([&status, name](const std::string& what) { status.reportProblem(name + ": " + what); });
}

DemodulatedSource::~DemodulatedSource() {
  sampleRing_.stop();
  edgeRing_.stop();
  if (decodeThread_.joinable()) decodeThread_.join();
  if (demodulateThread_.joinable()) demodulateThread_.join();
}

std::uint64_t DemodulatedSource::timeAfter(std::uint64_t samples) const {
  return origin_ + static_cast<std::uint64_t>(static_cast<double>(samples) * kCounts / rate_);
}

void DemodulatedSource::estimate(std::span<const float> samples) {
  if (estimator_ != nullptr && estimator_->process(samples)) {
    status_->setSignal(estimator_->estimate().toneHz, estimator_->estimate().snrDb);
  }
}

void DemodulatedSource::decodeAhead() {
  for (;;) {
    SampleBlock* block = sampleRing_.acquire();
    if (block == nullptr) return;
    try {
      block->samples.resize(kBlockSamples);
      block->count = input_->read(block->samples);
    } catch (const std::exception&) {
      block->count = 0;  // no memory for the block: the input ends here rather than the program
    }
    const std::size_t count = block->count;
    block->last = count == 0;
    sampleRing_.publish();
    if (count == 0) return;
    // The other thread only reads the block too, and it comes back to this one to be filled
    // again. The estimate has had every sample before the end says there is no signal any more.
    estimate(std::span<const float>(block->samples).first(count));
  }
}

void DemodulatedSource::demodulateAhead() {
  std::uint64_t samples = 0;
  for (bool last = false; !last;) {
    const SampleBlock* in = sampleRing_.front();
    if (in == nullptr) return;
    EdgeBlock* out = edgeRing_.acquire();
    if (out == nullptr) return;
    out->seconds.clear();
    last = in->last;
    if (!last) {
      try {
        demodulator_.process(std::span<const float>(in->samples).first(in->count), out->seconds);
        samples += in->count;
      } catch (const std::exception&) {
        last = true;  // as above
      }
    }
    out->samplesAfter = samples;
    out->last = last;
    sampleRing_.release();
    edgeRing_.publish();
  }
  sampleRing_.stop();  // the reading ends too, where the demodulation could not go on
}

void DemodulatedSource::take(const std::vector<double>& seconds, std::uint64_t samplesAfter, bool last) {
  addPending(seconds);
  samplesRead_ = samplesAfter;
  ended_ = last;
  if (ended_ && status_ != nullptr) status_->setSignal(std::nullopt, std::nullopt);
}

void DemodulatedSource::collectEdges(std::uint64_t until, std::vector<std::uint64_t>& edges) {
  const std::uint64_t needed = until + lookahead_;
  // The threads start at the first question, when whoever they report to is known.
  if (readAhead_ && !ended_ && !demodulateThread_.joinable()) {
    decodeThread_ = std::thread([this] { decodeAhead(); });
    demodulateThread_ = std::thread([this] { demodulateAhead(); });
  }
  while (!ended_ && timeAfter(samplesRead_) <= needed) {
    if (readAhead_) {
      const EdgeBlock* block = edgeRing_.front();
      take(block->seconds, block->samplesAfter, block->last);
      edgeRing_.release();
      continue;
    }
    // Only what machine time asks for: a live input blocks until it has arrived.
    const double missing = std::ceil(static_cast<double>(needed - timeAfter(samplesRead_)) * rate_ / kCounts) + 1.0;
    const auto want = static_cast<std::size_t>(std::clamp(missing, 1.0, static_cast<double>(kBlockSamples)));
    const std::size_t got = input_->read(std::span<float>(samples_).first(want));
    const std::span<const float> read = std::span<const float>(samples_).first(got);
    found_.clear();
    demodulator_.process(read, found_);
    estimate(read);
    take(found_, samplesRead_ + got, got == 0);
  }
  const auto first = pending_.begin() + static_cast<std::ptrdiff_t>(nextPending_);
  const auto end = std::upper_bound(first, pending_.end(), until);
  edges.insert(edges.end(), first, end);
  nextPending_ = static_cast<std::size_t>(end - pending_.begin());
}

void DemodulatedSource::addPending(const std::vector<double>& seconds) {
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(nextPending_));
  nextPending_ = 0;
  const std::size_t first = pending_.size();
  pending_.resize(first + seconds.size());
  // Taken back by the filter's delay: the edges fall at the tone's own instants.
  for (std::size_t i = 0; i < seconds.size(); ++i) pending_[first + i] = origin_ + nearestCount(seconds[i] - delay_);
}

}  // namespace korva::host
