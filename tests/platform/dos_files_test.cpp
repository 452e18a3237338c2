// DOS file services over real host folders in a scratch directory, with a host that can run
// out of disk space.
#include "platform/dos/dos_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/files/posix_host_files.h"
#include "platform/fake_host_files.h"
#include "support/test_support.h"

namespace korva::platform {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

class DosFilesTest : public ::testing::Test {
 protected:
  DosFilesTest() { dos.mapDrive('C', root().string()); }

  const fs::path& root() const { return scratch.path(); }

  void putHostFile(const fs::path& relative, std::string_view text) {
    fs::create_directories((root() / relative).parent_path());
    test::writeFileBytes(root() / relative, bytesOf(text));
  }
  std::string hostText(const fs::path& relative) const { return test::readFileText(root() / relative); }

  // Every host entry of a folder, hidden ones too, in byte order.
  std::vector<std::string> hostNames(const fs::path& relative = {}) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(root() / relative)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  // create, write, close: close's answer.
  DosError writeThroughDos(std::string_view name, std::string_view text) {
    const auto handle = dos.create(name);
    if (!handle.ok()) return handle.error;
    const auto bytes = bytesOf(text);
    dos.write(handle.value, bytes);
    return dos.close(handle.value);
  }

  std::optional<std::string> readThroughDos(std::string_view name) {
    const auto handle = dos.open(name, DosAccess::Read);
    if (!handle.ok()) return std::nullopt;
    std::string text;
    std::array<std::uint8_t, 7> chunk{};
    for (;;) {
      const auto got = dos.read(handle.value, chunk);
      if (!got.ok() || got.value == 0) break;
      text.append(chunk.begin(), chunk.begin() + got.value);
    }
    dos.close(handle.value);
    return text;
  }

  std::vector<std::string> findNames(std::string_view pattern, std::uint8_t attributes = 0) {
    std::vector<std::string> names;
    DosFindState state;
    DosFindResult result;
    for (DosError error = dos.findFirst(pattern, attributes, state, result); error == DosError::None;
         error = dos.findNext(state, result)) {
      names.push_back(result.name);
    }
    return names;
  }

  test::ScratchDir scratch;
  host::PosixHostFiles posix;
  test::LimitedHostFiles host{posix};
  DosFiles dos{host};
};

using Names = std::vector<std::string>;

TEST_F(DosFilesTest, FullPathExpandsAndRejectsNames) {
  fs::create_directory(root() / "PICS");
  ASSERT_EQ(dos.changeDirectory("pics"), DosError::None);
  const std::string longName = [] {
    std::string name;
    while (name.size() < 200) name += "A\\";
    return name + "X";
  }();
  struct Case {
    std::string name;
    std::string expected;  // empty: an error is expected
    DosError error = DosError::None;
  };
  const std::vector<Case> cases = {
      {"wx.fax", "C:\\PICS\\WX.FAX"},
      {"C:wx", "C:\\PICS\\WX"},
      {"\\a\\b.c", "C:\\A\\B.C"},
      {"/pics/wx.fax", "C:\\PICS\\WX.FAX"},
      {"..\\X", "C:\\X"},
      {"C:\\PICS\\.\\..\\PICS\\W.FAX", "C:\\PICS\\W.FAX"},
      {"c:\\", "C:\\"},
      {"C:", "C:\\PICS"},
      {"..", "C:\\"},
      {"NAME.", "C:\\PICS\\NAME"},
      {"SUB\\", "C:\\PICS\\SUB"},
      {"*.fax", "C:\\PICS\\*.FAX"},
      {"{~}!#$%&.'()", "C:\\PICS\\{~}!#$%&.'()"},
      {"", "", DosError::PathNotFound},
      {"D:X", "", DosError::InvalidDrive},
      {"1:X", "", DosError::InvalidDrive},
      {"\\..", "", DosError::PathNotFound},
      {"\\..\\X", "", DosError::PathNotFound},
      {"TOOLONGNAME.FAX", "", DosError::FileNotFound},
      {"A.FAXX", "", DosError::FileNotFound},
      {"A.B.C", "", DosError::FileNotFound},
      {"A B", "", DosError::FileNotFound},
      {".FAX", "", DosError::FileNotFound},
      {"A+B", "", DosError::FileNotFound},
      {"LONGDIRNAME\\X", "", DosError::PathNotFound},
      {"BAD\\\\X", "", DosError::PathNotFound},
      {"W?\\X", "", DosError::PathNotFound},
      {longName, "", DosError::PathNotFound},
  };
  for (const auto& c : cases) {
    const auto result = dos.fullPath(c.name);
    EXPECT_EQ(result.value, c.expected) << c.name;
    EXPECT_EQ(result.error, c.error) << c.name;
  }
}

TEST_F(DosFilesTest, NamesMatchHostEntriesWithoutRegardToCase) {
  putHostFile("Pics/Wx.fax", "mixed");
  putHostFile("Pics/wx.fax", "lower");
  putHostFile("Pics/a.txt", "only lower");
  EXPECT_EQ(readThroughDos("PICS\\A.TXT"), "only lower");
  // Of two spellings neither in upper case, the first in byte order.
  EXPECT_EQ(readThroughDos("pics\\wx.FAX"), "mixed");
  putHostFile("Pics/WX.FAX", "upper");
  EXPECT_EQ(readThroughDos("pics\\wx.fax"), "upper");
  EXPECT_EQ(findNames("PICS\\*.*"), (Names{"A.TXT", "WX.FAX"}));
}

TEST_F(DosFilesTest, HostNamesOutside83AreInvisible) {
  for (const char* name : {"long name.fax", "verylongname.fax", ".hidden", "a.b.c", "w\xC3\xBC.fax", "x.fax4", "plain."}) {
    putHostFile(name, "x");
    EXPECT_FALSE(dos.open(name, DosAccess::Read).ok()) << name;
  }
  putHostFile("ok.fax", "y");
  EXPECT_EQ(findNames("*.*", 0x3F), (Names{"OK.FAX"}));
}

TEST_F(DosFilesTest, FindUsesDosWildcardsAndAttributes) {
  for (const char* name : {"WX.FAX", "WX1.FAX", "WX12.FAX", "WX123.FAX", "NOEXT", "A.TXT", "PICS/IN.FAX"}) {
    putHostFile(name, "x");
  }
  fs::create_directory(root() / "FAXDIR.FAX");
  struct Case {
    std::string pattern;
    std::uint8_t attributes;
    Names expected;
  };
  const std::vector<Case> cases = {
      {"*.FAX", 0, {"WX.FAX", "WX1.FAX", "WX12.FAX", "WX123.FAX"}},
      {"*.fax", dosattr::kDirectory, {"FAXDIR.FAX", "WX.FAX", "WX1.FAX", "WX12.FAX", "WX123.FAX"}},
      {"WX??.FAX", 0, {"WX.FAX", "WX1.FAX", "WX12.FAX"}},
      {"W*Z.FAX", 0, {"WX.FAX", "WX1.FAX", "WX12.FAX", "WX123.FAX"}},
      {"?X1*.F?X", 0, {"WX1.FAX", "WX12.FAX", "WX123.FAX"}},
      {"*.*", 0, {"A.TXT", "NOEXT", "WX.FAX", "WX1.FAX", "WX12.FAX", "WX123.FAX"}},
      {"*", 0x3F, {"NOEXT", "PICS"}},
      {"noext", 0, {"NOEXT"}},
      {"*.NON", 0x3F, {}},
      {"PICS\\*.*", 0, {"IN.FAX"}},
      {"C:\\PICS\\*.*", dosattr::kDirectory, {".", "..", "IN.FAX"}},
      {"PICS\\*.", dosattr::kDirectory, {".", ".."}},
  };
  for (const auto& c : cases) EXPECT_EQ(findNames(c.pattern, c.attributes), c.expected) << c.pattern;

  DosFindState state;
  DosFindResult result;
  EXPECT_EQ(dos.findFirst("NODIR\\*.*", 0, state, result), DosError::PathNotFound);
  EXPECT_EQ(dos.findFirst("*.NON", 0, state, result), DosError::NoMoreFiles);
  EXPECT_EQ(dos.findFirst("X.ABCD", 0, state, result), DosError::FileNotFound);
  EXPECT_EQ(dos.findFirst("Q:*.*", 0, state, result), DosError::InvalidDrive);
  EXPECT_EQ(dos.findNext(state, result), DosError::NoMoreFiles);
}

TEST_F(DosFilesTest, FindReportsSizeAttributesAndLocalTime) {
  putHostFile("WX.FAX", std::string(2648, 'x'));
  putHostFile("RO.FAX", "r");
  fs::create_directory(root() / "PICS");
  fs::permissions(root() / "RO.FAX", fs::perms::owner_read | fs::perms::group_read);
  const std::time_t stamp = 1710510358;  // March 2024
  const std::time_t ancient = 157766400;  // 1975
  ::timespec times[2] = {{stamp, 0}, {stamp, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (root() / "WX.FAX").c_str(), times, 0), 0);
  times[0].tv_sec = times[1].tv_sec = ancient;
  ASSERT_EQ(::utimensat(AT_FDCWD, (root() / "RO.FAX").c_str(), times, 0), 0);

  std::vector<DosFindResult> found;
  DosFindState state;
  DosFindResult result;
  for (auto error = dos.findFirst("*.*", 0x3F, state, result); error == DosError::None; error = dos.findNext(state, result)) {
    found.push_back(result);
  }
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].name, "PICS");
  EXPECT_EQ(found[0].attributes, dosattr::kDirectory);
  EXPECT_EQ(found[0].size, 0u);
  EXPECT_EQ(found[1].name, "RO.FAX");
  EXPECT_EQ(found[1].attributes, dosattr::kArchive | dosattr::kReadOnly);
  EXPECT_EQ(found[1].date, (1 << 5) | 1);  // before 1980: the first day DOS knows
  EXPECT_EQ(found[1].time, 0);
  EXPECT_EQ(found[2].name, "WX.FAX");
  EXPECT_EQ(found[2].attributes, dosattr::kArchive);
  EXPECT_EQ(found[2].size, 2648u);
  std::tm local{};
  ASSERT_NE(localtime_r(&stamp, &local), nullptr);
  EXPECT_EQ(found[2].date, ((local.tm_year + 1900 - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
  EXPECT_EQ(found[2].time, (local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
}

TEST(DosPackedTime, PacksAndClampsToTheDosRange) {
  struct Case {
    HostTimestamp stamp;
    std::uint16_t date;
    std::uint16_t time;
  };
  const std::array<Case, 4> cases = {{
      {{2024, 3, 15, 13, 45, 59}, (44 << 9) | (3 << 5) | 15, (13 << 11) | (45 << 5) | 29},
      {{1980, 1, 1, 0, 0, 1}, (1 << 5) | 1, 0},
      {{1979, 12, 31, 23, 59, 59}, (1 << 5) | 1, 0},
      {{2108, 1, 1, 0, 0, 0}, (127 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29},
  }};
  for (const auto& c : cases) {
    EXPECT_EQ(packDosDate(c.stamp), c.date) << c.stamp.year;
    EXPECT_EQ(packDosTime(c.stamp), c.time) << c.stamp.year;
  }
}

TEST_F(DosFilesTest, HandlesReadSeekAndWriteInPlace) {
  putHostFile("DATA.BIN", "0123456789");
  const auto handle = dos.open("data.bin", DosAccess::ReadWrite);
  ASSERT_TRUE(handle.ok());
  EXPECT_EQ(handle.value, 5);
  std::array<std::uint8_t, 4> buffer{};
  EXPECT_EQ(dos.read(handle.value, buffer).value, 4);
  EXPECT_EQ(dos.seek(handle.value, -2, DosSeek::End).value, 8u);
  EXPECT_EQ(dos.read(handle.value, buffer).value, 2);
  EXPECT_EQ(dos.read(handle.value, buffer).value, 0);  // at the end

  // Before the start: refused, and the position stays.
  EXPECT_EQ(dos.seek(handle.value, -11, DosSeek::End).error, DosError::InvalidFunction);
  EXPECT_EQ(dos.seek(handle.value, -1, DosSeek::Start).error, DosError::InvalidFunction);
  EXPECT_EQ(dos.seek(handle.value, 0, DosSeek::Current).value, 10u);

  ASSERT_EQ(dos.seek(handle.value, 2, DosSeek::Start).value, 2u);
  EXPECT_EQ(dos.write(handle.value, bytesOf("ab")).value, 2);
  EXPECT_EQ(hostText("DATA.BIN"), "01ab456789");  // in place, at once
  // Writing nothing cuts the file at the position.
  EXPECT_EQ(dos.write(handle.value, {}).error, DosError::None);
  EXPECT_EQ(hostText("DATA.BIN"), "01ab");
  // A seek past the end and a write there fill the gap with zeros.
  ASSERT_EQ(dos.seek(handle.value, 2, DosSeek::End).value, 6u);
  EXPECT_EQ(dos.write(handle.value, bytesOf("z")).value, 1);
  EXPECT_EQ(hostText("DATA.BIN"), std::string("01ab\0\0z", 7));
  EXPECT_EQ(dos.close(handle.value), DosError::None);

  // A closed handle is gone for every operation.
  EXPECT_EQ(dos.read(handle.value, buffer).error, DosError::InvalidHandle);
  EXPECT_EQ(dos.write(handle.value, bytesOf("x")).error, DosError::InvalidHandle);
  EXPECT_EQ(dos.seek(handle.value, 0, DosSeek::Start).error, DosError::InvalidHandle);
  EXPECT_EQ(dos.close(handle.value), DosError::InvalidHandle);
  for (const std::uint16_t bogus : std::array<std::uint16_t, 4>{0, 4, 20, 65535}) EXPECT_EQ(dos.close(bogus), DosError::InvalidHandle) << bogus;
}

TEST_F(DosFilesTest, AccessModesAreEnforced) {
  putHostFile("DATA.BIN", "abc");
  putHostFile("RO.BIN", "ro");
  fs::create_directory(root() / "PICS");
  fs::permissions(root() / "RO.BIN", fs::perms::owner_read);
  std::array<std::uint8_t, 4> buffer{};

  const auto reader = dos.open("DATA.BIN", DosAccess::Read);
  ASSERT_TRUE(reader.ok());
  EXPECT_EQ(dos.write(reader.value, bytesOf("x")).error, DosError::AccessDenied);
  const auto writer = dos.open("DATA.BIN", DosAccess::Write);
  ASSERT_TRUE(writer.ok());
  EXPECT_EQ(dos.read(writer.value, buffer).error, DosError::AccessDenied);
  EXPECT_EQ(dos.close(reader.value), DosError::None);
  EXPECT_EQ(dos.close(writer.value), DosError::None);

  EXPECT_EQ(dos.open("RO.BIN", DosAccess::Write).error, DosError::AccessDenied);
  EXPECT_EQ(dos.open("RO.BIN", DosAccess::ReadWrite).error, DosError::AccessDenied);
  EXPECT_EQ(dos.create("RO.BIN").error, DosError::AccessDenied);
  EXPECT_EQ(dos.remove("RO.BIN"), DosError::AccessDenied);
  EXPECT_EQ(readThroughDos("RO.BIN"), "ro");

  EXPECT_EQ(dos.open("PICS", DosAccess::Read).error, DosError::AccessDenied);
  EXPECT_EQ(dos.create("PICS").error, DosError::AccessDenied);
  EXPECT_EQ(dos.remove("PICS"), DosError::AccessDenied);
  EXPECT_EQ(dos.open("NONE.BIN", DosAccess::Read).error, DosError::FileNotFound);
  EXPECT_EQ(dos.open("NODIR\\DATA.BIN", DosAccess::Read).error, DosError::PathNotFound);
  EXPECT_EQ(dos.open("DATA.BIN\\X", DosAccess::Read).error, DosError::PathNotFound);
  EXPECT_EQ(dos.create("NODIR\\NEW.BIN").error, DosError::PathNotFound);
}

TEST_F(DosFilesTest, HandlesAreBounded) {
  putHostFile("DATA.BIN", "abc");
  std::vector<std::uint16_t> handles;
  for (std::size_t i = 0; i < DosFiles::kHandleCount; ++i) {
    const auto handle = i % 2 == 0 ? dos.open("DATA.BIN", DosAccess::Read) : dos.create("NEW.BIN");
    ASSERT_TRUE(handle.ok()) << i;
    handles.push_back(handle.value);
  }
  EXPECT_EQ(handles.front(), 5);
  EXPECT_EQ(handles.back(), 19);
  EXPECT_EQ(dos.open("DATA.BIN", DosAccess::Read).error, DosError::TooManyOpenFiles);
  EXPECT_EQ(dos.create("OTHER.BIN").error, DosError::TooManyOpenFiles);
  ASSERT_EQ(dos.close(handles[3]), DosError::None);
  EXPECT_EQ(dos.open("DATA.BIN", DosAccess::Read).value, handles[3]);
}

TEST_F(DosFilesTest, CreateReplacesOnlyWhenClosed) {
  putHostFile("KORVA.DAT", "old settings");
  const auto handle = dos.create("korva.dat");
  ASSERT_TRUE(handle.ok());
  EXPECT_EQ(dos.write(handle.value, bytesOf("new")).value, 3);
  // Until close the old file is all anyone sees, and the temporary stays out of DOS's sight.
  EXPECT_EQ(hostText("KORVA.DAT"), "old settings");
  EXPECT_EQ(readThroughDos("KORVA.DAT"), "old settings");
  EXPECT_EQ(findNames("*.*", 0x3F), (Names{"KORVA.DAT"}));
  // The handle reads back what it wrote.
  ASSERT_EQ(dos.seek(handle.value, 0, DosSeek::Start).value, 0u);
  std::array<std::uint8_t, 8> buffer{};
  EXPECT_EQ(dos.read(handle.value, buffer).value, 3);
  EXPECT_EQ(dos.seek(handle.value, 0, DosSeek::End).value, 3u);

  EXPECT_EQ(dos.close(handle.value), DosError::None);
  EXPECT_EQ(hostText("KORVA.DAT"), "new");
  EXPECT_EQ(hostNames(), (Names{"KORVA.DAT"}));
}

TEST_F(DosFilesTest, CreateNamesNewFilesInUpperCaseAndKeepsExistingSpelling) {
  fs::create_directory(root() / "pics");
  EXPECT_EQ(writeThroughDos("pics\\new.dat", "n"), DosError::None);
  putHostFile("korva.dat", "old");
  EXPECT_EQ(writeThroughDos("KORVA.DAT", "new"), DosError::None);
  EXPECT_EQ(hostNames(), (Names{"korva.dat", "pics"}));
  EXPECT_EQ(hostNames("pics"), (Names{"NEW.DAT"}));
  EXPECT_EQ(hostText("korva.dat"), "new");

  // A new file does not exist under its name before it is complete.
  const auto handle = dos.create("LATER.FAX");
  ASSERT_TRUE(handle.ok());
  EXPECT_EQ(dos.open("LATER.FAX", DosAccess::Read).error, DosError::FileNotFound);
  EXPECT_EQ(dos.close(handle.value), DosError::None);
  EXPECT_EQ(readThroughDos("LATER.FAX"), "");
}

// Every way a replacement can fail leaves the old file exactly as it was and no trace of the
// new one: a short write (disk full), a write of nothing at all, a failed sync, a failed
// rename, and a handle never closed.
TEST_F(DosFilesTest, FailedReplacementLosesNothing) {
  enum class Failure : std::uint8_t { ShortWrite, NoSpaceAtAll, SyncFails, ReplaceFails, NeverClosed };
  for (const Failure failure :
       {Failure::ShortWrite, Failure::NoSpaceAtAll, Failure::SyncFails, Failure::ReplaceFails, Failure::NeverClosed}) {
    SCOPED_TRACE(static_cast<int>(failure));
    test::ScratchDir folder;
    test::writeFileBytes(folder.path() / "WX.FAX", bytesOf("the old picture"));
    test::LimitedHostFiles limited{posix};
    const std::string payload(1000, 'n');
    {
      DosFiles files{limited};
      files.mapDrive('C', folder.path().string());
      for (const char* name : {"WX.FAX", "NEW.FAX"}) {
        limited.setFreeBytes(failure == Failure::ShortWrite ? std::optional<std::uint64_t>(600)
                             : failure == Failure::NoSpaceAtAll ? std::optional<std::uint64_t>(0)
                                                                : std::nullopt);
        limited.setSyncFails(failure == Failure::SyncFails);
        limited.setReplaceFails(failure == Failure::ReplaceFails);
        const auto handle = files.create(name);
        ASSERT_TRUE(handle.ok());
        const auto written = files.write(handle.value, bytesOf(payload));
        if (failure == Failure::ShortWrite) {
          EXPECT_EQ(written.value, 600);
          EXPECT_EQ(written.error, DosError::None);  // a full disk shows as a short count
        }
        if (failure == Failure::NoSpaceAtAll) {
          EXPECT_EQ(written.value, 0);
          EXPECT_EQ(written.error, DosError::None);
        }
        if (failure != Failure::NeverClosed) {
          EXPECT_EQ(files.close(handle.value), DosError::WriteFault);
        }
      }
    }
    EXPECT_EQ(test::readFileText(folder.path() / "WX.FAX"), "the old picture");
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder.path())) left.push_back(entry.path().filename());
    EXPECT_EQ(left, (Names{"WX.FAX"}));
  }
}

// Temporaries left by runs that were killed neither block a create, however many there are,
// nor outlive the next start; a live run's temporaries and anything that is not one of ours
// stay.
TEST_F(DosFilesTest, LeftoverTemporariesNeitherBlockACreateNorOutliveTheNextStart) {
  const std::string alive = posix.runTag();
  const std::string gone = "2147483646";  // past any pid_max: no such process
  Names kept = {".WX.FAX.tmp", ".notes.tmp", ".wx.fax." + gone + "-1.tmp", "WX.FAX"};
  for (int n = 1; n <= 150; ++n) {
    putHostFile(".WX.FAX." + std::to_string(n) + ".tmp", "tagless, from an older run");
    putHostFile(".WX.FAX." + gone + "-" + std::to_string(n) + ".tmp", "from a run that is gone");
    putHostFile(".WX.FAX." + alive + "-" + std::to_string(n) + ".tmp", "still being written");
    kept.push_back(".WX.FAX." + alive + "-" + std::to_string(n) + ".tmp");
  }
  for (const char* name : {".WX.FAX.tmp", ".notes.tmp", "WX.FAX"}) putHostFile(name, "not ours");
  putHostFile(".wx.fax." + gone + "-1.tmp", "not ours: DOS names are upper case");
  std::sort(kept.begin(), kept.end());
  // In another folder they go when the run first creates a file there.
  putHostFile("PICS/.OLD.FAX.7.tmp", "tagless");
  putHostFile("PICS/.OLD.FAX." + gone + "-3.tmp", "gone");
  kept.push_back("PICS");
  std::sort(kept.begin(), kept.end());

  DosFiles started{posix};
  started.mapDrive('C', root().string());
  EXPECT_EQ(hostNames(), kept);
  EXPECT_EQ(hostNames("PICS").size(), 2u);
  EXPECT_EQ(writeThroughDos("PICS\\NEW.FAX", "n"), DosError::None);  // through the fixture's DosFiles
  EXPECT_EQ(hostNames("PICS"), (Names{"NEW.FAX"}));
  const auto handle = started.create("WX.FAX");
  ASSERT_TRUE(handle.ok()) << static_cast<int>(handle.error);
  started.write(handle.value, bytesOf("new"));
  EXPECT_EQ(started.close(handle.value), DosError::None);
  EXPECT_EQ(hostText("WX.FAX"), "new");
  EXPECT_EQ(hostNames(), kept);
}

TEST_F(DosFilesTest, InPlaceWritesOnAFullDiskKeepWhatFitted) {
  putHostFile("LOOP.TMP", "");
  host.setFreeBytes(5);
  const auto handle = dos.open("LOOP.TMP", DosAccess::Write);
  ASSERT_TRUE(handle.ok());
  EXPECT_EQ(dos.write(handle.value, bytesOf("0123456789")).value, 5);
  EXPECT_EQ(dos.write(handle.value, bytesOf("more")).value, 0);
  EXPECT_EQ(dos.close(handle.value), DosError::None);
  EXPECT_EQ(hostText("LOOP.TMP"), "01234");
}

TEST_F(DosFilesTest, TransfersStopAt65535Bytes) {
  const std::string big(70000, 'b');
  const auto handle = dos.create("BIG.BIN");
  ASSERT_TRUE(handle.ok());
  EXPECT_EQ(dos.write(handle.value, bytesOf(big)).value, 65535);
  EXPECT_EQ(dos.write(handle.value, bytesOf(big.substr(65535))).value, 70000 - 65535);
  ASSERT_EQ(dos.close(handle.value), DosError::None);  // not a short write: DOS cannot ask for more
  EXPECT_EQ(fs::file_size(root() / "BIG.BIN"), 70000u);
  const auto reader = dos.open("BIG.BIN", DosAccess::Read);
  std::vector<std::uint8_t> buffer(70000);
  EXPECT_EQ(dos.read(reader.value, buffer).value, 65535);
  EXPECT_EQ(dos.read(reader.value, buffer).value, 70000 - 65535);
  EXPECT_EQ(dos.close(reader.value), DosError::None);
}

TEST_F(DosFilesTest, RenameAndRemove) {
  putHostFile("wx01.fax", "1");
  putHostFile("WX02.FAX", "2");
  fs::create_directory(root() / "PICS");
  EXPECT_EQ(dos.rename("WX01.FAX", "wx02.fax"), DosError::AccessDenied);  // taken
  EXPECT_EQ(dos.rename("WX01.FAX", "WX01.FAX"), DosError::AccessDenied);
  EXPECT_EQ(dos.rename("NONE.FAX", "AB.FAX"), DosError::FileNotFound);
  EXPECT_EQ(dos.rename("WX01.FAX", "NODIR\\AB.FAX"), DosError::PathNotFound);
  EXPECT_EQ(dos.rename("WX01.FAX", "A B.FAX"), DosError::FileNotFound);
  EXPECT_EQ(dos.rename("WX01.FAX", "ab.fax"), DosError::None);
  EXPECT_EQ(dos.rename("WX02.FAX", "PICS\\WX02.FAX"), DosError::None);  // moves within the drive
  EXPECT_EQ(hostNames(), (Names{"AB.FAX", "PICS"}));
  EXPECT_EQ(hostNames("PICS"), (Names{"WX02.FAX"}));

  fs::create_directory(root() / "other");
  dos.mapDrive('d', (root() / "other").string());
  EXPECT_EQ(dos.rename("AB.FAX", "D:\\AB.FAX"), DosError::NotSameDevice);

  EXPECT_EQ(dos.remove("ab.fax"), DosError::None);
  EXPECT_EQ(dos.remove("AB.FAX"), DosError::FileNotFound);
  EXPECT_EQ(dos.remove("*.FAX"), DosError::FileNotFound);
  EXPECT_EQ(hostNames(), (Names{"PICS", "other"}));
}

TEST_F(DosFilesTest, DrivesAndCurrentDirectories) {
  fs::create_directories(root() / "Pics" / "Old");
  putHostFile("Pics/WX.FAX", "wx");
  fs::create_directory(root() / "d");
  test::writeFileBytes(root() / "d" / "ON.D", bytesOf("d"));
  dos.mapDrive('d', (root() / "d").string() + "/");

  EXPECT_EQ(dos.currentDrive(), 'C');
  EXPECT_TRUE(dos.driveExists('c'));
  EXPECT_FALSE(dos.driveExists('E'));
  EXPECT_FALSE(dos.driveExists('#'));
  EXPECT_EQ(dos.currentDirectory('C'), "\\");
  EXPECT_EQ(dos.currentDirectory('E'), "");

  EXPECT_EQ(dos.changeDirectory("pics\\old"), DosError::None);
  EXPECT_EQ(dos.currentDirectory(0), "\\PICS\\OLD");
  EXPECT_EQ(dos.changeDirectory(".."), DosError::None);
  EXPECT_EQ(readThroughDos("wx.fax"), "wx");
  for (const char* bad : {"NODIR", "WX.FAX", "", "\\..", "E:\\", "OLD\\*"}) {
    EXPECT_NE(dos.changeDirectory(bad), DosError::None) << bad;
  }
  EXPECT_EQ(dos.currentDirectory('C'), "\\PICS");

  // Another drive's directory changes without changing the current drive.
  EXPECT_EQ(dos.changeDirectory("D:\\"), DosError::None);
  EXPECT_EQ(dos.currentDrive(), 'C');
  EXPECT_EQ(readThroughDos("D:ON.D"), "d");
  EXPECT_EQ(dos.selectDrive('E'), DosError::InvalidDrive);
  EXPECT_EQ(dos.selectDrive('d'), DosError::None);
  EXPECT_EQ(dos.currentDrive(), 'D');
  EXPECT_EQ(readThroughDos("ON.D"), "d");
  EXPECT_EQ(dos.fullPath("C:WX.FAX").value, "C:\\PICS\\WX.FAX");
}

TEST_F(DosFilesTest, FreeSpaceIsTheDrivesHostFolder) {
  host.setFreeBytes(123456789012);
  EXPECT_EQ(dos.freeSpace('C').value, 123456789012u);
  EXPECT_EQ(dos.freeSpace(0).value, 123456789012u);
  EXPECT_EQ(dos.freeSpace('c').value, 123456789012u);
  EXPECT_EQ(dos.freeSpace('E').error, DosError::InvalidDrive);

  host.setFreeBytes(std::nullopt);
  EXPECT_GT(dos.freeSpace('C').value, 0u);
  dos.mapDrive('F', (root() / "gone").string());
  EXPECT_EQ(dos.freeSpace('F').error, DosError::InvalidDrive);
}

TEST_F(DosFilesTest, MakeDirectory) {
  EXPECT_EQ(dos.makeDirectory("pics"), DosError::None);
  EXPECT_EQ(dos.makeDirectory("PICS"), DosError::AccessDenied);
  EXPECT_EQ(dos.makeDirectory("NODIR\\SUB"), DosError::PathNotFound);
  EXPECT_EQ(dos.makeDirectory("TOOLONGNAME"), DosError::PathNotFound);
  EXPECT_EQ(hostNames(), (Names{"PICS"}));
}

TEST_F(DosFilesTest, OddNamesFailCleanly) {
  putHostFile("WX.FAX", "wx");
  const std::string tooLong(200, 'A');
  const std::string deep = [] {
    std::string path;
    for (int i = 0; i < 20; ++i) path += "\\ABCDEFGH";
    return path;
  }();
  for (const std::string& name : {std::string(), tooLong, deep, std::string("Q:WX.FAX"), std::string("\\"),
                                  std::string("C:"), std::string(".."), std::string("WX.FAX\\"),
                                  std::string("W\0X", 3), std::string(":"), std::string("\\\\host\\share")}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(dos.open(name, DosAccess::Read).ok());
    EXPECT_FALSE(dos.create(name).ok());
    EXPECT_NE(dos.remove(name), DosError::None);
    EXPECT_NE(dos.rename(name, "AB.FAX"), DosError::None);
    EXPECT_NE(dos.rename("WX.FAX", name), DosError::None);
    EXPECT_NE(dos.makeDirectory(name), DosError::None);
    DosFindState state;
    DosFindResult result;
    EXPECT_NE(dos.findFirst(name, 0x3F, state, result), DosError::None);
  }
  EXPECT_EQ(hostNames(), (Names{"WX.FAX"}));
}

}  // namespace
}  // namespace korva::platform
