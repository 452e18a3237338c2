// A COM port source fed by audio: samples from an input (a file, raw PCM on a pipe, the
// sound card) go through the software tone demodulator, and its edge instants, taken back by
// the demodulator's filter delay, become machine time: sample time t seconds is machine time
// origin + t x 2,386,364 counts.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "dsp/snr_estimator.h"
#include "dsp/tone_demodulator.h"
#include "platform/host_status.h"
#include "platform/pc/signal_source.h"

namespace korva::host {

class SampleInput {
 public:
  virtual ~SampleInput() = default;
  virtual double sampleRate() const = 0;
  // A live input gives samples as they arrive; a stored one can be read ahead freely.
  virtual bool live() const = 0;
  // Reads up to out.size() samples (first channel, full scale +-1). A live input blocks until
  // it has them all. 0 means the input has ended.
  virtual std::size_t read(std::span<float> out) = 0;

  // Where the input says what happened to it: a device lost or found again, why it ended.
  void reportTo(std::function<void(const std::string&)> reporter) { reporter_ = std::move(reporter); }

 protected:
  void report(const std::string& what) const {
    if (reporter_) reporter_(what);
  }

 private:
  std::function<void(const std::string&)> reporter_;
};

class DemodulatedSource final : public platform::SignalSource {
 public:
  DemodulatedSource(std::unique_ptr<SampleInput> input, std::uint64_t originCounts);

  void collectEdges(std::uint64_t until, std::vector<std::uint64_t>& edges) override;
  bool exhausted() const override { return ended_ && pending_.empty(); }

  std::uint64_t samplesRead() const { return samplesRead_; }

  // Reports the signal estimate and what happens to the input, as `name` ("COM1 audio").
  void reportTo(platform::HostStatus& status, const std::string& name);

 private:
  // Machine time of the first sample not yet read.
  std::uint64_t inputTime() const;

  std::unique_ptr<SampleInput> input_;
  std::uint64_t origin_;
  double rate_;
  dsp::ToneDemodulator demodulator_;
  double delay_;             // the demodulator's, seconds
  std::uint64_t lookahead_;  // an edge is known only a little after its instant
  std::uint64_t samplesRead_ = 0;
  bool ended_ = false;
  std::vector<float> block_;
  std::vector<double> found_;
  std::deque<std::uint64_t> pending_;
  platform::HostStatus* status_ = nullptr;
  std::unique_ptr<dsp::SnrEstimator> estimator_;
};

}  // namespace korva::host
