// The drivers' side of an LPT port: finds the port the BIOS lists for "LPT1".."LPT3",
// initialises and selects the printer, hands it bytes with the strobe handshake and
// deselects it at the end of the job.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

namespace korva::platform {
class Machine;
}  // namespace korva::platform

namespace korva::overlay {

class PrinterPort {
 public:
  PrinterPort(platform::Machine& machine, std::string_view device);
  // Ends the job if it is still open.
  ~PrinterPort();
  PrinterPort(const PrinterPort&) = delete;
  PrinterPort& operator=(const PrinterPort&) = delete;

  // Initialises and selects the printer; false when there is no such port or the printer is
  // off line, out of paper or reports an error.
  bool open();
  // False as soon as the printer stops taking bytes; later calls send nothing.
  bool send(std::span<const std::uint8_t> bytes);
  bool send(std::string_view text);
  bool sendByte(std::uint8_t value);
  bool failed() const { return failed_; }
  // Deselects the printer: the job is over. The printer is failed when it is off line then
  // (the end of the job did not reach it).
  void close();

 private:
  bool ready();

  platform::Machine& machine_;
  std::uint16_t base_ = 0;
  bool open_ = false;
  bool failed_ = false;
};

}  // namespace korva::overlay
