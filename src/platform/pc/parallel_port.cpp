#include "platform/pc/parallel_port.h"

#include "platform/bios/bios_data_area.h"
#include "platform/machine.h"

namespace korva::platform {

ParallelPort::~ParallelPort() {
  finishJob();
}

std::uint8_t ParallelPort::readPort(std::uint16_t port) {
  switch (port - base_) {
    case 0: return data_;
    case 1: {
      using namespace lpt_status;
      if (printer_ == nullptr) return kUnusedBits | kNotBusy | kNotAcknowledge | kPaperOut;
      if (failed_) return kUnusedBits | kNotBusy | kNotAcknowledge;
      return kUnusedBits | kNotBusy | kNotAcknowledge | kSelected | kNotError;
    }
    case 2: return static_cast<std::uint8_t>(control_ | 0xE0);
    default: return 0xFF;
  }
}

void ParallelPort::writePort(std::uint16_t port, std::uint8_t value) {
  if (port == base_) {
    data_ = value;
    return;
  }
  if (port != base_ + 2) return;  // the status register cannot be written
  const std::uint8_t before = control_;
  control_ = static_cast<std::uint8_t>(value & 0x1F);
  const auto became = [&](std::uint8_t bit, bool set) {
    return ((before & bit) != 0) != set && ((control_ & bit) != 0) == set;
  };
  if (became(lpt_control::kNotInitialise, false)) initialise();
  if (became(lpt_control::kSelectIn, false)) finishJob();
  if (became(lpt_control::kStrobe, true)) strobe();
}

void ParallelPort::initialise() {
  finishJob();
  failed_ = false;
  if (printer_ == nullptr) return;
  jobOpen_ = printer_->startJob();
  failed_ = !jobOpen_;
}

void ParallelPort::strobe() {
  if (printer_ == nullptr) return;
  if (!jobOpen_) {
    // A program that never initialises the printer still prints: its first byte opens the job.
    if (failed_) return;
    jobOpen_ = printer_->startJob();
    failed_ = !jobOpen_;
    if (!jobOpen_) return;
  }
  if (!printer_->takeByte(data_)) failed_ = true;
}

void ParallelPort::finishJob() {
  if (!jobOpen_) return;
  jobOpen_ = false;
  if (!printer_->endJob()) failed_ = true;
}

void installParallelPort(Machine& machine, int index, ParallelPort& port) {
  machine.mapPorts(port.base(), static_cast<std::uint16_t>(port.base() + 2), port);
  machine.memory().write16(bda::kSegment, static_cast<std::uint16_t>(kBdaParallelPortTable + 2 * index), port.base());
}

}  // namespace korva::platform
