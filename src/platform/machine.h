// The emulated PC: memory, clock, keyboard and video BIOS, wired together, with the host
// that binds it to the real world. Devices know nothing of each other; this class does the
// wiring and owns the one clock.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/bios/video_bios.h"
#include "platform/dos/dos_clock.h"
#include "platform/host_port.h"
#include "platform/host_status.h"
#include "platform/pc/battery_clock.h"
#include "platform/pc/cga.h"
#include "platform/pc/ega_vga.h"
#include "platform/pc/hercules.h"
#include "platform/pc/interrupt_vectors.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/machine_clock.h"
#include "platform/pc/physical_memory.h"
#include "platform/pc/pic8259.h"
#include "platform/pc/pit8253.h"
#include "platform/pc/port_device.h"
#include "platform/pc/signal_source.h"
#include "platform/pc/uart8250.h"

namespace korva::platform {

// The display adapter the machine is fitted with, which decides the text mode it starts in.
enum class DisplayAdapter : std::uint8_t { Cga, Ega, Hercules, Vga };

// The serial ports: UART base addresses of COM1..COM4 and the interrupt line each card is
// jumpered to (the lines the program's configuration screen proposes for each port).
inline constexpr std::size_t kComPorts = 4;
inline constexpr std::array<std::uint16_t, kComPorts> kComBases = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
inline constexpr std::array<std::uint8_t, kComPorts> kComIrqLines = {4, 3, 5, 2};
// A signal edge inverts this modem-status input of the port's UART.
inline constexpr ModemInput kSignalInput = ModemInput::Cts;

// Where the BIOS's handlers sit in the ROM.
inline constexpr FarPointer kBiosTimerTick{0xFEA5, 0xF000};      // INT 08h
inline constexpr FarPointer kBiosHardwareDummy{0xFF23, 0xF000};  // other IRQs: end of interrupt only
inline constexpr FarPointer kBiosDummyReturn{0xFF53, 0xF000};    // IRET

class Machine {
 public:
  Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  PhysicalMemory& memory() { return memory_; }
  const PhysicalMemory& memory() const { return memory_; }
  MachineClock& clock() { return clock_; }
  const MachineClock& clock() const { return clock_; }
  Keyboard& keyboard() { return keyboard_; }
  VideoBios& video() { return video_; }
  const VideoBios& video() const { return video_; }
  // All three cards exist; only the fitted one answers on the port bus and at A000h.
  Cga& cga() { return cga_; }
  const Cga& cga() const { return cga_; }
  Hercules& hercules() { return hercules_; }
  const Hercules& hercules() const { return hercules_; }
  EgaVga& egaVga() { return egaVga_; }
  const EgaVga& egaVga() const { return egaVga_; }

  void attachHost(HostPort& host) { host_ = &host; }
  // What the program reports to the host outside the emulated screen.
  HostStatus& status() { return status_; }
  const HostStatus& status() const { return status_; }

  // The interrupt hardware and the serial ports (COM index 0..3).
  Pit8253& pit() { return pit_; }
  Pic8259& pic() { return pic_; }
  Uart8250& uart(std::size_t comIndex) { return uarts_[comIndex]; }
  InterruptVectors& interruptVectors() { return vectors_; }
  InterruptHandlers& interruptHandlers() { return handlers_; }
  BatteryClock& batteryClock() { return batteryClock_; }
  DosClock& dosClock() { return dosClock_; }
  // DOS boot: the DOS date and time of day come from the battery clock.
  void startClocks() { dosClock_.startFrom(batteryClock_.now()); }

  // CLI and STI. Interrupts can only arrive while machine time moves, but a request that
  // came while they were off is taken as soon as they are on again.
  void disableInterrupts() { interruptsEnabled_ = false; }
  void enableInterrupts();
  bool interruptsEnabled() const { return interruptsEnabled_; }

  // What a COM port hears. While machine time advances, the edges of every attached source
  // are delivered in time order, each one inverting kSignalInput of the port's UART with the
  // clock standing at the edge's instant. The source must outlive the machine or be detached.
  void attachSignal(std::size_t comIndex, SignalSource& source);
  void detachSignal(std::size_t comIndex);
  // True when every attached source has run dry (and also when none is attached).
  bool signalsExhausted() const;

  // The I/O port bus: IN and OUT go to the device mapped at the port; an unmapped port
  // reads FFh and ignores writes, as on a PC. Both are small and inline, for every edge's
  // handler: IN from a UART and OUT to the interrupt controller call the chip directly (their
  // classes are final); other ports go out of line, other devices through the port device
  // interface.
  void mapPorts(std::uint16_t first, std::uint16_t last, PortDevice& device);
  void unmapPorts(std::uint16_t first, std::uint16_t last);
  std::uint8_t in(std::uint16_t port) {
    const std::uint8_t owner = portOwner_[port];
    const std::size_t com = uartOf(owner);
    const std::uint8_t value = com < kComPorts ? uarts_[com].readPort(port) : inOtherDevice(owner, port);
    if (interruptsEnabled_ && pic_.interruptPending()) [[unlikely]] serviceInterrupts();
    return value;
  }
  void out(std::uint16_t port, std::uint8_t value) {
    const std::uint8_t owner = portOwner_[port];
    if (owner == kPicDevice) {
      pic_.writePort(port, value);
    } else {
      outOtherDevice(owner, port, value);
    }
    // Unmasking a line or enabling a UART may let a waiting request through at once.
    if (interruptsEnabled_ && pic_.interruptPending()) [[unlikely]] serviceInterrupts();
  }

  // Channel 0 read the way the program reads it: the counter-latch command, the low byte and
  // the high byte, with interrupts held off. Every pixel and every edge reads it, so when the
  // timer's ports are its own the three accesses go to it at once; a request that came in
  // meanwhile is taken at the end, as when interrupts come on again.
  std::uint16_t readTimerCount() {
    if (portOwner_[kPitControlPort] != kPitDevice || portOwner_[kPitChannel0Port] != kPitDevice) [[unlikely]] {
      return readTimerCountOnTheBus();
    }
    pit_.writePort(kPitControlPort, kPitLatchChannel0);
    const std::uint8_t low = pit_.readPort(kPitChannel0Port);
    const std::uint8_t high = pit_.readPort(kPitChannel0Port);
    if (interruptsEnabled_ && pic_.interruptPending()) [[unlikely]] serviceInterrupts();
    return static_cast<std::uint16_t>(low | (high << 8));
  }

  // The CPU's view of memory: a mapped window (such as the EGA/VGA planes) takes accesses to
  // its range while it is enabled; everything else is plain memory.
  void mapMemoryWindow(std::uint32_t firstAddress, std::uint32_t length, MemoryWindow* window);
  std::uint8_t peek(std::uint16_t segment, std::uint16_t offset);
  void poke(std::uint16_t segment, std::uint16_t offset, std::uint8_t value);
  // A string move (REP MOVSB) of `bytes` to segment:offset on, as poke byte by byte.
  void pokeBlock(std::uint16_t segment, std::uint16_t offset, std::span<const std::uint8_t> bytes);

  // Fits the adapter: a Hercules card comes up in monochrome text (mode 7 at B000h), the
  // others in colour text (mode 3 at B800h). The card's ports (3B0h..3BFh Hercules,
  // 3D0h..3DFh CGA, 3C0h..3CFh and 3D0h..3DFh EGA/VGA) and, for EGA/VGA, the A000h window go
  // to it.
  void fitDisplayAdapter(DisplayAdapter adapter);
  DisplayAdapter displayAdapter() const { return adapter_; }

  // Machine time moves only through these waits and the host's waits for a key.
  void advanceTo(std::uint64_t counts);
  void delay(std::uint32_t milliseconds);

  // INT 16h: AH=01h (is a key waiting?) and AH=00h (wait for a key and take it). Both ask
  // the host when the buffer is empty, and the time it waited passes as through advanceTo.
  bool keyWaiting();
  Keystroke readKey();
  // The machine-time instant the program last took a key from the buffer (nothing yet: none).
  std::optional<std::uint64_t> lastKeyTakenAt() const { return lastKeyTakenAt_; }

  void bell();

  // The host's request to end the session (window closed): an Esc goes into the buffer so
  // that a running screen returns, and the next blocking key read throws CloseRequest.
  void requestClose();

  // DOS function 4Ch.
  [[noreturn]] void terminate(int exitCode);

 private:
  PhysicalMemory memory_;
  MachineClock clock_;
  Keyboard keyboard_;
  Cga cga_;
  Hercules hercules_;
  EgaVga egaVga_;
  VideoBios video_;
  DisplayAdapter adapter_ = DisplayAdapter::Vga;
  HostPort* host_ = nullptr;
  HostStatus status_{clock_};

  void wireInterruptHardware();
  void askHostForKeys(bool blocking);
  void runEventsUntil(std::uint64_t counts);
  void pullEdges(std::uint64_t until);
  void findNextEdge();
  void deliverEdge(std::size_t comIndex);
  void serviceInterrupts();
  std::uint16_t readTimerCountOnTheBus();
  std::uint8_t inOtherDevice(std::uint8_t owner, std::uint16_t port);
  void outOtherDevice(std::uint8_t owner, std::uint16_t port, std::uint8_t value);

  Pit8253 pit_{clock_};
  Pic8259 pic_;
  std::array<Uart8250, kComPorts> uarts_{Uart8250{kComBases[0]}, Uart8250{kComBases[1]}, Uart8250{kComBases[2]},
                                         Uart8250{kComBases[3]}};
  InterruptVectors vectors_{memory_};
  InterruptHandlers handlers_;
  BatteryClock batteryClock_{clock_};
  DosClock dosClock_{memory_};
  bool interruptsEnabled_ = true;
  bool inInterrupt_ = false;
  std::uint64_t nextTick_ = kTimerTickCounts;
  struct AttachedSignal {
    SignalSource* source = nullptr;
    std::vector<std::uint64_t> edges;  // collected; those from `next` on are not yet delivered
    std::size_t next = 0;
    std::uint64_t askAgainAt = 0;  // the edges up to just before this instant are collected
  };
  std::array<AttachedSignal, kComPorts> signals_{};
  bool anySignal_ = false;
  std::uint64_t nextPull_ = 0;  // the first instant at which a source must be asked again
  std::uint64_t nextEdge_ = ~std::uint64_t{0};
  std::size_t nextEdgePort_ = 0;
  unsigned portsWithEdges_ = 0;  // a bit for each port with edges not yet delivered
  // IN and OUT run for every timer read and every signal edge: each port names its device by
  // a byte, an index into devices_, where the interrupt hardware has fixed places.
  static constexpr std::uint8_t kNoDevice = 0;
  static constexpr std::uint8_t kPicDevice = 1;
  static constexpr std::uint8_t kPitDevice = 2;
  static constexpr std::uint8_t kFirstUartDevice = 3;
  // The COM index of a UART's device byte; kComPorts or more for any other device.
  static constexpr std::size_t uartOf(std::uint8_t owner) { return std::size_t{owner} - kFirstUartDevice; }
  std::vector<std::uint8_t> portOwner_ = std::vector<std::uint8_t>(0x10000, kNoDevice);
  std::vector<PortDevice*> devices_ = {nullptr, &pic_, &pit_, &uarts_[0], &uarts_[1], &uarts_[2], &uarts_[3]};
  struct Window {
    std::uint32_t first = 0;
    std::uint32_t length = 0;
    MemoryWindow* device = nullptr;
  };
  Window window_;
  bool closeRequested_ = false;
  std::optional<std::uint64_t> lastKeyTakenAt_;
};

// Holds CPU interrupts off for a scope and puts the flag back as it was (PUSHF, CLI ... POPF).
class InterruptsOff {
 public:
  explicit InterruptsOff(Machine& machine) : machine_(machine), wasEnabled_(machine.interruptsEnabled()) {
    machine_.disableInterrupts();
  }
  ~InterruptsOff() {
    if (wasEnabled_) machine_.enableInterrupts();
  }
  InterruptsOff(const InterruptsOff&) = delete;
  InterruptsOff& operator=(const InterruptsOff&) = delete;

 private:
  Machine& machine_;
  bool wasEnabled_;
};

}  // namespace korva::platform
