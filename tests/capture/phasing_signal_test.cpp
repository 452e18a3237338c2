// What the phasing wait reads from the phasing lines: the end of phasing against the lines'
// own noise, the pulse's edge in a mean of lines, and the sender's line from the edge's drift.
#include "capture/phasing_signal.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

namespace korva::capture {
namespace {

using Line = std::array<std::uint8_t, 640>;

// A phasing line as the wait records it: white for the first 20 pixels and the last 12 (the
// pulse across the line start), black between; `noise` levels of uniform jitter on top.
Line phasingLine(std::mt19937& random, int noise) {
  std::uniform_int_distribution<int> jitter(-noise, noise);
  Line line{};
  for (std::size_t k = 0; k < line.size(); ++k) {
    const int level = (k < 20 || k >= 628) ? 15 - noise : noise;
    line[k] = static_cast<std::uint8_t>(std::clamp(level + jitter(random), 0, 15));
  }
  return line;
}

TEST(PhasingEnd, CleanTheFirstLineThatDiffersByMoreThan200EndsPhasing) {
  std::mt19937 random(1);
  Line reference = phasingLine(random, 0);
  PhasingEnd end(reference);
  EXPECT_EQ(end.threshold(), 200);
  EXPECT_FALSE(end.departs(reference, reference));
  Line picture = reference;
  for (std::size_t k = 100; k < 114; ++k) picture[k] = 15;  // 14 pixels of 15 steps: 210
  EXPECT_EQ(PhasingEnd::difference(reference, picture), 210);
  EXPECT_TRUE(end.departs(reference, picture));
}

TEST(PhasingEnd, NoisyPhasingLinesGoOnAndTheWhiteLineAfterThemEndsPhasing) {
  for (const int noise : {1, 3, 5}) {
    SCOPED_TRACE(noise);
    std::mt19937 random(static_cast<unsigned>(noise));
    Line reference = phasingLine(random, noise);
    PhasingEnd end(reference);
    for (int i = 0; i < 60; ++i) {
      const Line line = phasingLine(random, noise);
      ASSERT_FALSE(end.departs(reference, line)) << "phasing line " << i;
    }
    Line white{};
    white.fill(static_cast<std::uint8_t>(15 - noise));
    EXPECT_TRUE(end.departs(reference, white));
  }
}

TEST(RisingEdge, FindsThePulseAcrossTheLineEnd) {
  std::mt19937 random(7);
  std::array<double, 640> profile{};
  for (int i = 0; i < 8; ++i) {
    const Line line = phasingLine(random, 4);
    for (std::size_t k = 0; k < profile.size(); ++k) profile[k] += line[k];
  }
  EXPECT_EQ(pulseEdge(profile, PulseEdgeMeter::Edge::Rising), 628u);
  EXPECT_EQ(pulseEdge(profile, PulseEdgeMeter::Edge::Falling), 20u);
}

TEST(FittedSlope, PointsThrownFarOffDoNotMoveIt) {
  std::vector<double> values;
  for (int i = 0; i < 30; ++i) values.push_back(1000.0 - 37.5 * i + (i % 2 == 0 ? 20 : -20));
  values[7] += 1500;
  values[21] -= 2000;
  EXPECT_NEAR(fittedSlope(values), -37.5, 0.5);
}

// A pulse whose rising edge comes `drift` counts later every line, sampled every 100 counts
// as the fine samples of the wait are: the measured line is the receiver's plus the drift.
TEST(PulseEdgeMeter, MeasuresTheSendersLineFromTheEdgesDrift) {
  constexpr double kLine = 640.0 * 1864 + 260;
  std::mt19937 random(3);
  const Line reference = phasingLine(random, 0);
  for (const double drift : {-238.6, 0.0, 37.5, 238.6}) {
    SCOPED_TRACE(drift);
    const double firstEdge = 627.5 * 1864;
    // Both start a bit off.
    PulseEdgeMeter meter(reference, PulseEdgeMeter::Edge::Rising, firstEdge + 1000, kLine, 3 * 1864.0);
    PulseEdgeMeter falling(reference, PulseEdgeMeter::Edge::Falling, firstEdge + 32 * 1864 - 1000, kLine, 3 * 1864.0);
    ASSERT_TRUE(meter.usable());
    const int lines = 40;
    for (double t = 100; t < lines * kLine; t += 100) {
      if (!meter.reaches(t) && !falling.reaches(t) && std::fmod(t, 1864) >= 100) continue;
      const double sinceEdge = std::fmod(t - firstEdge + 10 * kLine, kLine + drift);
      const bool white = sinceEdge < 32 * 1864;
      for (PulseEdgeMeter* m : {&meter, &falling}) {
        m->add(white ? 15 : 0, t);
        m->passed(t);
      }
    }
    for (PulseEdgeMeter* m : {&meter, &falling}) {
      const std::optional<double> line = m->linePeriod(lines * kLine);
      ASSERT_TRUE(line.has_value());
      EXPECT_NEAR(*line, kLine + drift, 1.0);
    }
  }
  PulseEdgeMeter flat(Line{}, PulseEdgeMeter::Edge::Rising, 0, kLine, 1000);
  EXPECT_FALSE(flat.usable());  // no pulse on the recorded line: nothing to measure
}

}  // namespace
}  // namespace korva::capture
