/*
 * Drives the tone demodulator on a serial port and turns its edges into tone periods and gray
 * levels. The port is set first, then the demodulator is installed, which holds off the timer
 * tick, hooks the interrupt vector and lets the UART report modem status changes. From then on
 * each edge interrupt reads the timer and updates the shared period fields, which foreground code
 * polls. Removal closes the interrupt sources before it gives the vector back.
 */
#include "capture/demodulator.h"

#include <algorithm>

#include "platform/dos/dos_vectors.h"
#include "platform/machine.h"
#include "platform/pc/pic8259.h"
#include "platform/pc/tick_wait.h"
#include "platform/pc/uart8250.h"
#include "platform/pc/wrap16.h"

namespace korva::capture {
namespace {

namespace uart = platform::uart;

constexpr std::uint8_t kTimerTickBit = 0x01;
constexpr std::uint8_t kLineControlPlain = 0x00;  // DLAB off, so the interrupt enable register answers
// On PC serial ports OUT2 gates the UART's interrupt onto the bus; without it no edge reaches the
// controller.
constexpr std::uint8_t kModemControlOn = uart::kMcrRts | uart::kMcrOut1 | uart::kMcrOut2;  // DTR stays off
constexpr std::uint8_t kEnableModemStatus = uart::kIerModemStatus;
constexpr std::uint8_t kInterruptsOff = 0x00;

}  // namespace

void buildGrayTable(GrayTable& table, std::uint16_t whitePeriod, std::uint16_t blackPeriod) {
  constexpr int kLast = static_cast<int>(kGrayTableSize) - 1;
  const int w = whitePeriod;
  const int b = blackPeriod;
  for (int i = 0; i <= std::min(w, kLast); ++i) table[static_cast<std::size_t>(i)] = 15;
  if (b > w) {
    for (int i = w; i <= std::min(b, kLast); ++i) {
      // With white 100 and black 128, period 100 gives 28 * 14 / 28 + 1 = 15, period 114 gives 8
      // and period 127 gives 1.
      const std::int32_t level = static_cast<std::int32_t>(b - i) * 14 / (b - w) + 1;
      table[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(level);
    }
  }
  // Runs last so that black wins at its own corner, where the ramp left a 1, and over the white
  // entries when the corners are equal or reversed.
  for (int i = b; i <= kLast; ++i) table[static_cast<std::size_t>(i)] = 0;
}

Demodulator::Demodulator(platform::Machine& machine)
    : machine_(machine), handlerAddress_(machine.interruptHandlers().add([this] { demodulatorEdge(); })) {}

Demodulator::~Demodulator() {
  // Only the handler's registration ends here; the vector is given back by removeDemodulator,
  // which has to run first.
  machine_.interruptHandlers().remove(handlerAddress_);
}

void Demodulator::setDemodulatorPort(std::uint16_t base, std::int16_t irqLine) {
  link_.irqLine = irqLine;
  link_.modemStatusPort = static_cast<std::uint16_t>(base + uart::kModemStatus);
  link_.modemControlPort = static_cast<std::uint16_t>(base + uart::kModemControl);
  link_.lineControlPort = static_cast<std::uint16_t>(base + uart::kLineControl);
  link_.interruptEnablePort = static_cast<std::uint16_t>(base + uart::kInterruptEnable);
  // The low byte of a 16-bit 1 shl irqLine: 0 for a line above 7.
  const auto shift = static_cast<std::uint16_t>(irqLine);
  link_.irqMask = static_cast<std::uint8_t>(shift < 8 ? 1u << shift : 0u);
  // Remove an installed demodulator before changing its port: with the flag cleared,
  // removeDemodulator returns early and the saved vector is not restored.
  link_.installed = false;
  periodSum_ = 0;
}

void Demodulator::setDemodulatorPort(const config::Configuration& configuration) {
  const auto base = config::uartBaseOf(configuration.settings.comPort);
  if (base) setDemodulatorPort(*base, static_cast<std::int16_t>(configuration.settings.interruptNumber));
}

std::uint16_t Demodulator::readTimer() {
  return platform::readTimerCount(machine_);
}

void Demodulator::maskTimerTick() {
  machine_.out(platform::kPicMaskPort, machine_.in(platform::kPicMaskPort) | kTimerTickBit);
}

void Demodulator::unmaskTimerTick() {
  machine_.out(platform::kPicMaskPort, machine_.in(platform::kPicMaskPort) & static_cast<std::uint8_t>(~kTimerTickBit));
}

void Demodulator::installDemodulator() {
  // A second pass would save this object's own handler as the vector to restore.
  if (link_.installed) return;
  maskTimerTick();
  if (lineOnController()) {
    link_.savedVector = platform::getInterruptVector(machine_, vectorNumber());
    // Written straight into the table, as the program has always done it.
    {
      // An interrupt between the two halves of the entry would jump to a mixed address.
      const platform::InterruptsOff off(machine_);
      machine_.interruptVectors().write(vectorNumber(), handlerAddress_);
    }
  }
  pixelDeadline = readTimer();
  scopeDeadline = pixelDeadline;
  if (lineOnController()) {
    // The line opens only now that its vector points at the handler.
    const platform::InterruptsOff off(machine_);
    machine_.out(platform::kPicMaskPort,
                 machine_.in(platform::kPicMaskPort) & static_cast<std::uint8_t>(~link_.irqMask));
  }
  machine_.out(link_.lineControlPort, kLineControlPlain);
  machine_.out(link_.modemControlPort, kModemControlOn);
  machine_.out(link_.interruptEnablePort, kEnableModemStatus);
  link_.installed = true;
}

void Demodulator::removeDemodulator() {
  // Comes before the installed check, so the tick resumes even when nothing was hooked.
  unmaskTimerTick();
  if (!link_.installed) return;
  link_.installed = false;
  if (lineOnController()) {
    const platform::InterruptsOff off(machine_);
    machine_.out(platform::kPicMaskPort, machine_.in(platform::kPicMaskPort) | link_.irqMask);
  }
  machine_.out(link_.interruptEnablePort, kInterruptsOff);
  // Last, when the line is masked and the UART silent, so no edge can enter the old handler.
  if (lineOnController()) platform::setInterruptVector(machine_, vectorNumber(), link_.savedVector);
}

void Demodulator::waitScopeTick() {
  platform::waitTick(machine_, scopeDeadline, kScopeTickCounts);
}

void Demodulator::buildGrayTable(const config::Settings& settings) {
  capture::buildGrayTable(grayTable_, settings.whitePeriod, settings.blackPeriod);
}

// One fixed sequence, entered with interrupts off: end of interrupt first, then the timer,
// so the delay from edge to reading is the same at every edge and cancels in the periods.
void Demodulator::demodulatorEdge() {
  machine_.out(platform::kPicCommandPort, platform::kPicEndOfInterrupt);
  const std::uint16_t now = readTimer();
  const std::uint16_t interval = platform::wrapDifference16(lastEdgeCount_, now);
  lastEdgeCount_ = now;
  // Two successive half cycles make one full cycle, whatever their balance: 600 and 400 counts
  // give 1000. The first edges after installing still include an interval from an older reading.
  periodSum_ = static_cast<std::uint16_t>(lastInterval_ + interval);
  lastInterval_ = interval;
  // Reading the modem status register clears the UART's pending change, without which it would
  // raise no new interrupt.
  machine_.in(link_.modemStatusPort);
  machine_.in(link_.modemStatusPort);
}

}  // namespace korva::capture
