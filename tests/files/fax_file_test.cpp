// The .FAX file: header layout, naming, questions, sizes, automatic numbering, and the
// failure paths (missing folder, full disk, short or damaged files) over real host folders.
#include "files/fax_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <filesystem>
#include <functional>
#include <numeric>

#include "platform/fake_host_files.h"
#include "platform/video/presenter.h"
#include "support/program_rig.h"
#include "support/scripted_host.h"
#include "support/test_support.h"

namespace korva::files {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kCountsPerSecond = 2386364;

std::vector<std::uint8_t> headerOfLines(std::uint16_t lineCount) {
  FaxFileHeader h;
  h.lineCount = lineCount;
  const FaxHeaderBytes bytes = serializeFaxFileHeader(h);
  return {bytes.begin(), bytes.end()};
}

// A whole file of black lines.
std::vector<std::uint8_t> fileOfLines(std::uint16_t lineCount) {
  std::vector<std::uint8_t> file = headerOfLines(lineCount);
  file.resize(file.size() + 4 * faxBlockBytes(lineCount), 0);
  return file;
}

class FaxFileTest : public ::testing::Test, public test::ProgramRig {
 public:  // the cases of a table arrange the fixture
  FaxFileTest() {
    fs::create_directories(scratch.path() / "PICS");
    state.filePrefix = "PICS\\";
    // A picture whose every byte tells where it came from.
    for (int bank = 0; bank < kBankCount; ++bank) {
      auto b = image.bank(bank);
      for (std::size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<std::uint8_t>(i * 7 + static_cast<std::size_t>(bank) * 61);
    }
    header.lineCount = 799;
  }

  fs::path host(const fs::path& relative) const { return scratch.path() / relative; }
  std::string row(int r) const {
    const std::string all = platform::textSnapshot(machine);
    std::size_t start = 0;
    for (int i = 1; i < r; ++i) start = all.find('\n', start) + 1;
    return all.substr(start, all.find('\n', start) - start);
  }
  std::string messageRow() const {
    const std::string r = row(23);
    return r.size() > 4 ? r.substr(4) : std::string();
  }
  bool imageIs(std::uint8_t value) const {
    for (int bank = 0; bank < kBankCount; ++bank) {
      for (std::uint8_t b : image.bank(bank)) {
        if (b != value) return false;
      }
    }
    return true;
  }

  test::LimitedHostFiles& limited = disk;
  test::ScriptedHost keys{machine};
  PictureFiles files{screen, dos, configuration, state, autoStart};
};

TEST(FaxFileHeader, EveryFieldSitsAtItsOffsetAndEveryByteSurvives) {
  FaxHeaderBytes bytes{};
  std::iota(bytes.begin(), bytes.end(), std::uint8_t{100});
  const FaxFileHeader h = parseFaxFileHeader(bytes);
  EXPECT_EQ(h.reserved0[0], 100);
  EXPECT_EQ(h.reserved0[9], 109);
  EXPECT_EQ(h.lineCount, 111 * 256 + 110);
  EXPECT_EQ(h.reserved12, 113 * 256 + 112);
  EXPECT_EQ(static_cast<std::uint16_t>(h.topLine), 115 * 256 + 114);
  EXPECT_EQ(h.displayMode, 116);
  EXPECT_EQ(h.egaPalette.front(), 117);
  EXPECT_EQ(h.egaPalette.back(), 133);
  EXPECT_EQ(h.dacPalette.front(), 134);
  EXPECT_EQ(h.dacPalette.back(), 181);
  EXPECT_EQ(static_cast<std::uint16_t>(h.brightnessShift), 183 * 256 + 182);
  EXPECT_EQ(h.viewState, 185 * 256 + 184);
  EXPECT_EQ(h.reserved86[1], 187);
  EXPECT_EQ(serializeFaxFileHeader(h), bytes);
}

TEST_F(FaxFileTest, NamesTakeTheExtensionAndThePrefixByTheirForm) {
  fs::create_directories(host("ROOTED"));
  const struct {
    const char* name;
    const char* hostFile;
    const char* currentFileName;
  } cases[] = {
      {"wx", "PICS/WX.FAX", "C:\\PICS\\WX.FAX"},
      {"WX.IMG", "PICS/WX.IMG", "C:\\PICS\\WX.IMG"},
      {"C:WX", "WX.FAX", "C:\\WX.FAX"},
      {"\\ROOTED\\WX", "ROOTED/WX.FAX", "C:\\ROOTED\\WX.FAX"},
  };
  for (const auto& c : cases) {
    files.write(picture, c.name, false);
    EXPECT_TRUE(fs::exists(host(c.hostFile))) << c.name;
    EXPECT_EQ(picture.currentFileName, c.currentFileName) << c.name;
  }
  EXPECT_EQ(keys.bells, 0);
}

TEST_F(FaxFileTest, FileSizeFollowsTheLineCountAndAnEmptyPictureReadsBackWhite) {
  const struct {
    std::uint16_t lineCount;
    std::uintmax_t size;
  } cases[] = {{0, 88}, {5, 2648}, {799, 256088}};
  for (const auto& c : cases) {
    header.lineCount = c.lineCount;
    files.write(picture, "SIZE", true);
    EXPECT_EQ(fs::file_size(host("PICS/SIZE.FAX")), c.size) << c.lineCount;
  }
  header.lineCount = 0;
  files.write(picture, "EMPTY", false);
  header.lineCount = 123;
  files.read(picture, "EMPTY");
  EXPECT_EQ(header.lineCount, 0);
  EXPECT_TRUE(imageIs(0xFF));
}

TEST_F(FaxFileTest, RoundTripKeepsEveryHeaderByteAndThePicture) {
  std::iota(header.reserved0.begin(), header.reserved0.end(), std::uint8_t{1});
  header.reserved12 = 0x1234;
  header.topLine = -7;
  header.brightnessShift = -3;
  header.viewState = 0xBEEF;
  header.reserved86 = {0xAA, 0x55};
  configuration.working.displayMode = config::DisplayMode::BlueGrayScale;
  configuration.settings.customEgaPalette.fill(0x2A);
  configuration.settings.customVgaPalette.fill(0x15);
  std::vector<std::uint8_t> pixels;
  for (int bank = 0; bank < kBankCount; ++bank)
    pixels.insert(pixels.end(), image.bank(bank).begin(), image.bank(bank).end());

  files.write(picture, "TRIP", false);
  const FaxFileHeader written = header;
  EXPECT_EQ(written.displayMode, 3);
  EXPECT_EQ(written.egaPalette, configuration.settings.customEgaPalette);
  const auto fileBytes = test::readFileBytes(host("PICS/TRIP.FAX"));
  ASSERT_EQ(fileBytes.size(), 256088u);
  const FaxHeaderBytes expectedHeader = serializeFaxFileHeader(written);
  EXPECT_TRUE(std::equal(expectedHeader.begin(), expectedHeader.end(), fileBytes.begin()));
  EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), fileBytes.begin() + 88));

  header = FaxFileHeader{};
  for (int bank = 0; bank < kBankCount; ++bank) std::ranges::fill(image.bank(bank), std::uint8_t{0});
  configuration.working.displayMode = config::DisplayMode::Monochrome;
  files.read(picture, "TRIP.FAX");
  EXPECT_EQ(header, written);
  EXPECT_EQ(picture.currentFileName, "PICS\\TRIP.FAX");  // the reader does not qualify the name
  std::vector<std::uint8_t> back;
  for (int bank = 0; bank < kBankCount; ++bank)
    back.insert(back.end(), image.bank(bank).begin(), image.bank(bank).end());
  EXPECT_EQ(back, pixels);
  EXPECT_EQ(configuration.working.displayMode, config::DisplayMode::BlueGrayScale);
}

TEST_F(FaxFileTest, ReadingAPictureBringsItsCustomColours) {
  configuration.settings.customEgaPalette.fill(0x11);
  configuration.settings.customVgaPalette.fill(0x22);
  configuration.working.displayMode = config::DisplayMode::CustomColors;
  files.write(picture, "COLOURS", false);
  configuration.settings.customEgaPalette = config::kEgaCustomDefault;
  configuration.settings.customVgaPalette = config::kVgaCustomDefault;
  configuration.working.displayMode = config::DisplayMode::Chart;
  files.read(picture, "COLOURS");
  config::EgaPalette expected;
  expected.fill(0x11);
  EXPECT_EQ(configuration.settings.customEgaPalette, expected);
  EXPECT_EQ(configuration.settings.customVgaPalette[47], 0x22);
  EXPECT_EQ(configuration.working.displayMode, config::DisplayMode::CustomColors);
}

TEST_F(FaxFileTest, ReaderTriesTheNameAsTypedBeforeAddingTheExtension) {
  test::writeFileBytes(host("PICS/WX"), fileOfLines(0));
  test::writeFileBytes(host("PICS/WX.FAX"), fileOfLines(4));
  files.read(picture, "WX");
  EXPECT_EQ(header.lineCount, 0);
  EXPECT_EQ(picture.currentFileName, "PICS\\WX");
  fs::remove(host("PICS/WX"));
  files.read(picture, "WX");
  EXPECT_EQ(header.lineCount, 4);
  EXPECT_EQ(picture.currentFileName, "PICS\\WX.FAX");
}

TEST_F(FaxFileTest, ReplacingAsksAndNoKeepsTheOldFile) {
  test::writeFileBytes(host("PICS/OLD.FAX"), {1, 2, 3});
  picture.currentFileName = "BEFORE";
  keys.type("xn");
  files.write(picture, "OLD", false);
  EXPECT_EQ(test::readFileBytes(host("PICS/OLD.FAX")), (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(picture.currentFileName, "BEFORE");
  EXPECT_EQ(keys.bells, 1);
  EXPECT_EQ(messageRow(), "");  // the question is cleared away after the answer

  keys.type("y");
  files.write(picture, "OLD", false);
  EXPECT_EQ(fs::file_size(host("PICS/OLD.FAX")), 256088u);
  EXPECT_EQ(picture.currentFileName, "C:\\PICS\\OLD.FAX");
  EXPECT_EQ(keys.pending(), 0u);
}

TEST_F(FaxFileTest, TheQuestionNamesThePath) {
  test::writeFileBytes(host("PICS/OLD.FAX"), {1});
  // The key script ends before the answer: the question is on the screen when keys run out.
  EXPECT_THROW(files.write(picture, "OLD", false), test::OutOfKeys);
  EXPECT_EQ(messageRow(), "File: PICS\\OLD.FAX already exists. Do you wish it overwritten(Y/N)?");
}

TEST_F(FaxFileTest, AMissingFolderIsReportedAndWaitsForAKeyOnlyWhenAttended) {
  state.filePrefix = "NOPE\\";
  picture.currentFileName = "BEFORE";
  keys.type(" ");
  files.write(picture, "WX", false);
  EXPECT_EQ(messageRow(), "Cannot open file: NOPE\\WX.FAX Press any key to continue.");
  EXPECT_EQ(picture.currentFileName, "");
  EXPECT_EQ(keys.bells, 1);
  EXPECT_EQ(keys.pending(), 0u);

  autoStart.autoStartOn = true;  // no key given: a wait would throw OutOfKeys
  files.write(picture, "WX", false);
  EXPECT_EQ(keys.bells, 2);
}

TEST_F(FaxFileTest, AFullDiskKeepsTheOldFileAndWaitsEvenUnattended) {
  const std::vector<std::uint8_t> old(5000, 0x42);
  test::writeFileBytes(host("PICS/WX.FAX"), old);
  limited.setFreeBytes(100000);
  autoStart.autoStartOn = true;
  keys.type(" ");
  files.write(picture, "WX", true);
  EXPECT_EQ(messageRow(), "Error writing file: PICS\\WX.FAX Press any key to continue.");
  EXPECT_EQ(keys.pending(), 0u);  // the key was waited for
  EXPECT_EQ(test::readFileBytes(host("PICS/WX.FAX")), old);
  EXPECT_EQ(picture.currentFileName, "C:\\PICS\\WX.FAX");
  for (const auto& entry : fs::directory_iterator(host("PICS"))) EXPECT_EQ(entry.path().filename(), "WX.FAX");
}

// A file-size limit (ulimit -f) is a write error like a full disk, not the end of the program.
TEST_F(FaxFileTest, AFileSizeLimitIsAWriteErrorThatKeepsTheOldFile) {
  const std::vector<std::uint8_t> old(5000, 0x42);
  test::writeFileBytes(host("PICS/WX.FAX"), old);
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  const rlimit small{100000, before.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  keys.type(" ");
  const WriteOutcome outcome = files.write(picture, "WX", true);
  setrlimit(RLIMIT_FSIZE, &before);
  EXPECT_EQ(outcome, WriteOutcome::Failed);
  EXPECT_EQ(messageRow(), "Error writing file: PICS\\WX.FAX Press any key to continue.");
  EXPECT_EQ(test::readFileBytes(host("PICS/WX.FAX")), old);
  for (const auto& entry : fs::directory_iterator(host("PICS"))) EXPECT_EQ(entry.path().filename(), "WX.FAX");
}

// The program's own files cannot be written over by a picture, however the name reaches them;
// the same names in another folder are only pictures.
TEST_F(FaxFileTest, TheProgramsOwnFilesAreRefusedAsDosRefusesAReservedName) {
  const std::vector<std::uint8_t> own{7, 7, 7};
  for (const char* name : {"KORVA.DAT", "KORVA.SCH", "KORVA.OVR"}) test::writeFileBytes(host(name), own);
  const struct {
    const char* name;
    const char* message;  // empty: written
  } cases[] = {
      {"\\KORVA.DAT", "Reserved name: \\KORVA.DAT Press any key to continue."},
      {"C:korva.sch", "Reserved name: C:korva.sch Press any key to continue."},
      {"..\\KORVA.OVR", "Reserved name: PICS\\..\\KORVA.OVR Press any key to continue."},
      // No name climbs out of drive C:'s folder.
      {"..\\..\\WX", "Cannot open file: PICS\\..\\..\\WX Press any key to continue."},
      {"KORVA.DAT", ""},  // PICS\KORVA.DAT: only a picture
  };
  for (const auto& c : cases) {
    picture.currentFileName = "BEFORE";
    if (*c.message) keys.type(" ");
    const WriteOutcome outcome = files.write(picture, c.name, true);
    EXPECT_EQ(outcome, *c.message ? WriteOutcome::Failed : WriteOutcome::Written) << c.name;
    EXPECT_EQ(*c.message ? messageRow() : "", c.message) << c.name;
    EXPECT_EQ(keys.pending(), 0u) << c.name;  // a refusal waits for a key
  }
  for (const char* name : {"KORVA.DAT", "KORVA.SCH", "KORVA.OVR"}) EXPECT_EQ(test::readFileBytes(host(name)), own) << name;
  EXPECT_FALSE(fs::exists(scratch.path().parent_path() / "WX.FAX"));
  EXPECT_EQ(fs::file_size(host("PICS/KORVA.DAT")), 256088u);
}

TEST_F(FaxFileTest, ShortOrDamagedFilesNeverReadPastABank) {
  const struct {
    const char* what;
    std::uint16_t lineCount;
    std::size_t dataBytes;  // after the header
    bool complete;
    std::size_t firstBankBytesRead;
  } cases[] = {
      {"shorter than its header says", 799, 1000, false, 1000},
      {"65535 lines in a full-size file", 65535, 256000, false, 64000},
      {"1000 lines, consistent", 1000, 4 * 80000, true, 64000},
  };
  for (const auto& c : cases) {
    std::vector<std::uint8_t> file = headerOfLines(c.lineCount);
    file[16] = 2;  // Color, applied only when the whole file was read
    for (std::size_t i = 0; i < c.dataBytes; ++i) file.push_back(static_cast<std::uint8_t>(i % 251));
    test::writeFileBytes(host("PICS/BAD.FAX"), file);
    configuration.working.displayMode = config::DisplayMode::Monochrome;
    if (!c.complete) keys.type(" ");
    files.read(picture, "BAD");
    EXPECT_EQ(header.lineCount, 799) << c.what;
    EXPECT_EQ(keys.pending(), 0u) << c.what;
    const auto bank0 = image.bank(0);
    EXPECT_EQ(bank0[c.firstBankBytesRead - 1], (c.firstBankBytesRead - 1) % 251) << c.what;
    if (c.complete) {
      EXPECT_EQ(configuration.working.displayMode, config::DisplayMode::Color) << c.what;
      // Bank 1 comes from the file's second block, where the file's own count puts it.
      EXPECT_EQ(image.bank(1)[0], 80000 % 251) << c.what;
    } else {
      EXPECT_EQ(messageRow(), "Error reading file: PICS\\BAD Press any key to continue.") << c.what;
      EXPECT_EQ(configuration.working.displayMode, config::DisplayMode::Monochrome) << c.what;
      EXPECT_EQ(image.bank(3)[0], 0xFF) << c.what;
    }
    if (c.firstBankBytesRead < kBankBytes) {
      EXPECT_EQ(bank0[c.firstBankBytesRead], 0xFF) << c.what;
    }
  }
}

TEST_F(FaxFileTest, AMissingFileLeavesThePictureAlone) {
  header.lineCount = 321;
  keys.type(" ");
  files.read(picture, "GONE");
  EXPECT_EQ(messageRow(), "Cannot open file: PICS\\GONE Press any key to continue.");
  EXPECT_EQ(picture.currentFileName, "");
  EXPECT_EQ(header.lineCount, 321);
  EXPECT_EQ(image.bank(0)[1], 7);
}

TEST_F(FaxFileTest, AutomaticNamesRunFrom01To99AndTheEntryKeepsItsOwnCount) {
  autoStart.autoStartOn = true;
  autoStart.fileNumber = 98;
  autoStart.scheduleIndex = 2;
  autoStart.schedule[2].lastFileNumber = 150;
  test::writeFileBytes(host("PICS/WX01.FAX"), {9});  // replaced without a question
  picture.imageUnsaved = true;
  files.autoSave(picture, "WX");
  EXPECT_FALSE(picture.imageUnsaved);
  files.autoSave(picture, "WX");
  EXPECT_EQ(autoStart.fileNumber, 1);
  EXPECT_EQ(autoStart.schedule[2].lastFileNumber, 152);
  EXPECT_EQ(fs::file_size(host("PICS/WX99.FAX")), 256088u);
  EXPECT_EQ(fs::file_size(host("PICS/WX01.FAX")), 256088u);
  EXPECT_EQ(keys.bells, 0);
}

TEST_F(FaxFileTest, ThePictureCountsAsSavedOnlyOnceItsFileIsComplete) {
  test::writeFileBytes(host("PICS/OLD.FAX"), {1});
  const struct {
    const char* what;
    std::function<void(FaxFileTest&)> arrange;
    const char* name;
    const char* answers;
    WriteOutcome outcome;
  } cases[] = {
      {"written", [](FaxFileTest&) {}, "FIRST", "", WriteOutcome::Written},
      {"replacing declined", [](FaxFileTest&) {}, "OLD", "n", WriteOutcome::Declined},
      {"missing folder", [](FaxFileTest& t) { t.state.filePrefix = "NOPE\\"; }, "SECOND", " ", WriteOutcome::Failed},
      {"full disk", [](FaxFileTest& t) { t.limited.setFreeBytes(100000); }, "THIRD", " ", WriteOutcome::Failed},
  };
  for (const auto& c : cases) {
    state.filePrefix = "PICS\\";
    limited.setFreeBytes(std::nullopt);
    c.arrange(*this);
    picture.imageUnsaved = true;
    keys.type(c.answers);
    EXPECT_EQ(files.write(picture, c.name, false), c.outcome) << c.what;
    EXPECT_EQ(picture.imageUnsaved, c.outcome != WriteOutcome::Written) << c.what;
  }
  // Unattended too: a numbered save that does not fit leaves the picture unsaved.
  limited.setFreeBytes(100000);
  autoStart.autoStartOn = true;
  keys.type(" ");
  files.autoSave(picture, "WX");
}

TEST_F(FaxFileTest, AnEmptyStemWritesNothingButMarksThePictureSaved) {
  autoStart.fileNumber = 5;
  picture.imageUnsaved = true;
  files.autoSave(picture, "");
  EXPECT_FALSE(picture.imageUnsaved);
  EXPECT_EQ(autoStart.fileNumber, 5);
  EXPECT_TRUE(fs::is_empty(host("PICS")));
}

TEST_F(FaxFileTest, AFloppyDriveGetsTenSecondsAfterTheSave) {
  fs::create_directories(host("FLOPPY"));
  dos.mapDrive('A', host("FLOPPY").string());
  const std::uint64_t before = machine.clock().now();
  files.write(picture, "A:WX", false);
  EXPECT_TRUE(fs::exists(host("FLOPPY/WX.FAX")));
  EXPECT_GE(machine.clock().now() - before, 10 * kCountsPerSecond - kCountsPerSecond / 1000);
  const std::uint64_t afterFloppy = machine.clock().now();
  files.write(picture, "C:WX", false);
  EXPECT_LT(machine.clock().now() - afterFloppy, kCountsPerSecond);
}

}  // namespace
}  // namespace korva::files
