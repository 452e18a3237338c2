// A COM port source fed by audio: samples from an input (a file, raw PCM on a pipe, the
// sound card) go through the software tone demodulator, and its edge instants, taken back by
// the demodulator's filter delay, become machine time: sample time t seconds is machine time
// origin + t x 2,386,364 counts.
//
// A stored input is decoded and demodulated on a thread of its own, a bounded queue of blocks
// ahead of the machine, so that the two share the work of a reception; the signal estimate,
// which costs a third as much as the demodulator, runs on a third thread from copies of the
// samples, so that the demodulating thread keeps ahead of the machine. The blocks are always
// the same, so the edges are too, whatever the threads' timing. A live input is read on the
// caller's thread, only as far as machine time asks.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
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
  ~DemodulatedSource() override;
  DemodulatedSource(const DemodulatedSource&) = delete;
  DemodulatedSource& operator=(const DemodulatedSource&) = delete;

  void collectEdges(std::uint64_t until, std::vector<std::uint64_t>& edges) override;
  bool exhausted() const override { return ended_ && nextPending_ == pending_.size(); }
  // A stored input may be asked well ahead; a live one only up to where machine time is.
  std::uint64_t readAheadCounts() const override { return readAhead_ ? kReadAheadCounts : 0; }

  // Samples whose edges have reached the machine's side.
  std::uint64_t samplesRead() const { return samplesRead_; }

  // Reports the signal estimate and what happens to the input, as `name` ("COM1 audio"). Called
  // before the first collectEdges: the read-ahead thread uses what it sets.
  void reportTo(platform::HostStatus& status, const std::string& name);

 private:
  // A tenth of a second of machine time.
  static constexpr std::uint64_t kReadAheadCounts = 238'636;

  // The edges of one block of input, and the samples read up to its end.
  struct Block {
    std::vector<std::uint64_t> edges;
    std::uint64_t samplesAfter = 0;
    bool last = false;  // the input has ended
  };

  // Machine time of the sample after `samples` read.
  std::uint64_t timeAfter(std::uint64_t samples) const;
  // Reads and demodulates up to `want` samples after `samples`; `block.last` when none came.
  void demodulateBlock(std::size_t want, std::uint64_t samples, Block& block);
  // The read-ahead thread: blocks of the stored input into the queue, until it ends.
  void readAhead();
  // The estimate's thread: sample blocks from its queue into the estimator, until an empty one.
  void estimateAhead();
  // Hands a copy of the samples to the estimate's thread (an empty block: no more).
  void queueForEstimate(std::span<const float> samples);
  // The next block from the queue, waiting for it when the thread is behind.
  void takeBlock();
  // Takes a demodulated block's edges, samples and end.
  void take(const Block& block);
  void addPending(const std::vector<std::uint64_t>& edges);

  std::unique_ptr<SampleInput> input_;
  std::uint64_t origin_;
  double rate_;
  dsp::ToneDemodulator demodulator_;
  double delay_;             // the demodulator's, seconds
  std::uint64_t lookahead_;  // an edge is known only a little after its instant
  std::uint64_t samplesRead_ = 0;
  bool ended_ = false;
  std::vector<float> samples_;
  std::vector<double> found_;
  std::vector<std::uint64_t> pending_;  // demodulated; those from nextPending_ on not yet collected
  std::size_t nextPending_ = 0;
  platform::HostStatus* status_ = nullptr;
  std::unique_ptr<dsp::SnrEstimator> estimator_;

  // The queue between the read-ahead thread and the machine.
  bool readAhead_ = false;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Block> queue_;
  bool stopping_ = false;

  // The queue between the read-ahead thread and the estimate's.
  std::mutex estimateMutex_;
  std::condition_variable estimateChanged_;
  std::deque<std::vector<float>> estimateQueue_;
  bool estimateStopping_ = false;
  std::thread estimateThread_;

  std::thread thread_;  // last: it starts when everything it uses is there
};

}  // namespace korva::host
