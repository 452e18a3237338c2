// The file manager's list: what the scan finds in the prefix folder, its two orders, removal,
// and the names a rename may give.
#include "files/fax_file_list.h"

#include <gtest/gtest.h>
#include <utime.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "support/program_rig.h"
#include "support/test_support.h"

namespace korva::files {
namespace {

namespace fs = std::filesystem;

// A file of `bytes` bytes last changed at the given local time.
void makeFile(const fs::path& path, std::size_t bytes, int year = 2026, int month = 12, int day = 20, int hour = 12,
              int minute = 0) {
  test::writeFileBytes(path, std::vector<std::uint8_t>(bytes, 0));
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_isdst = -1;
  const std::time_t when = std::mktime(&local);
  const utimbuf times{when, when};
  ASSERT_EQ(::utime(path.c_str(), &times), 0);
}

std::vector<std::string> names(const FaxFileList& list) {
  std::vector<std::string> out;
  for (std::size_t p = 0; p < list.size(); ++p) out.push_back(list.at(p).name);
  return out;
}

class FaxFileListTest : public ::testing::Test, public test::ProgramRig {
 public:
  fs::path host(const std::string& name) const { return scratch.path() / name; }
};

TEST_F(FaxFileListTest, ListsOnlyPictureFilesDosCanNameWithSizeAndTime) {
  makeFile(host("WX02.FAX"), 2648, 2026, 3, 7, 9, 41);
  makeFile(host("wx01.fax"), 88);
  makeFile(host("NOTES.TXT"), 10);
  makeFile(host("LONGERNAME.FAX"), 10);  // no 8.3 name: DOS does not see it
  makeFile(host(".hidden.FAX"), 10);
  fs::create_directory(host("OLD.FAX"));  // a folder is not a picture
  fs::create_directories(host("PICS"));
  makeFile(host("PICS") / "INNER.FAX", 10);

  FaxFileList list;
  list.scan(dos, "", false);
  EXPECT_EQ(names(list), (std::vector<std::string>{"WX01.FAX", "WX02.FAX"}));
  EXPECT_EQ(list.at(1).size, 2648u);
  // 2026-03-07 09:41 packed: date (46 << 9 | 3 << 5 | 7), time (9 << 11 | 41 << 5).
  EXPECT_EQ(list.at(1).dateTime, (46u << 9 | 3u << 5 | 7u) << 16 | (9u << 11 | 41u << 5));
  EXPECT_FALSE(list.at(0).tagged);

  list.scan(dos, "PICS\\", false);
  EXPECT_EQ(names(list), std::vector<std::string>{"INNER.FAX"});
  list.scan(dos, "NOWHERE\\", false);
  EXPECT_TRUE(list.empty());
}

TEST_F(FaxFileListTest, TheFirst250EntriesFoundAreListedFoldersCountingTowardsThem) {
  // The search finds names in order: the folder A000.FAX comes first and takes a place.
  fs::create_directory(host("A000.FAX"));
  for (int i = 1; i <= 260; ++i) makeFile(host("P" + std::to_string(1000 + i) + ".FAX"), 1);
  FaxFileList list;
  list.scan(dos, "", false);
  ASSERT_EQ(list.size(), 249u);
  EXPECT_EQ(list.at(0).name, "P1001.FAX");
  EXPECT_EQ(list.at(248).name, "P1249.FAX");
}

TEST_F(FaxFileListTest, DateOrderIsOldestFirstAndTagsSurviveEverySort) {
  makeFile(host("A.FAX"), 1, 2026, 5, 1, 10, 0);
  makeFile(host("B.FAX"), 1, 2025, 1, 1, 10, 0);
  makeFile(host("C.FAX"), 1, 2044, 2, 1, 10, 0);  // bit 31 of the packed time is set from 2044 on
  makeFile(host("D.FAX"), 1, 2026, 5, 1, 10, 0);  // as old as A, found after it: placed before it
  FaxFileList list;
  list.scan(dos, "", true);
  EXPECT_EQ(names(list), (std::vector<std::string>{"B.FAX", "D.FAX", "A.FAX", "C.FAX"}));
  list.at(1).tagged = true;  // D
  list.sort(false);
  EXPECT_EQ(names(list), (std::vector<std::string>{"A.FAX", "B.FAX", "C.FAX", "D.FAX"}));
  EXPECT_TRUE(list.at(3).tagged);
  EXPECT_EQ(list.tagCount(), 1u);

  list.remove(0, false);  // A
  EXPECT_EQ(names(list), (std::vector<std::string>{"B.FAX", "C.FAX", "D.FAX"}));
  EXPECT_TRUE(list.at(2).tagged);
  list.remove(2, false);
  EXPECT_EQ(list.tagCount(), 0u);
}

TEST(FaxNameForStem, OnlyNamesOfTheirOwnInThePrefixFolder) {
  struct Case {
    std::string stem;
    std::optional<std::string> name;
  };
  const std::vector<Case> cases = {
      {"AB", "AB.FAX"},
      {"wx01", "WX01.FAX"},
      {"12345678", "12345678.FAX"},
      {"A_B-C", "A_B-C.FAX"},
      {"", std::nullopt},
      {"A.B", std::nullopt},
      {"C:AB", std::nullopt},
      {"\\AB", std::nullopt},
      {"..\\AB", std::nullopt},
      {"A*", std::nullopt},
      {"A?", std::nullopt},
      {"A B", std::nullopt},
      {"123456789", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(faxNameForStem(c.stem), c.name) << c.stem;
}

}  // namespace
}  // namespace korva::files
