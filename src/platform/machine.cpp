#include "platform/machine.h"

#include <algorithm>
#include <optional>

#include "platform/bios/bios_data_area.h"
#include "platform/bios/clock_bios.h"
#include "platform/pc/video_segments.h"
#include "platform/program_exit.h"
#include "platform/video/rom_fonts.h"

namespace korva::platform {

Machine::Machine() : keyboard_(memory_), video_(memory_) {
  memory_.write8(bda::kRomSegment, bda::kModelByteOffset, bda::kModelAt);
  for (std::uint16_t i = 0; i < 128 * 8; ++i) {
    memory_.write8(bda::kRomSegment, static_cast<std::uint16_t>(bda::kFont8x8Offset + i), kRomFont8x8[i]);
  }
  keyboard_.setNumLock(true);
  video_.attachAdapters(cga_, hercules_, egaVga_);
  fitDisplayAdapter(DisplayAdapter::Vga);
  wireInterruptHardware();
}

void Machine::wireInterruptHardware() {
  mapPorts(kPicCommandPort, kPicMaskPort, pic_);
  mapPorts(kPitChannel0Port, kPitControlPort, pit_);
  for (std::size_t i = 0; i < kComPorts; ++i) {
    mapPorts(kComBases[i], static_cast<std::uint16_t>(kComBases[i] + 7), uarts_[i]);
    uarts_[i].connectInterrupt(pic_, kComIrqLines[i]);
  }
  // The BIOS's vector table: the timer tick counts the time of day; other hardware
  // interrupts only end themselves; software interrupts return at once.
  handlers_.place(kBiosDummyReturn, [] {});
  handlers_.place(kBiosHardwareDummy, [this] { out(kPicCommandPort, kPicEndOfInterrupt); });
  handlers_.place(kBiosTimerTick, [this] {
    countTimerTick(memory_);
    out(kPicCommandPort, kPicEndOfInterrupt);
  });
  for (int vector = 0; vector < 256; ++vector) vectors_.write(static_cast<std::uint8_t>(vector), kBiosDummyReturn);
  for (std::uint8_t line = 0; line < 8; ++line) {
    vectors_.write(static_cast<std::uint8_t>(kPicVectorBase + line), line == 0 ? kBiosTimerTick : kBiosHardwareDummy);
  }
  pic_.writePort(kPicMaskPort, 0xB8);  // as the BIOS leaves it: timer, keyboard, cascade and floppy open
}

void Machine::fitDisplayAdapter(DisplayAdapter adapter) {
  adapter_ = adapter;
  // 3BCh..3BEh stay with whoever holds them: the printer port of a monochrome card.
  unmapPorts(hercules_port::kFirst, hercules_port::kStatus + 1);
  unmapPorts(hercules_port::kConfigSwitch, cga_port::kLast);
  if (window_.device == &egaVga_) mapMemoryWindow(0, 0, nullptr);
  switch (adapter) {
    case DisplayAdapter::Cga: mapPorts(cga_port::kFirst, cga_port::kLast, cga_); break;
    case DisplayAdapter::Hercules:
      mapPorts(hercules_port::kFirst, hercules_port::kStatus + 1, hercules_);
      mapPorts(hercules_port::kConfigSwitch, hercules_port::kConfigSwitch, hercules_);
      break;
    case DisplayAdapter::Ega:
    case DisplayAdapter::Vga:
      egaVga_.setVga(adapter == DisplayAdapter::Vga);
      mapPorts(ega_port::kAttribute, ega_port::kGraphicsData, egaVga_);
      mapPorts(cga_port::kFirst, cga_port::kLast, egaVga_);
      mapMemoryWindow(physicalAddress(kPlanarSegment, 0), kPlaneBytes, &egaVga_);
      break;
  }
  const bool mono = adapter == DisplayAdapter::Hercules;
  std::uint16_t equipment = memory_.read16(bda::kSegment, bda::kEquipmentWord);
  equipment = static_cast<std::uint16_t>((equipment & ~0x0030) | (mono ? 0x0030 : 0x0020));
  memory_.write16(bda::kSegment, bda::kEquipmentWord, equipment);
  video_.setMode(mono ? kModeMonoText : kModeColourText);
}

void Machine::mapPorts(std::uint16_t first, std::uint16_t last, PortDevice& device) {
  auto known = std::find(devices_.begin(), devices_.end(), &device);
  if (known == devices_.end()) {
    devices_.push_back(&device);
    known = devices_.end() - 1;
  }
  const auto index = static_cast<std::uint8_t>(known - devices_.begin());
  for (std::uint32_t port = first; port <= last; ++port) portOwner_[port] = index;
}

void Machine::unmapPorts(std::uint16_t first, std::uint16_t last) {
  for (std::uint32_t port = first; port <= last; ++port) portOwner_[port] = kNoDevice;
}

std::uint8_t Machine::inOtherDevice(std::uint8_t owner, std::uint16_t port) {
  if (owner == kPitDevice) return pit_.readPort(port);
  if (owner == kPicDevice) return pic_.readPort(port);
  return owner == kNoDevice ? 0xFF : devices_[owner]->readPort(port);
}

void Machine::outOtherDevice(std::uint8_t owner, std::uint16_t port, std::uint8_t value) {
  if (owner == kPitDevice) {
    pit_.writePort(port, value);
  } else if (uartOf(owner) < kComPorts) {
    uarts_[uartOf(owner)].writePort(port, value);
  } else if (owner != kNoDevice) {
    devices_[owner]->writePort(port, value);
  }
}

std::uint16_t Machine::readTimerCountOnTheBus() {
  const InterruptsOff off(*this);
  out(kPitControlPort, kPitLatchChannel0);
  const std::uint8_t low = in(kPitChannel0Port);
  const std::uint8_t high = in(kPitChannel0Port);
  return static_cast<std::uint16_t>(low | (high << 8));
}

void Machine::enableInterrupts() {
  interruptsEnabled_ = true;
  if (pic_.interruptPending()) serviceInterrupts();
}

void Machine::serviceInterrupts() {
  while (interruptsEnabled_ && pic_.interruptPending()) {
    const std::uint8_t vector = pic_.acknowledge();
    // The CPU enters the handler with interrupts off and IRET turns them on again. A far
    // pointer with no code behind it is taken as an IRET.
    interruptsEnabled_ = false;
    if (const InterruptHandler* handler = handlers_.find(vectors_.read(vector))) (*handler)();
    interruptsEnabled_ = true;
  }
}

void Machine::attachSignal(std::size_t comIndex, SignalSource& source) {
  signals_[comIndex] = AttachedSignal{&source, {}, 0, 0};
  anySignal_ = true;
  nextPull_ = 0;
}

void Machine::detachSignal(std::size_t comIndex) {
  signals_[comIndex] = AttachedSignal{};
  anySignal_ =
      std::any_of(signals_.begin(), signals_.end(), [](const AttachedSignal& s) { return s.source != nullptr; });
  findNextEdge();
}

bool Machine::signalsExhausted() const {
  return std::all_of(signals_.begin(), signals_.end(), [](const AttachedSignal& s) {
    return s.source == nullptr || (s.next == s.edges.size() && s.source->exhausted());
  });
}

// A source is asked again only once machine time has passed what it was last asked for, and
// then as far ahead as it allows, so that a stored input is asked a few times a second rather
// than at every wait.
void Machine::pullEdges(std::uint64_t until) {
  bool pulled = false;
  nextPull_ = ~std::uint64_t{0};
  for (AttachedSignal& s : signals_) {
    if (s.source == nullptr) continue;
    if (until < s.askAgainAt) {
      nextPull_ = std::min(nextPull_, s.askAgainAt);
      continue;
    }
    s.edges.erase(s.edges.begin(), s.edges.begin() + static_cast<std::ptrdiff_t>(s.next));
    s.next = 0;
    const std::uint64_t ahead = s.source->readAheadCounts();
    const std::uint64_t asked = ahead > ~until ? ~std::uint64_t{0} : until + ahead;
    s.source->collectEdges(asked, s.edges);
    s.askAgainAt = asked == ~std::uint64_t{0} ? asked : asked + 1;
    nextPull_ = std::min(nextPull_, s.askAgainAt);
    pulled = true;
  }
  if (pulled) findNextEdge();
}

void Machine::findNextEdge() {
  nextEdge_ = ~std::uint64_t{0};
  portsWithEdges_ = 0;
  for (std::size_t i = 0; i < kComPorts; ++i) {
    const AttachedSignal& s = signals_[i];
    if (s.next == s.edges.size()) continue;
    portsWithEdges_ |= 1u << i;
    if (s.edges[s.next] < nextEdge_) {
      nextEdge_ = s.edges[s.next];
      nextEdgePort_ = i;
    }
  }
}

void Machine::deliverEdge(std::size_t comIndex) {
  AttachedSignal& s = signals_[comIndex];
  ++s.next;
  uarts_[comIndex].toggleInput(kSignalInput);
  if (interruptsEnabled_ && pic_.interruptPending()) serviceInterrupts();
  // Usually only one port hears a signal: then its next edge is the next of all.
  if (portsWithEdges_ == 1u << comIndex && s.next < s.edges.size()) {
    nextEdge_ = s.edges[s.next];
  } else {
    findNextEdge();
  }
}

// Everything due up to `counts`, in time order: timer ticks and signal edges, each with the
// clock at its own instant (an event the clock has already passed is taken at once).
void Machine::runEventsUntil(std::uint64_t counts) {
  if (interruptsEnabled_ && pic_.interruptPending()) serviceInterrupts();  // raised from outside
  for (;;) {
    std::uint64_t next = std::min(nextTick_, nextEdge_);
    // Edges are collected about a second of machine time at a time, so that a long wait (a
    // key script's, a headless run's wait for the next key) never holds all of a recording's.
    while (next >= nextPull_ && nextPull_ <= counts && anySignal_) {
      pullEdges(counts - nextPull_ <= kTimerCountsPerSecond ? counts : nextPull_ + kTimerCountsPerSecond);
      next = std::min(nextTick_, nextEdge_);
    }
    if (next > counts) return;
    clock_.advanceTo(next);
    if (nextTick_ <= nextEdge_) {
      nextTick_ += kTimerTickCounts;
      pic_.setLine(0, true);  // the timer's output rises once a cycle: one request
      pic_.setLine(0, false);
      if (interruptsEnabled_ && pic_.interruptPending()) serviceInterrupts();
    } else {
      deliverEdge(nextEdgePort_);
    }
  }
}

void Machine::mapMemoryWindow(std::uint32_t firstAddress, std::uint32_t length, MemoryWindow* window) {
  window_ = {firstAddress, length, window};
}

std::uint8_t Machine::peek(std::uint16_t segment, std::uint16_t offset) {
  const std::uint32_t address = physicalAddress(segment, offset);
  if (window_.device != nullptr && address - window_.first < window_.length) {
    return window_.device->readMemory(address - window_.first);
  }
  return memory_.read8(segment, offset);
}

void Machine::poke(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) {
  const std::uint32_t address = physicalAddress(segment, offset);
  if (window_.device != nullptr && address - window_.first < window_.length) {
    window_.device->writeMemory(address - window_.first, value);
    return;
  }
  memory_.write8(segment, offset, value);
}

void Machine::pokeBlock(std::uint16_t segment, std::uint16_t offset, std::span<const std::uint8_t> bytes) {
  const std::uint32_t address = physicalAddress(segment, offset);
  const bool inWindow = window_.device != nullptr && address - window_.first < window_.length &&
                        address - window_.first + bytes.size() <= window_.length;
  if (inWindow && offset + bytes.size() <= 0x10000) {
    window_.device->writeMemoryBlock(address - window_.first, bytes);
    return;
  }
  for (const std::uint8_t b : bytes) poke(segment, offset++, b);
}

void Machine::advanceTo(std::uint64_t counts) {
  runEventsUntil(counts);
  clock_.advanceTo(counts);
  if (host_ != nullptr) host_->timeAdvanced(*this);
}

void Machine::delay(std::uint32_t milliseconds) {
  advanceTo(clock_.now() + countsFromMilliseconds(milliseconds));
}

// The host looks for keys. If it waited, that time passes here as in any other wait: the
// timer ticks and the signal edges up to its instant run in time order, so the time of day
// runs and live sources are drained.
void Machine::askHostForKeys(bool blocking) {
  if (const std::optional<std::uint64_t> waitedUntil = host_->serviceKeyboard(*this, blocking)) {
    advanceTo(*waitedUntil);
  }
}

bool Machine::keyWaiting() {
  if (host_ != nullptr && keyboard_.empty()) askHostForKeys(false);
  return !keyboard_.empty();
}

Keystroke Machine::readKey() {
  if (host_ != nullptr && keyboard_.empty()) askHostForKeys(false);
  while (keyboard_.empty()) {
    if (closeRequested_) {
      closeRequested_ = false;
      throw CloseRequest{};
    }
    if (host_ == nullptr) terminate(0);  // nobody can ever type: end rather than hang
    askHostForKeys(true);
  }
  lastKeyTakenAt_ = clock_.now();
  return *keyboard_.pop();
}

void Machine::bell() {
  if (host_ != nullptr) host_->bell(*this);
}

void Machine::requestClose() {
  closeRequested_ = true;
  keyboard_.pushKeystroke({0x1B, scan::kEsc});
}

void Machine::terminate(int exitCode) {
  throw ProgramExit{exitCode};
}

}  // namespace korva::platform
