// The audio-file source on any file: libsndfile opens what it can, and the samples it gives
// go through the tone demodulator to edges in machine time, for at most a few seconds of it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_folder.h"
#include "host/signal/demodulated_source.h"
#include "host/signal/file_input.h"

using namespace korva;

namespace {
constexpr std::uint64_t kCountsPerSecond = 2386364;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzz::FuzzFolder folder("audio");
  const std::string path = folder.put("IN.WAV", data, size);
  std::string error;
  auto input = host::FileInput::open(path, error);
  if (!input) return 0;
  host::DemodulatedSource source(std::move(input), 0);
  std::vector<std::uint64_t> edges;
  for (std::uint64_t until = kCountsPerSecond / 4; until <= 4 * kCountsPerSecond && !source.exhausted();
       until += kCountsPerSecond / 4) {
    source.collectEdges(until, edges);
    edges.clear();
  }
  return 0;
}
