// The silent source: a COM port with nothing on it. It never gives an edge. In a window run
// it is never used up (machine time follows the host clock anyway); in a headless run it
// counts as used up, so that a script that has ended does not wait for a signal forever.
#pragma once
#include <cstdint>

#include "platform/pc/signal_source.h"

namespace korva::host {

class SilentSource final : public platform::SignalSource {
 public:
  explicit SilentSource(bool countsAsExhausted) : exhausted_(countsAsExhausted) {}
  void collectEdges(std::uint64_t, std::vector<std::uint64_t>&) override {}
  bool exhausted() const override { return exhausted_; }
  // There is never anything to wait for.
  std::uint64_t readAheadCounts() const override { return ~std::uint64_t{0}; }

 private:
  bool exhausted_;
};

}  // namespace korva::host
