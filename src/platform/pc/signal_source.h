// What a COM port hears: the edges of the tone demodulator's square wave, in machine time.
// The host binds each port to a source (an audio file, piped PCM, the sound card, a real
// serial port, or silence).
#pragma once
#include <cstdint>
#include <vector>

namespace korva::platform {

class SignalSource {
 public:
  virtual ~SignalSource() = default;
  // Appends, in order, the machine-time instants (timer counts) of every edge after the last
  // call and not later than `until`. A live source may block until its input has reached
  // `until`; a file source reads as far as it must.
  virtual void collectEdges(std::uint64_t until, std::vector<std::uint64_t>& edges) = 0;
  // True once the source can never give another edge (a file or pipe at its end).
  virtual bool exhausted() const = 0;
  // How far past the instant machine time has reached the source may be asked for its edges
  // without waiting for input that has not arrived: a stored input well ahead, so that the
  // machine asks seldom; a live one not at all.
  virtual std::uint64_t readAheadCounts() const { return 0; }
};

}  // namespace korva::platform
