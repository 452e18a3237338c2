#include "overlay/services/printer_port.h"

#include "platform/bios/bios_data_area.h"
#include "platform/machine.h"
#include "platform/pc/parallel_port.h"

namespace korva::overlay {
namespace {
using namespace platform::lpt_control;
constexpr std::uint8_t kIdle = kNotInitialise | kSelectIn;
// Status reads while the printer says busy before the driver gives up on it.
constexpr int kBusyPolls = 10000;
}  // namespace

PrinterPort::PrinterPort(platform::Machine& machine, std::string_view device) : machine_(machine) {
  if (device.size() == 4 && device.substr(0, 3) == "LPT" && device[3] >= '1' && device[3] <= '3') {
    const auto slot = static_cast<std::uint16_t>(platform::kBdaParallelPortTable + 2 * (device[3] - '1'));
    base_ = machine_.memory().read16(platform::bda::kSegment, slot);
  }
}

PrinterPort::~PrinterPort() {
  close();
}

bool PrinterPort::ready() {
  using namespace platform::lpt_status;
  const std::uint8_t status = machine_.in(static_cast<std::uint16_t>(base_ + 1));
  return (status & (kSelected | kNotError | kPaperOut)) == (kSelected | kNotError);
}

bool PrinterPort::open() {
  if (base_ == 0) return false;
  const auto control = static_cast<std::uint16_t>(base_ + 2);
  // A pulse on the initialise line resets the printer and starts a new job.
  machine_.out(control, kSelectIn);
  machine_.out(control, kIdle);
  open_ = true;
  failed_ = !ready();
  return !failed_;
}

bool PrinterPort::sendByte(std::uint8_t value) {
  if (!open_ || failed_) return false;
  const auto status = static_cast<std::uint16_t>(base_ + 1);
  const auto control = static_cast<std::uint16_t>(base_ + 2);
  int polls = 0;
  while ((machine_.in(status)&platform::lpt_status::kNotBusy) == 0) {
    if (++polls == kBusyPolls) {
      failed_ = true;
      return false;
    }
  }
  machine_.out(base_, value);
  machine_.out(control, kIdle | kStrobe);
  machine_.out(control, kIdle);
  if (!ready()) failed_ = true;
  return !failed_;
}

bool PrinterPort::send(std::span<const std::uint8_t> bytes) {
  for (const std::uint8_t b : bytes) {
    if (!sendByte(b)) return false;
  }
  return true;
}

bool PrinterPort::send(std::string_view text) {
  for (const char c : text) {
    if (!sendByte(static_cast<std::uint8_t>(c))) return false;
  }
  return true;
}

void PrinterPort::close() {
  if (!open_) return;
  open_ = false;
  machine_.out(static_cast<std::uint16_t>(base_ + 2), kNotInitialise);
  // A job that did not reach the printer whole leaves it off line.
  if (!ready()) failed_ = true;
}

}  // namespace korva::overlay
