#include "host/signal/demodulated_source.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "platform/pc/machine_clock.h"

namespace korva::host {
namespace {

constexpr std::size_t kBlockSamples = 4096;
// Blocks the read-ahead thread may be ahead of the machine: about six seconds at 11025 Hz.
constexpr std::size_t kQueuedBlocks = 16;
constexpr double kCounts = static_cast<double>(platform::kTimerCountsPerSecond);

dsp::ToneDemodulatorOptions optionsFor(double rate) {
  dsp::ToneDemodulatorOptions options;
  options.sampleRate = rate;
  return options;
}

// Seconds (negative ones as 0) to the nearest count, halves away from zero as llround does,
// without its cost at every edge: the fraction of a non-negative double is exact.
std::uint64_t nearestCount(double seconds) {
  const double counts = std::max(0.0, seconds) * kCounts;
  const auto whole = static_cast<std::uint64_t>(counts);
  return counts - static_cast<double>(whole) >= 0.5 ? whole + 1 : whole;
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
  if (!thread_.joinable()) return;
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
  if (!estimateThread_.joinable()) return;
  {
    const std::lock_guard lock(estimateMutex_);
    estimateStopping_ = true;
  }
  estimateChanged_.notify_all();
  estimateThread_.join();
}

std::uint64_t DemodulatedSource::timeAfter(std::uint64_t samples) const {
  return origin_ + static_cast<std::uint64_t>(static_cast<double>(samples) * kCounts / rate_);
}

void DemodulatedSource::demodulateBlock(std::size_t want, std::uint64_t samples, Block& block) {
  const std::size_t got = input_->read(std::span<float>(samples_).first(want));
  block.samplesAfter = samples + got;
  block.last = got == 0;
  found_.clear();
  const std::span<const float> read = std::span<const float>(samples_).first(got);
  demodulator_.process(read, found_);
  if (estimateThread_.joinable()) {
    queueForEstimate(read);
  } else if (estimator_ != nullptr && estimator_->process(read)) {
    status_->setSignal(estimator_->estimate().toneHz, estimator_->estimate().snrDb);
  }
  block.edges.reserve(block.edges.size() + found_.size());
  // Taken back by the filter's delay: the edges fall at the tone's own instants.
  for (const double seconds : found_) block.edges.push_back(origin_ + nearestCount(seconds - delay_));
}

void DemodulatedSource::readAhead() {
  std::uint64_t samples = 0;
  for (bool last = false; !last;) {
    Block block;
    try {
      demodulateBlock(kBlockSamples, samples, block);
    } catch (const std::exception&) {
      // No memory for the block: the input ends here rather than the program.
      block.samplesAfter = samples;
      block.last = true;
    }
    samples = block.samplesAfter;
    last = block.last;
    // The estimate has had every sample before the end says there is no signal any more.
    if (last && estimateThread_.joinable()) {
      queueForEstimate({});
      estimateThread_.join();
    }
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return stopping_ || queue_.size() < kQueuedBlocks; });
    if (stopping_) return;
    queue_.push_back(std::move(block));
    lock.unlock();
    changed_.notify_all();
  }
}

void DemodulatedSource::queueForEstimate(std::span<const float> samples) {
  std::vector<float> copy(samples.begin(), samples.end());
  {
    std::unique_lock lock(estimateMutex_);
    estimateChanged_.wait(lock, [this] { return estimateStopping_ || estimateQueue_.size() < kQueuedBlocks; });
    estimateQueue_.push_back(std::move(copy));
  }
  estimateChanged_.notify_all();
}

void DemodulatedSource::estimateAhead() {
  for (;;) {
    std::vector<float> samples;
    {
      std::unique_lock lock(estimateMutex_);
      estimateChanged_.wait(lock, [this] { return estimateStopping_ || !estimateQueue_.empty(); });
      if (estimateStopping_) return;
      samples = std::move(estimateQueue_.front());
      estimateQueue_.pop_front();
    }
    estimateChanged_.notify_all();
    if (samples.empty()) return;
    if (estimator_->process(samples)) status_->setSignal(estimator_->estimate().toneHz, estimator_->estimate().snrDb);
  }
}

void DemodulatedSource::takeBlock() {
  Block block;
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !queue_.empty(); });
    block = std::move(queue_.front());
    queue_.pop_front();
  }
  changed_.notify_all();
  take(block);
}

void DemodulatedSource::take(const Block& block) {
  addPending(block.edges);
  samplesRead_ = block.samplesAfter;
  ended_ = block.last;
  if (ended_ && status_ != nullptr) status_->setSignal(std::nullopt, std::nullopt);
}

void DemodulatedSource::collectEdges(std::uint64_t until, std::vector<std::uint64_t>& edges) {
  const std::uint64_t needed = until + lookahead_;
  // The thread starts at the first question, when whoever it reports to is known.
  if (readAhead_ && !ended_ && !thread_.joinable()) {
    if (estimator_ != nullptr) estimateThread_ = std::thread([this] { estimateAhead(); });
    thread_ = std::thread([this] { readAhead(); });
  }
  while (!ended_ && timeAfter(samplesRead_) <= needed) {
    if (readAhead_) {
      takeBlock();
      continue;
    }
    // Only what machine time asks for: a live input blocks until it has arrived.
    const double missing = std::ceil(static_cast<double>(needed - timeAfter(samplesRead_)) * rate_ / kCounts) + 1.0;
    const auto want = static_cast<std::size_t>(std::clamp(missing, 1.0, static_cast<double>(kBlockSamples)));
    Block block;
    demodulateBlock(want, samplesRead_, block);
    take(block);
  }
  const auto first = pending_.begin() + static_cast<std::ptrdiff_t>(nextPending_);
  const auto end = std::upper_bound(first, pending_.end(), until);
  edges.insert(edges.end(), first, end);
  nextPending_ = static_cast<std::size_t>(end - pending_.begin());
}

void DemodulatedSource::addPending(const std::vector<std::uint64_t>& edges) {
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(nextPending_));
  nextPending_ = 0;
  pending_.insert(pending_.end(), edges.begin(), edges.end());
}

}  // namespace korva::host
