#include "host/signal/demodulated_source.h"

#include <algorithm>
#include <cmath>

#include "platform/pc/machine_clock.h"

namespace korva::host {
namespace {

constexpr std::size_t kBlockSamples = 4096;
constexpr double kCounts = static_cast<double>(platform::kTimerCountsPerSecond);

dsp::ToneDemodulatorOptions optionsFor(double rate) {
  dsp::ToneDemodulatorOptions options;
  options.sampleRate = rate;
  return options;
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
      block_(kBlockSamples) {}

void DemodulatedSource::reportTo(platform::HostStatus& status, const std::string& name) {
  status_ = &status;
  estimator_ = std::make_unique<dsp::SnrEstimator>(rate_);
  input_->reportTo([&status, name](const std::string& what) { status.reportProblem(name + ": " + what); });
}

std::uint64_t DemodulatedSource::inputTime() const {
  return origin_ + static_cast<std::uint64_t>(static_cast<double>(samplesRead_) * kCounts / rate_);
}

void DemodulatedSource::collectEdges(std::uint64_t until, std::vector<std::uint64_t>& edges) {
  const std::uint64_t needed = until + lookahead_;
  while (!ended_ && inputTime() <= needed) {
    std::size_t want = kBlockSamples;
    if (input_->live()) {
      // Only what machine time asks for: a live input blocks until it has arrived.
      const double missing = std::ceil(static_cast<double>(needed - inputTime()) * rate_ / kCounts) + 1.0;
      want = static_cast<std::size_t>(std::clamp(missing, 1.0, static_cast<double>(kBlockSamples)));
    }
    const std::size_t got = input_->read(std::span<float>(block_).first(want));
    if (got == 0) {
      ended_ = true;
      if (status_ != nullptr) status_->setSignal(std::nullopt, std::nullopt);
      break;
    }
    samplesRead_ += got;
    found_.clear();
    const std::span<const float> samples = std::span<const float>(block_).first(got);
    demodulator_.process(samples, found_);
    if (estimator_ != nullptr && estimator_->process(samples)) {
      status_->setSignal(estimator_->estimate().toneHz, estimator_->estimate().snrDb);
    }
    for (double seconds : found_) {
      pending_.push_back(origin_ +
                         static_cast<std::uint64_t>(std::llround(std::max(0.0, seconds - delay_) * kCounts)));
    }
  }
  while (!pending_.empty() && pending_.front() <= until) {
    edges.push_back(pending_.front());
    pending_.pop_front();
  }
}

}  // namespace korva::host
