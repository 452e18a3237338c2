#include "host/printer/host_printer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "support/test_support.h"

namespace korva::host {
namespace {

using namespace std::chrono_literals;

// Short limits, so that a stuck target costs the test little, yet long enough for a loaded
// machine to start a command's shell before its target counts as stalled.
constexpr PrinterLimits kQuick{800ms, 300ms};

struct JobResult {
  bool started = false;
  std::size_t taken = 0;  // bytes takeByte accepted
  bool ended = false;
  std::chrono::milliseconds took{};
  std::string failure;
};

// One job of `bytes` bytes, as the port hands them over: start, a byte at a time, end.
JobResult printJob(HostPrinter& printer, std::size_t bytes) {
  const auto start = std::chrono::steady_clock::now();
  JobResult r;
  r.started = printer.startJob();
  if (r.started) {
    while (r.taken < bytes && printer.takeByte(static_cast<std::uint8_t>('A' + r.taken % 26))) ++r.taken;
    r.ended = printer.endJob();
  }
  r.took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  r.failure = printer.lastFailure();
  return r;
}

HostPrinter commandPrinter(const std::string& command, PrinterLimits limits = kQuick) {
  return HostPrinter({PrinterTarget::Kind::Command, command}, 2, limits);
}

TEST(HostPrinter, ATargetThatTakesNoBytesIsNotReadyWithinTheStallLimit) {
  const struct {
    const char* what;
    std::string command;
    std::size_t bytes;  // 300 KB: more than the program's buffer and the pipe's together
  } cases[] = {
      {"a command that never reads", "exec sleep 2 >/dev/null 2>&1", 300'000},
      {"a command that stops reading", "head -c 70000 >/dev/null; exec sleep 2", 300'000},
      {"a command that never reads a small job", "exec sleep 2 >/dev/null 2>&1", 1000},
  };
  for (const auto& c : cases) {
    HostPrinter printer = commandPrinter(c.command);
    const JobResult r = printJob(printer, c.bytes);
    EXPECT_TRUE(r.started) << c.what;
    if (c.bytes > 200'000) {
      EXPECT_LT(r.taken, c.bytes) << c.what;  // the port stops taking them
    }
    EXPECT_FALSE(r.ended) << c.what;
    EXPECT_NE(r.failure.find("took no bytes for 800 ms"), std::string::npos) << c.what << ": " << r.failure;
    // The stall limit, then the end of the job's wait for the command: not 2 s.
    EXPECT_LT(r.took, 1900ms) << c.what;
    EXPECT_EQ(printer.checkLingeringCommands(), 1u) << c.what;  // left to finish
  }
}

TEST(HostPrinter, EveryWriteTheCloseAndTheExitStatusAreChecked) {
  test::ScratchDir scratch;
  const std::string fifo = (scratch.path() / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    const char* what;
    PrinterTarget target;
    std::size_t bytes;
    bool starts;
    const char* failure;  // a part of it
  } cases[] = {
      {"a small job to a full disk", {PrinterTarget::Kind::Path, "/dev/full"}, 100, true, "No space left"},
      {"a large job to a full disk", {PrinterTarget::Kind::Path, "/dev/full"}, 100'000, true, "No space left"},
      {"a command that fails", {PrinterTarget::Kind::Command, "cat >/dev/null; false"}, 100, true, "exited with status 1"},
      {"a command that never reads and fails", {PrinterTarget::Kind::Command, "exit 3"}, 100, true, "status 3"},
      {"a command killed", {PrinterTarget::Kind::Command, "kill -9 $$"}, 100, true, "signal 9"},
      {"no such command", {PrinterTarget::Kind::Command, "no-such-command-here 2>/dev/null"}, 100, true, "status 127"},
      {"a job cut short by the command", {PrinterTarget::Kind::Command, "head -c 10 >/dev/null"}, 200'000, true,
       "stopped reading"},
      {"a small job cut short by the command", {PrinterTarget::Kind::Command, "sleep 0.1; head -c 10 >/dev/null"}, 20'000,
       true, "bytes of the job unread"},
      {"a FIFO nobody reads", {PrinterTarget::Kind::Path, fifo}, 100, false, "No such device"},
      {"a folder that is not there", {PrinterTarget::Kind::Path, "/no/such/folder/x.prn"}, 100, false, "cannot open"},
  };
  for (const auto& c : cases) {
    HostPrinter printer(c.target, 2, kQuick);
    const JobResult r = printJob(printer, c.bytes);
    EXPECT_EQ(r.started, c.starts) << c.what;
    EXPECT_FALSE(r.ended) << c.what;
    EXPECT_NE(r.failure.find(c.failure), std::string::npos) << c.what << ": " << r.failure;
    EXPECT_LT(r.took, 1000ms) << c.what;
  }
}

TEST(HostPrinter, AJobThatArrivesWholeSucceedsAndTheNextStartsClean) {
  test::ScratchDir scratch;
  const std::string out = (scratch.path() / "jobs.out").string();
  HostPrinter printer = commandPrinter("cat >> '" + out + "'");
  EXPECT_TRUE(printJob(printer, 150'000).ended);
  EXPECT_TRUE(printJob(printer, 10).ended);
  EXPECT_EQ(test::readFileBytes(out).size(), 150'010u);

  HostPrinter full({PrinterTarget::Kind::Path, "/dev/full"}, 1, kQuick);
  EXPECT_FALSE(printJob(full, 10).ended);
  HostPrinter file({PrinterTarget::Kind::Path, out}, 1, kQuick);
  EXPECT_TRUE(printJob(file, 5).ended);
  EXPECT_TRUE(file.lastFailure().empty());
  EXPECT_EQ(test::readFileBytes(out).size(), 150'015u);
}

TEST(HostPrinter, ACommandThatOutlivesItsJobIsLeftToFinishAndItsFailureReported) {
  // A stall limit a loaded machine cannot reach before the shell has started the command.
  HostPrinter printer = commandPrinter("cat >/dev/null; sleep 1.5; exit 4", {2000ms, 300ms});
  const JobResult r = printJob(printer, 1000);
  EXPECT_TRUE(r.ended);  // as far as anyone can tell when the job ends
  EXPECT_LT(r.took, 1500ms);
  EXPECT_EQ(printer.checkLingeringCommands(), 1u);
  std::this_thread::sleep_for(2000ms);
  testing::internal::CaptureStderr();
  EXPECT_EQ(printer.checkLingeringCommands(), 0u);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "korva: LPT2 print job 1 ('|cat >/dev/null; sleep 1.5; exit 4') failed after the job was sent: the "
            "command exited with status 4\n");
}

}  // namespace
}  // namespace korva::host
