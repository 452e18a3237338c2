// Signal edges and timer ticks reaching handlers through UART, controller and vector table,
// also while the program waits for a key.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/dos/dos_vectors.h"
#include "platform/machine.h"
#include "platform/pc/tick_wait.h"

namespace korva::platform {
namespace {

// A recording: a fixed list of edges, handed out as machine time reaches them, or up to
// `readAhead` counts before.
class ListedEdges final : public SignalSource {
 public:
  explicit ListedEdges(std::vector<std::uint64_t> edges, std::uint64_t readAhead = 0)
      : edges_(std::move(edges)), readAhead_(readAhead) {}
  void collectEdges(std::uint64_t until, std::vector<std::uint64_t>& out) override {
    furthestAsked_ = std::max(furthestAsked_, until);
    asked_.push_back(until);
    while (next_ < edges_.size() && edges_[next_] <= until) out.push_back(edges_[next_++]);
  }
  bool exhausted() const override { return next_ == edges_.size(); }
  std::uint64_t readAheadCounts() const override { return readAhead_; }
  std::uint64_t furthestAsked() const { return furthestAsked_; }
  const std::vector<std::uint64_t>& asked() const { return asked_; }

 private:
  std::vector<std::uint64_t> edges_;
  std::uint64_t readAhead_;
  std::size_t next_ = 0;
  std::uint64_t furthestAsked_ = 0;
  std::vector<std::uint64_t> asked_;
};

struct Heard {
  std::size_t com;
  std::uint64_t at;
  std::uint16_t reading;
};

// A demodulator handler on one COM port, installed the way the program does it.
void hookPort(Machine& machine, std::size_t com, std::vector<Heard>& heard, bool hookVector = true, bool unmask = true,
              std::uint8_t ier = 0x08, std::uint8_t mcr = 0x0E) {
  const std::uint16_t base = kComBases[com];
  const std::uint8_t line = kComIrqLines[com];
  if (hookVector) {
    const FarPointer handler = machine.interruptHandlers().add([&machine, &heard, com, base] {
      machine.out(kPicCommandPort, kPicEndOfInterrupt);
      heard.push_back({com, machine.clock().now(), readTimerCount(machine)});
      machine.in(static_cast<std::uint16_t>(base + 6));
    });
    setInterruptVector(machine, static_cast<std::uint8_t>(8 + line), handler);
  }
  if (unmask) machine.out(kPicMaskPort, machine.in(kPicMaskPort) & static_cast<std::uint8_t>(~(1u << line)));
  machine.out(static_cast<std::uint16_t>(base + 3), 0x00);
  machine.out(static_cast<std::uint16_t>(base + 4), mcr);
  machine.out(static_cast<std::uint16_t>(base + 1), ier);
}

TEST(InterruptVectors, DosServicesAndTheTableAgree) {
  Machine machine;
  EXPECT_EQ(getInterruptVector(machine, 0x08), kBiosTimerTick);
  setInterruptVector(machine, 0x0C, FarPointer{0x5678, 0x1234});
  // Offset word, then segment word, at 0000:0030.
  EXPECT_EQ(machine.memory().read16(0, 0x30), 0x5678);
  EXPECT_EQ(machine.memory().read16(0, 0x32), 0x1234);
  machine.memory().write16(0, 0x2C, 0x0042);  // a direct write to vector 0Bh
  EXPECT_EQ(getInterruptVector(machine, 0x0B).offset, 0x0042);
}

TEST(EdgeDelivery, HandlerRunsOnlyWhenEveryGateIsOpen) {
  struct Case {
    const char* what;
    bool vector;
    bool unmask;
    std::uint8_t ier;
    std::uint8_t mcr;
    bool runs;
  };
  const Case cases[] = {
      {"all open", true, true, 0x08, 0x0E, true},      {"no vector", false, true, 0x08, 0x0E, false},
      {"line masked", true, false, 0x08, 0x0E, false}, {"modem-status interrupt off", true, true, 0x07, 0x0E, false},
      {"OUT2 off", true, true, 0x08, 0x06, false},
  };
  for (const Case& c : cases) {
    Machine machine;
    ListedEdges edges({1000, 3001, 5000});
    machine.attachSignal(0, edges);
    std::vector<Heard> heard;
    hookPort(machine, 0, heard, c.vector, c.unmask, c.ier, c.mcr);
    machine.advanceTo(10000);
    EXPECT_EQ(heard.size(), c.runs ? 3u : 0u) << c.what;
    // The UART saw every edge whatever the gates: CTS toggled three times.
    EXPECT_NE(machine.uart(0).modemStatus() & uart::kMsrCts, 0) << c.what;
    EXPECT_EQ(machine.clock().now(), 10000u) << c.what;
  }
}

// Whether a source may be asked ahead of machine time (a stored one) or not (a live one, which
// would block), each edge comes at its own instant, and a source is never asked further ahead
// than it allows.
TEST(EdgeDelivery, HandlersRunInTimeOrderWithTheTimerAtTheEdge) {
  constexpr std::uint64_t kAlways = ~std::uint64_t{0};
  for (const auto& [ahead1, ahead2] : {std::pair<std::uint64_t, std::uint64_t>{0, 0}, {0, 1500}, {100000, kAlways}}) {
    Machine machine;
    ListedEdges com1({500, 2000, 2001, 70000}, ahead1);
    ListedEdges com2({1000, 2000, 150000}, ahead2);
    machine.attachSignal(0, com1);
    machine.attachSignal(1, com2);
    std::vector<Heard> heard;
    hookPort(machine, 0, heard);
    hookPort(machine, 1, heard);
    // Small steps and one long one, as sampling loops and delays make them.
    const auto advance = [&](std::uint64_t t) {
      machine.advanceTo(t);
      EXPECT_LE(com1.furthestAsked(), ahead1 == kAlways ? kAlways : t + ahead1) << ahead1;
      EXPECT_LE(com2.furthestAsked(), ahead2 == kAlways ? kAlways : t + ahead2) << ahead2;
    };
    for (std::uint64_t t = 100; t <= 3000; t += 100) advance(t);
    advance(200000);

    const std::vector<std::pair<std::size_t, std::uint64_t>> expected = {{0, 500},  {1, 1000},  {0, 2000},  {1, 2000},
                                                                         {0, 2001}, {0, 70000}, {1, 150000}};
    ASSERT_EQ(heard.size(), expected.size()) << ahead1 << " " << ahead2;
    for (std::size_t i = 0; i < heard.size(); ++i) {
      EXPECT_EQ(heard[i].com, expected[i].first) << i;
      EXPECT_EQ(heard[i].at, expected[i].second) << i;
      EXPECT_EQ(heard[i].reading, Pit8253::countAt(expected[i].second)) << i;
    }
    EXPECT_TRUE(machine.signalsExhausted());
  }
}

// A minute's wait in one step (a key script's WAIT) takes a stored source's edges a second at a
// time, not all at once, and still delivers every one at its instant.
TEST(EdgeDelivery, ALongWaitCollectsTheEdgesASecondAtATime) {
  constexpr std::uint64_t kAhead = 238'636;
  constexpr std::uint64_t kMinute = 60 * kTimerCountsPerSecond;
  std::vector<std::uint64_t> times;
  for (std::uint64_t t = 5000; t < kMinute; t += 10000) times.push_back(t);
  Machine machine;
  ListedEdges source(times, kAhead);
  machine.attachSignal(0, source);
  std::vector<Heard> heard;
  hookPort(machine, 0, heard);
  machine.advanceTo(kMinute);

  ASSERT_EQ(heard.size(), times.size());
  EXPECT_EQ(heard.front().at, times.front());
  EXPECT_EQ(heard.back().at, times.back());
  const std::vector<std::uint64_t>& asked = source.asked();
  ASSERT_GE(asked.size(), 50u);
  EXPECT_LE(asked.front(), kTimerCountsPerSecond + kAhead);
  for (std::size_t i = 1; i < asked.size(); ++i) {
    EXPECT_LE(asked[i] - asked[i - 1], kTimerCountsPerSecond + kAhead + 1) << i;
  }
  EXPECT_EQ(asked.back(), kMinute + kAhead);
}

TEST(EdgeDelivery, AnEdgeWhileMaskedIsTakenWhenTheLineOpens) {
  Machine machine;
  ListedEdges edges({1000});
  machine.attachSignal(1, edges);
  std::vector<Heard> heard;
  hookPort(machine, 1, heard, true, false);
  machine.advanceTo(5000);
  EXPECT_TRUE(heard.empty());
  machine.out(kPicMaskPort, machine.in(kPicMaskPort) & static_cast<std::uint8_t>(~0x08));
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].at, 5000u);
}

// A host that waits whenever it is asked for a key, until `until`; a blocking read then gets
// its key. It never writes the clock: the machine moves it to the instant returned.
class WaitingHost final : public HostPort {
 public:
  explicit WaitingHost(std::uint64_t until) : until_(until) {}
  std::optional<std::uint64_t> serviceKeyboard(Machine& machine, bool blocking) override {
    if (machine.clock().now() < until_) return until_;
    if (blocking) machine.keyboard().pushKeystroke({'k', 0x25});
    return std::nullopt;
  }
  void timeAdvanced(Machine& machine) override { reports.push_back(machine.clock().now()); }
  void bell(Machine&) override {}
  std::vector<std::uint64_t> reports;

 private:
  std::uint64_t until_;
};

TEST(KeyWait, TheHostsWaitRunsEveryTickAndEdgeAtItsOwnInstant) {
  constexpr std::size_t kTick = kComPorts;  // Heard::com of a timer tick
  constexpr std::uint64_t kWaitedUntil = 300000;
  for (const bool blockingRead : {true, false}) {
    Machine machine;
    ListedEdges edges({1000, 140000, 400000});
    machine.attachSignal(0, edges);
    std::vector<Heard> heard;
    hookPort(machine, 0, heard);
    const FarPointer tick = machine.interruptHandlers().add([&machine, &heard] {
      heard.push_back({kTick, machine.clock().now(), readTimerCount(machine)});
      machine.out(kPicCommandPort, kPicEndOfInterrupt);
    });
    setInterruptVector(machine, 0x08, tick);
    WaitingHost host(kWaitedUntil);
    machine.attachHost(host);

    if (blockingRead) {
      EXPECT_EQ(machine.readKey().character, 'k');
    } else {
      EXPECT_FALSE(machine.keyWaiting());
    }

    const char* what = blockingRead ? "key read" : "key test";
    const std::vector<std::pair<std::size_t, std::uint64_t>> expected = {
        {0, 1000}, {kTick, kTimerTickCounts}, {0, 140000}, {kTick, 2 * kTimerTickCounts}};
    ASSERT_EQ(heard.size(), expected.size()) << what;
    for (std::size_t i = 0; i < heard.size(); ++i) {
      EXPECT_EQ(heard[i].com, expected[i].first) << what << " " << i;
      EXPECT_EQ(heard[i].at, expected[i].second) << what << " " << i;
      EXPECT_EQ(heard[i].reading, Pit8253::countAt(expected[i].second)) << what << " " << i;
    }
    EXPECT_EQ(machine.clock().now(), kWaitedUntil) << what;
    // The wait is reported like any other, so a window host paces it and a headless one
    // checks its limit; the edge after it waits for time to get there.
    EXPECT_EQ(host.reports, std::vector<std::uint64_t>{kWaitedUntil}) << what;
    EXPECT_FALSE(edges.exhausted()) << what;
  }
}

}  // namespace
}  // namespace korva::platform
