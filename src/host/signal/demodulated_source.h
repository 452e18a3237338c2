// A COM port source fed by audio: samples from an input (a file, raw PCM on a pipe, the
// sound card) go through the software tone demodulator, and its edge instants, taken back by
// the demodulator's filter delay, become machine time: sample time t seconds is machine time
// origin + t x 2,386,364 counts.
//
// A stored input is read ahead of the machine by two threads of its own, each a bounded ring
// of blocks ahead of the next: one decodes the file and makes the signal estimate from the
// blocks it has read, the other demodulates them, so that the machine's thread finds its edges
// waiting. The blocks are always the same, so the edges are too, whatever the threads' timing.
// A live input is read on the caller's thread, only as far as machine time asks.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "dsp/snr_estimator.h"
#include "dsp/tone_demodulator.h"
#include "host/signal/block_ring.h"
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
  static constexpr std::size_t kBlockSamples = 4096;

  // A block of the input as read, and the edges demodulated from it (seconds from the first
  // sample, as the demodulator gives them: the machine's thread turns them into machine time).
  struct SampleBlock {
    std::vector<float> samples;  // the first `count` were read
    std::size_t count = 0;
    bool last = false;  // the input has ended: no samples
  };
  struct EdgeBlock {
    std::vector<double> seconds;
    std::uint64_t samplesAfter = 0;  // samples read up to the block's end
    bool last = false;
  };

  // Machine time of the sample after `samples` read.
  std::uint64_t timeAfter(std::uint64_t samples) const;
  // Feeds the samples to the signal estimate, which reports what it makes of them.
  void estimate(std::span<const float> samples);
  // The threads of a stored input: the file into sample blocks and the estimate, until the
  // input ends; sample blocks into edge blocks, until the last.
  void decodeAhead();
  void demodulateAhead();
  // Takes a block's edges, samples and end.
  void take(const std::vector<double>& seconds, std::uint64_t samplesAfter, bool last);
  // The edges in machine time, after those not yet collected.
  void addPending(const std::vector<double>& seconds);

  std::unique_ptr<SampleInput> input_;
  std::uint64_t origin_;
  double rate_;
  dsp::ToneDemodulator demodulator_;
  double delay_;             // the demodulator's, seconds
  std::uint64_t lookahead_;  // an edge is known only a little after its instant
  std::uint64_t samplesRead_ = 0;
  bool ended_ = false;
  std::vector<float> samples_;  // a live input's block
  std::vector<double> found_;   // and its edges, in seconds
  std::vector<std::uint64_t> pending_;  // demodulated; those from nextPending_ on not yet collected
  std::size_t nextPending_ = 0;
  platform::HostStatus* status_ = nullptr;
  std::unique_ptr<dsp::SnrEstimator> estimator_;

  // A stored input's rings: about 3 s of samples decoded ahead, and about 6 s of edges.
  bool readAhead_ = false;
  BlockRing<SampleBlock, 8> sampleRing_;
  BlockRing<EdgeBlock, 16> edgeRing_;
  std::thread decodeThread_;
  std::thread demodulateThread_;
};

}  // namespace korva::host
