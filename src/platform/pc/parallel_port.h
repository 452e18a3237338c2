// A PC parallel printer port (LPT1..LPT3): data latch (base+0), status (base+1: bit 7 not
// busy, bit 6 not acknowledge, bit 5 paper out, bit 4 selected, bit 3 not error, bits 2..0
// read as 1) and control (base+2: bit 0 strobe, bit 1 auto feed, bit 2 not initialise, bit 3
// select in, bit 4 interrupt enable). The printer behind it takes a byte on the falling edge of
// strobe and is never busy. Left out: the interrupt, bidirectional and EPP/ECP modes.
#pragma once
#include <array>
#include <cstdint>

#include "platform/pc/port_device.h"

namespace korva::platform {

class Machine;

// The I/O base of LPT1..LPT3, as the BIOS lists them in its data area at 0040:0008h.
inline constexpr std::array<std::uint16_t, 3> kParallelPortBases = {0x378, 0x278, 0x3BC};
inline constexpr std::uint16_t kBdaParallelPortTable = 0x0008;

namespace lpt_status {
inline constexpr std::uint8_t kNotError = 0x08;
inline constexpr std::uint8_t kSelected = 0x10;
inline constexpr std::uint8_t kPaperOut = 0x20;
inline constexpr std::uint8_t kNotAcknowledge = 0x40;
inline constexpr std::uint8_t kNotBusy = 0x80;
inline constexpr std::uint8_t kUnusedBits = 0x07;
}  // namespace lpt_status

namespace lpt_control {
inline constexpr std::uint8_t kStrobe = 0x01;
inline constexpr std::uint8_t kAutoFeed = 0x02;
inline constexpr std::uint8_t kNotInitialise = 0x04;
inline constexpr std::uint8_t kSelectIn = 0x08;
inline constexpr std::uint8_t kInterruptEnable = 0x10;
}  // namespace lpt_control

// What is plugged into the port. A print job starts when the printer is initialised (or with
// its first byte) and ends when the program releases select-in afterwards, or initialises it
// again.
class Printer {
 public:
  virtual ~Printer() = default;
  // The printer was initialised: a new job begins. False when it cannot print (the file,
  // device or command behind it could not be opened): the port then shows it off line.
  virtual bool startJob() = 0;
  // One byte of the job; false when it could not be passed on.
  virtual bool takeByte(std::uint8_t value) = 0;
  // The job is over: the file is closed, the command's input ends. False when the job did not
  // reach its target whole (the last bytes, the close or the command failed): the port then
  // shows the printer off line until it is initialised again, so a driver that reads the status
  // after its job learns of it.
  virtual bool endJob() = 0;
};

class ParallelPort : public PortDevice {
 public:
  // `base` is the port's first I/O address; `printer` may be null (nothing plugged in: the
  // status then reads paper out, not selected).
  ParallelPort(std::uint16_t base, Printer* printer) : base_(base), printer_(printer) {}
  ~ParallelPort() override;
  ParallelPort(const ParallelPort&) = delete;
  ParallelPort& operator=(const ParallelPort&) = delete;

  std::uint8_t readPort(std::uint16_t port) override;
  void writePort(std::uint16_t port, std::uint8_t value) override;

  std::uint16_t base() const { return base_; }
  bool jobOpen() const { return jobOpen_; }
  // Ends a job left open (the program ended while printing).
  void finishJob();

 private:
  void initialise();
  void strobe();

  std::uint16_t base_;
  Printer* printer_;
  std::uint8_t data_ = 0;
  std::uint8_t control_ = lpt_control::kNotInitialise;
  bool jobOpen_ = false;
  bool failed_ = false;  // the last job could not start, a byte could not be passed on, or it did not end whole
};

// Maps the port's three addresses on the machine's bus and lists it as LPT(index + 1) in the
// BIOS data area.
void installParallelPort(Machine& machine, int index, ParallelPort& port);

}  // namespace korva::platform
