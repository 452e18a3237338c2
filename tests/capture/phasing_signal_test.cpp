// What the phasing wait reads from the phasing lines: the end of phasing against the lines'
// own noise, the pulse's edge in a mean of lines, and the sender's line from the edge's drift.
#include "capture/phasing_signal.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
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

// A picture that begins dark (gray where the phasing line is black) is not white the way a
// chart is, and a single such line could be a fade; three in a row end phasing, and a
// phasing line between them starts the count again.
TEST(PhasingEnd, APictureThatBeginsDarkEndsPhasingOnItsThirdLine) {
  std::mt19937 random(1);
  Line reference = phasingLine(random, 0);
  PhasingEnd end(reference);
  Line dark = reference;
  for (std::size_t k = 20; k < 628; ++k) dark[k] = 5;
  ASSERT_GT(PhasingEnd::difference(reference, dark), end.threshold());
  EXPECT_FALSE(end.departs(reference, dark));
  EXPECT_FALSE(end.departs(reference, dark));
  EXPECT_FALSE(end.departs(reference, reference));
  EXPECT_FALSE(end.departs(reference, dark));
  EXPECT_FALSE(end.departs(reference, dark));
  EXPECT_TRUE(end.departs(reference, dark));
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

// Lines as the phasing wait read them (a level 0..15 a character) from korva-encode recordings
// at 20 dB: --fading moderate, seeds 1, 3 and 2, and --clicks 20 --seed 3. Each faded line
// differs from the recorded one by more than the threshold, but not the way a picture does.
struct FadedCase {
  const char* what;
  const char* reference;
  const char* line;
  bool spoiltReference;  // the fade lies on the recorded line
};
const FadedCase kFadedCases[] = {
    {"AFadeThatReadsNoise",
     "FFFFFFFFFFFFFFFFFFF122111211212113211212121221212211121222212212212211222211222112112111221221122121"
     "2221122212121212212212122222121211212222212211212222112122222212121213121212222121212122222121222122"
     "1121222122121222121311222122121222112122212221212122122121122221212212211221212222222112122122222121"
     "2122121122221222212212122122122221221222221211212212221222122122122221121122222222111222221122121222"
     "1221221222222122212222222212222121221121221212212122222212222212212222212112121112122122212122122221"
     "1222212221221212121212212212211221212221222221121122212121221222212122212122122222211222121221121212"
     "212122121212212222222121230FFFFFFFFFFFFF",
     "FFFFFFFFFFFFFFFFFFF122320131211121213021304110310311203312131111302204043212404021122213211132031212"
     "0302221032023112300130312213130210501303501321203322304303200301403340402001230250410802033202135040"
     "35020136021307250044040671300B230A5203026FFB6B002064450744400807102200D8409AC0F79FFFF450623330ADE302"
     "470607030C00908085342F05705506050740020900EA000610C00E0002470302260109022402067065023016120351504205"
     "0004303102024070103305202120403501204025334313123441240023412230323122302303103203040401121140231122"
     "1310610431311224110331121150412201113221213202211130121105003113110401112141102233030131303140130213"
     "3031202111331130301223132CBFFFFFFFFFFFFF",
     false},
    {"AFadeThatHoldsAGray",
     "FFFFFFFFFFFFFFFFFFFB33122122111231212221211212212212212222212222122222112122212111222111221211222140"
     "2222122112122212221311212220321111212122121131222121221312211231312230221121212221222230230213022121"
     "2202321311212222112121232221211221132122112111213131222121221213120202313122031121222211212121222022"
     "1311121113211212131211222010122121230321213132121211031212211311112131312311230312110313122212110322"
     "1231014050224212024324013203303030204071110230202204030303212212313113131203205032314005050221202120"
     "2330510331031300031221611411600110214001203404002300004050107033310500230233132021212304015001120113"
     "0403053233042412404023302032FFFFFFFFFFFF",
     "7FFFFFFFFFFFFFFFFFFBBBBBBBBBBBBBFBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB1BBBBBBBBBB0FDBBB9BBBBBBFCCCCCCCFC"
     "CCCC6027CF96603305FFFF00B00E50B05300E9C0F44057CF010900282310930B00232503305081045040110AF27080030003"
     "A012232130450027021802420703200133045050080220541010250200437053105333720120603410334231210700531342"
     "1501230224121302133220412134051023140112224600405047080531020330301012501404003310120202021040110321"
     "0541503302231111302302023123042123112213134011230230402221105040413023202212133201053241102202121013"
     "1160311041303123101412050220112142303105042310313103130033050312123312231103221123320311321304321030"
     "230420421041212201140310136FFFFFFFFFFFFF",
     false},
    {"Clicks",
     "FFFFFFFFFFFFFFFFFFFFFFFF6011222031212212222112122212122121121221221212221122212211121212221221212213"
     "0089012122222212212122121121213122131122122121232213212202122221212222121212121113122121121121221213"
     "122221212312121311212211221122212221221202FFF01222212212620CF02212122302A3041121221214FFF060215FFB76"
     "22222212222013CF032220220702F0000F00132FF61123112212211212231131211121212122221112212022112121211212"
     "1111212221212122212121211221111221222221222222211212122212221121221231112112120221222121140221221312"
     "122221212221221121322122112112212233FFFF321222122221213212212211212212111212221224FFF021322112111212"
     "1222312121221221122221222226FFFFFFFFFFFF",
     "0F4FFFFFFFFFFFFFFFFD222212221222211111311221212211122302222122212212211122137FFF30212212222211222112"
     "12022222112222222122221222012221211221222121121222212122212221260F07012021212212220CCC23121221122212"
     "212112222221222212121210A000782213112121121211221222221222122121211222221111202212112221212022222600"
     "07121112212211212FF0422100920211121131221202230FFE1211122122231121212221122122122113222121320F401322"
     "11131221212022221112122123012212122122121221211312122222122121283F6222121221211211123121222212211122"
     "1221122121212111212221122212221312212212121122123221221122221211212120311213111221221312112121321212"
     "11220400B5B031021207FF0F2226FFFFFFFFFFFF",
     false},
    {"AFadedRecordedLine",
     "FFFFFFFFFFFFFFFFFFFB81125025011501112602033121132222033351122200001301335014118033401302500616004250"
     "01050113155002140553106500410507030620512070221303053004810860C0480F096100D2808FFFF60710FFFA0FF030FF"
     "EF9F00F0FFD058F4709F00E2FFFC008FFD00000030440F0000FF5A0FFF3CCFFFF080EFFBC08B0050F60FFB0660AEFD705B0F"
     "FF070091005811151050F5070464313275016301210222201307305304042044224406000320605140304010034300433002"
     "5020511023103230507001022406013014351210230220303016104051115023030202202021131312031300530421223203"
     "3011311303202033120223020240223212142112301332113133220223030101322223222220303123114013121413022320"
     "320312122312112112051222122FFFFFFFFFFFFF",
     "FFFFFFFFFFFFFFFFFFF203032112221122132230311122211212113221211211030223012202211212121311212222123021"
     "1221311122122312312122123310222121213112212131131221131222221221212112221212112221221221223111222112"
     "1213131121121121221221132212131212131231122112111312111121212213221112112111222312112132212122212111"
     "2112122121112122212112130212123121222212123212222112222112122212211121120222121220221212121212111123"
     "0212122213113121202222211212221211222212222121222111312122222122122221112123031222222222121212322112"
     "1212221121222122211221121222121211222122121213121212212220212222112121312122211112213212031221211221"
     "222211212121222312113122112FFFFFFFFFFFFF",
     true},
};

Line fromLevels(const char* levels) {
  Line line{};
  for (std::size_t k = 0; k < line.size(); ++k) {
    const char c = levels[k];
    line[k] = static_cast<std::uint8_t>(c <= '9' ? c - '0' : c - 'A' + 10);
  }
  return line;
}

TEST(PhasingEnd, AFadedOrClickedLineGoesOnAsPhasingAndTheWhiteLineAfterItEndsPhasing) {
  for (const FadedCase& c : kFadedCases) {
    SCOPED_TRACE(c.what);
    Line reference = fromLevels(c.reference);
    const Line faded = fromLevels(c.line);
    PhasingEnd end(reference);
    const int threshold = end.threshold();
    ASSERT_GT(PhasingEnd::difference(reference, faded), threshold);
    EXPECT_FALSE(end.departs(reference, faded));
    // The faded line's difference is not learnt; a spoilt recorded line gives way to it.
    EXPECT_EQ(reference == faded, c.spoiltReference);
    if (!c.spoiltReference) {
      EXPECT_EQ(end.threshold(), threshold);
    }
    Line white{};
    white.fill(15);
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
// From the samples' levels alone an edge is placed within the 100 counts between samples;
// with the tone's zero crossings (the white tone's half period 519 counts, the black's 795,
// the phase running on across each edge) the line comes out exact.
TEST(PulseEdgeMeter, MeasuresTheSendersLineFromTheEdgesDrift) {
  constexpr double kLine = 640.0 * 1864 + 260;
  constexpr double kPulse = 32 * 1864;
  constexpr double kWhiteHalf = 519;
  constexpr double kBlackHalf = 795;
  std::mt19937 random(3);
  const Line reference = phasingLine(random, 0);
  for (const bool crossings : {false, true}) {
    for (const double drift : {-238.6, 0.0, 37.5, 238.6}) {
      SCOPED_TRACE(testing::Message() << "drift " << drift << (crossings ? " with crossings" : ""));
      const double firstEdge = 627.5 * 1864;
      const double period = kLine + drift;
      const double origin = firstEdge - 10 * kLine;  // an edge some lines before the first
      const double halvesPerLine = kPulse / kWhiteHalf + (period - kPulse) / kBlackHalf;
      // The instant of the latest zero crossing up to `t`.
      const auto latestCrossing = [&](double t) {
        const double u = t - origin;
        const double line = std::floor(u / period);
        const double into = u - line * period;
        const double phase = line * halvesPerLine +
                             (into < kPulse ? into / kWhiteHalf : kPulse / kWhiteHalf + (into - kPulse) / kBlackHalf);
        const double crossing = std::floor(phase);
        const double ofLine = std::floor(crossing / halvesPerLine);
        const double rest = crossing - ofLine * halvesPerLine;
        const double at =
            rest < kPulse / kWhiteHalf ? rest * kWhiteHalf : kPulse + (rest - kPulse / kWhiteHalf) * kBlackHalf;
        return crossings ? origin + ofLine * period + at : -1e12;
      };
      // Both start a bit off.
      PulseEdgeMeter meter(reference, PulseEdgeMeter::Edge::Rising, firstEdge + 1000, kLine, 3 * 1864.0);
      PulseEdgeMeter falling(reference, PulseEdgeMeter::Edge::Falling, firstEdge + kPulse - 1000, kLine, 3 * 1864.0);
      ASSERT_TRUE(meter.usable());
      const int lines = 40;
      for (double t = 100; t < lines * kLine; t += 100) {
        if (!meter.reaches(t) && !falling.reaches(t) && std::fmod(t, 1864) >= 100) continue;
        const bool white = std::fmod(t - origin, period) < kPulse;
        for (PulseEdgeMeter* m : {&meter, &falling}) {
          m->add(white ? 15 : 0, t, latestCrossing(t));
          m->passed(t);
        }
      }
      for (PulseEdgeMeter* m : {&meter, &falling}) {
        const auto line = m->linePeriod(lines * kLine);
        ASSERT_TRUE(line.has_value());
        EXPECT_NEAR(line->period, kLine + drift, crossings ? 0.05 : 1.0);
      }
    }
  }
  PulseEdgeMeter flat(Line{}, PulseEdgeMeter::Edge::Rising, 0, kLine, 1000);
  EXPECT_FALSE(flat.usable());  // no pulse on the recorded line: nothing to measure
}

}  // namespace
}  // namespace korva::capture
