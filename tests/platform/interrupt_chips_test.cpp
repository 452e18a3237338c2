// The timer, interrupt controller and UART as the program reads and writes them.
#include <gtest/gtest.h>

#include <vector>

#include "platform/pc/machine_clock.h"
#include "platform/pc/pic8259.h"
#include "platform/pc/pit8253.h"
#include "platform/pc/uart8250.h"

namespace korva::platform {
namespace {

std::uint16_t readLatched(Pit8253& pit, MachineClock* moveBetween = nullptr, std::uint64_t to = 0) {
  pit.writePort(kPitControlPort, kPitLatchChannel0);
  const std::uint8_t low = pit.readPort(kPitChannel0Port);
  if (moveBetween != nullptr) moveBetween->advanceTo(to);
  const std::uint8_t high = pit.readPort(kPitChannel0Port);
  return static_cast<std::uint16_t>(low | high << 8);
}

TEST(Pit8253, FallsByTheMachineCountInEvenStepsAndWrapsAt65536) {
  MachineClock clock;
  Pit8253 pit(clock);
  EXPECT_EQ(readLatched(pit), 0);
  clock.advanceTo(1001);  // odd instants read as the even count before them
  EXPECT_EQ(readLatched(pit), 65536 - 1000);
  clock.advanceTo(65536 + 10);
  EXPECT_EQ(readLatched(pit), 65536 - 10);
  // One second of machine time moves the reading by 2,386,364 modulo 65536.
  clock.advanceTo(kTimerCountsPerSecond + 10);
  EXPECT_EQ(static_cast<std::uint16_t>(65536 - 10 - readLatched(pit)), kTimerCountsPerSecond % 65536);
}

TEST(Pit8253, LatchHoldsTheCountUntilBothBytesAreRead) {
  MachineClock clock;
  Pit8253 pit(clock);
  clock.advanceTo(0x1234);
  // 0x1234 counts in: the count is 0xEDCC. Moving a whole 256 counts between the two reads
  // would change the high byte of a live read.
  EXPECT_EQ(readLatched(pit, &clock, 0x1234 + 0x300), 0xEDCC);
  // Unlatched reads follow the live count.
  const std::uint8_t low = pit.readPort(kPitChannel0Port);
  const std::uint8_t high = pit.readPort(kPitChannel0Port);
  EXPECT_EQ(low | high << 8, Pit8253::countAt(0x1234 + 0x300));
}

TEST(Pic8259, MaskedRequestWaitsAndPriorityAndEndOfInterruptNest) {
  Pic8259 pic;
  pic.writePort(kPicMaskPort, 0xFF);
  pic.setLine(3, true);
  EXPECT_FALSE(pic.interruptPending());
  EXPECT_EQ(pic.readPort(kPicMaskPort), 0xFF);

  pic.writePort(kPicMaskPort, 0xF6);  // lines 0 and 3 open
  ASSERT_TRUE(pic.interruptPending());
  EXPECT_EQ(pic.acknowledge(), 0x0B);

  // While line 3 is in service another request on it waits; line 0 comes through.
  pic.setLine(3, false);
  pic.setLine(3, true);
  EXPECT_FALSE(pic.interruptPending());
  pic.setLine(0, true);
  ASSERT_TRUE(pic.interruptPending());
  EXPECT_EQ(pic.acknowledge(), 0x08);

  // A non-specific end of interrupt ends the highest-priority one in service (line 0), then line 3.
  pic.writePort(kPicCommandPort, kPicEndOfInterrupt);
  EXPECT_EQ(pic.inService(), 0x08);
  EXPECT_FALSE(pic.interruptPending());
  pic.writePort(kPicCommandPort, kPicEndOfInterrupt);
  ASSERT_TRUE(pic.interruptPending());
  EXPECT_EQ(pic.acknowledge(), 0x0B);
}

TEST(Pic8259, EdgeTriggeredALineHeldHighRequestsOnce) {
  Pic8259 pic;
  pic.writePort(kPicMaskPort, 0x00);
  pic.setLine(4, true);
  EXPECT_EQ(pic.acknowledge(), 0x0C);
  pic.writePort(kPicCommandPort, kPicEndOfInterrupt);
  pic.setLine(4, true);
  EXPECT_FALSE(pic.interruptPending());
}

struct UartFixture : ::testing::Test {
  static constexpr std::uint16_t kBase = 0x2F8;
  static constexpr std::uint8_t kLine = 3;
  Uart8250 uart{kBase};
  Pic8259 pic;
  void SetUp() override {
    uart.connectInterrupt(pic, kLine);
    pic.writePort(kPicMaskPort, 0x00);
  }
  bool lineHigh() const { return (pic.lineLevels() & (1u << kLine)) != 0; }
  std::uint8_t read(std::uint16_t reg) { return uart.readPort(static_cast<std::uint16_t>(kBase + reg)); }
  void write(std::uint16_t reg, std::uint8_t value) { uart.writePort(static_cast<std::uint16_t>(kBase + reg), value); }
};

TEST_F(UartFixture, ModemStatusDeltasSetByChangesAndClearedByReading) {
  uart.toggleInput(ModemInput::Cts);
  EXPECT_EQ(read(uart::kModemStatus), uart::kMsrCts | uart::kMsrDeltaCts);
  EXPECT_EQ(read(uart::kModemStatus), uart::kMsrCts);
  uart.toggleInput(ModemInput::Cts);
  EXPECT_EQ(read(uart::kModemStatus), uart::kMsrDeltaCts);

  // The ring indicator reports only its trailing edge.
  uart.setInput(ModemInput::Ri, true);
  EXPECT_EQ(read(uart::kModemStatus), uart::kMsrRi);
  uart.setInput(ModemInput::Ri, false);
  EXPECT_EQ(read(uart::kModemStatus), uart::kMsrTrailingRi);

  uart.setInput(ModemInput::Dsr, true);
  uart.setInput(ModemInput::Dcd, true);
  EXPECT_EQ(read(uart::kModemStatus), uart::kMsrDsr | uart::kMsrDcd | uart::kMsrDeltaDsr | uart::kMsrDeltaDcd);
}

TEST_F(UartFixture, InterruptNeedsModemStatusEnableAndOut2) {
  struct Case {
    std::uint8_t ier;
    std::uint8_t mcr;
    bool output;
  };
  const Case cases[] = {
      {0x08, 0x0E, true}, {0x08, 0x06, false}, {0x07, 0x0E, false}, {0x00, 0x08, false}, {0x08, 0x08, true},
  };
  for (const Case& c : cases) {
    write(uart::kInterruptEnable, 0);
    read(uart::kModemStatus);
    write(uart::kModemControl, c.mcr);
    write(uart::kInterruptEnable, c.ier);
    uart.toggleInput(ModemInput::Cts);
    EXPECT_EQ(uart.interruptOutput(), c.output) << "IER " << int{c.ier} << " MCR " << int{c.mcr};
    // The controller's line follows the output, and its rise latches a request.
    EXPECT_EQ(lineHigh(), c.output);
    EXPECT_EQ(pic.requests() != 0, c.output);
    EXPECT_EQ(read(uart::kInterruptId), (c.ier & 0x08) != 0 ? 0x00 : 0x01);
    read(uart::kModemStatus);  // acknowledging drops the output
    EXPECT_FALSE(uart.interruptOutput());
    EXPECT_FALSE(lineHigh());
    if (c.output) {
      EXPECT_EQ(pic.acknowledge(), kPicVectorBase + kLine);
      pic.writePort(kPicCommandPort, kPicEndOfInterrupt);
    }
  }
}

TEST_F(UartFixture, DivisorLatchHidesTheInterruptEnableRegister) {
  write(uart::kLineControl, uart::kLcrDivisorLatch);
  write(uart::kData, 0x0C);
  write(uart::kInterruptEnable, 0x00);
  EXPECT_EQ(uart.interruptEnable(), 0);
  EXPECT_EQ(uart.divisor(), 0x000C);
  write(uart::kLineControl, 0x00);  // what the program writes: base + 1 is the IER again
  write(uart::kInterruptEnable, 0x08);
  EXPECT_EQ(read(uart::kInterruptEnable), 0x08);
  EXPECT_EQ(uart.divisor(), 0x000C);
}

}  // namespace
}  // namespace korva::platform
