// The LPT port's registers as a program drives them: status for each state of the printer,
// the strobe handshake, and where a print job starts and ends.
#include "platform/pc/parallel_port.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/bios/bios_data_area.h"
#include "platform/machine.h"

namespace korva::platform {
namespace {

class LogPrinter : public Printer {
 public:
  bool startJob() override {
    log.push_back("start");
    return canStart;
  }
  bool takeByte(std::uint8_t value) override {
    log.push_back(std::string(1, static_cast<char>(value)));
    return canTake;
  }
  bool endJob() override {
    log.push_back("end");
    return canEnd;
  }
  bool canStart = true;
  bool canTake = true;
  bool canEnd = true;
  std::vector<std::string> log;
};

constexpr std::uint16_t kBase = 0x278;
constexpr std::uint16_t kStatus = kBase + 1;
constexpr std::uint16_t kControl = kBase + 2;
constexpr std::uint8_t kReady = 0xDF;    // not busy, no acknowledge pulse, selected, no error
constexpr std::uint8_t kOffLine = 0xC7;  // not selected, error
constexpr std::uint8_t kNoPaper = 0xE7;  // nothing plugged in: paper out, not selected, error

struct Rig {
  Rig() { installParallelPort(machine, 1, port); }
  void strobe(char c) {
    machine.out(kBase, static_cast<std::uint8_t>(c));
    machine.out(kControl, 0x0D);
    machine.out(kControl, 0x0C);
  }
  Machine machine;
  LogPrinter printer;
  ParallelPort port{kBase, &printer};
};

TEST(ParallelPort, IsListedInTheBiosDataAreaAndReadsBackDataAndControl) {
  Rig rig;
  EXPECT_EQ(rig.machine.memory().read16(bda::kSegment, kBdaParallelPortTable + 2), kBase);
  rig.machine.out(kBase, 0x5A);
  EXPECT_EQ(rig.machine.in(kBase), 0x5A);
  EXPECT_EQ(rig.machine.in(kControl), 0xE4);  // initialise released, the unused bits high
  rig.machine.out(kStatus, 0x00);             // read-only
  EXPECT_EQ(rig.machine.in(kStatus), kReady);
  EXPECT_TRUE(rig.printer.log.empty());  // data and status alone print nothing
}

TEST(ParallelPort, AJobRunsFromInitialiseToTheReleaseOfSelect) {
  Rig rig;
  rig.machine.out(kControl, 0x08);  // initialise (pulled low) with select in
  rig.machine.out(kControl, 0x0C);
  rig.strobe('A');
  rig.strobe('B');
  EXPECT_TRUE(rig.port.jobOpen());
  rig.machine.out(kControl, 0x04);  // select released: the job is over
  EXPECT_FALSE(rig.port.jobOpen());
  rig.strobe('C');                  // a program that never initialises still prints: a new job
  rig.machine.out(kControl, 0x08);  // initialising again ends it and starts the next
  EXPECT_EQ(rig.printer.log, (std::vector<std::string>{"start", "A", "B", "end", "start", "C", "end", "start"}));
  rig.port.finishJob();
  EXPECT_EQ(rig.printer.log.back(), "end");
}

TEST(ParallelPort, APrinterThatCannotPrintIsOffLineUntilInitialisedAgain) {
  Rig rig;
  rig.printer.canStart = false;
  rig.machine.out(kControl, 0x08);
  EXPECT_EQ(rig.machine.in(kStatus), kOffLine);
  rig.strobe('A');  // dropped
  rig.printer.canStart = true;
  rig.machine.out(kControl, 0x0C);
  rig.machine.out(kControl, 0x08);
  EXPECT_EQ(rig.machine.in(kStatus), kReady);
  rig.printer.canTake = false;
  rig.machine.out(kControl, 0x0C);
  rig.strobe('B');
  EXPECT_EQ(rig.machine.in(kStatus), kOffLine);
  EXPECT_EQ(rig.printer.log, (std::vector<std::string>{"start", "start", "B"}));

  // A job that does not end whole leaves the printer off line until the next initialise.
  rig.printer.canTake = true;
  rig.printer.canEnd = false;
  rig.machine.out(kControl, 0x08);
  rig.machine.out(kControl, 0x0C);
  rig.strobe('C');
  EXPECT_EQ(rig.machine.in(kStatus), kReady);
  rig.machine.out(kControl, 0x04);
  EXPECT_EQ(rig.machine.in(kStatus), kOffLine);
  rig.printer.canEnd = true;
  rig.machine.out(kControl, 0x08);
  EXPECT_EQ(rig.machine.in(kStatus), kReady);

  ParallelPort empty(0x378, nullptr);
  installParallelPort(rig.machine, 0, empty);
  EXPECT_EQ(rig.machine.in(0x379), kNoPaper);
}

}  // namespace
}  // namespace korva::platform
