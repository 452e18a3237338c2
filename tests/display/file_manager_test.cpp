// The file manager driven by keys over a real folder: the screen it draws, the window and
// cursor keys, the sort orders, tags, rename and delete with what the disk then holds, and the
// commands over the tagged pictures.
#include "display/file_manager.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "display/picture_file_fixture.h"
#include "display/recording_overlay.h"
#include "files/fax_file.h"
#include "overlay/overlay.h"
#include "support/program_rig.h"
#include "support/scripted_host.h"

namespace korva::display {
namespace {

namespace fs = std::filesystem;
using platform::HostKey;

// For a text of blanks alone, find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
// text is erased and the result is empty.
std::string trimmed(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// A plain class rather than a GoogleTest fixture, so that a test can build one inside its case
// loop and give each case its own folder, machine and key queue.
class FileManagerBench : public test::ProgramRig {
 public:
  FileManagerBench() {
    configuration.settings.adapterKind = config::AdapterKind::Vga;
    configuration.settings.displayType = config::DisplayType::Vga;
    configuration.deriveFromSettings();
    // Set before the overlay is opened: the table passed to open is static and shared by all
    // benches, and this pointer ties it to this bench's recorder.
    RecordingModule::next = &module;
    overlay = overlay::Overlay::open(RecordingModule::kTable, {screen, dos, configuration, autoStart, picture});
  }

  fs::path host(const std::string& name) const { return scratch.path() / name; }
  void pictures(const std::vector<std::string>& names) {
    // The place in the list is the seed of the picture, so files written by one call get different
    // seeds.
    for (std::size_t i = 0; i < names.size(); ++i) writePictureFile(host(names[i]), static_cast<int>(i));
  }
  // Runs the file manager over the keys and Esc.
  void run(const std::vector<HostKey>& keys) {
    // These keys join the queue behind whatever key(), type() and look() have put there, so a test
    // can script the first part by hand and finish with run({}).
    for (HostKey k : keys) host_.key(k);
    host_.key(HostKey::Esc);
    runFileManager(screen, configuration, state, picture, pictureFiles, overlay.get(), dos);
    // A key left over would mean that the file manager ended earlier than the script expects.
    EXPECT_EQ(host_.pending(), 0u);
  }
  void type(std::string_view text) { host_.type(text); }
  void key(HostKey k) { host_.key(k); }
  // Queues a function between keys. It runs when the program has taken the keys before it and
  // waits for the next, so it can read a message or box that the following key removes.
  void look(std::function<void()> look) { host_.look(std::move(look)); }
  int bells() const { return host_.bells; }

  // Row r (1..25) as its code page 437 characters, so that column c is at index c - 1.
  std::string row(int r) const {
    std::string text;
    for (int c = 0; c < 80; ++c) {
      text += static_cast<char>(machine.memory().read8(0xB800, static_cast<std::uint16_t>(((r - 1) * 80 + c) * 2)));
    }
    return trimmed(text);
  }
  // The attribute of a cell.
  std::uint8_t attributeAt(int column, int r) const {
    return machine.memory().read8(0xB800, static_cast<std::uint16_t>(((r - 1) * 80 + column - 1) * 2 + 1));
  }
  // The names on the list rows, "*" in front of a tagged one.
  std::vector<std::string> listed() const {
    std::vector<std::string> names;
    for (int r = 4; r <= 23; ++r) {
      const std::string text = row(r);
      // The name field ends at column 29, so a shorter row holds no entry.
      if (text.size() < 29) continue;
      // Names are right-aligned in the twelve columns from index 17. WX01.FAX starts at index 21,
      // so its length is 12 - (21 - 17) = 8. The diamond at index 15 is the tag.
      names.push_back((text[15] == '\x04' ? "*" : "") +
                      text.substr(text.find_first_not_of(' ', 17), 12 - (text.find_first_not_of(' ', 17) - 17)));
    }
    return names;
  }
  std::vector<std::string> folder() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(scratch.path())) names.push_back(entry.path().filename().string());
    // A directory iterator gives names in no set order; sorting makes the result comparable with a
    // fixed list.
    std::sort(names.begin(), names.end());
    return names;
  }

  // Declared before the overlay, and so destroyed after it, because the overlay's calls end up
  // here.
  RecordingModule module;
  std::unique_ptr<overlay::Overlay> overlay;
  files::PictureFiles pictureFiles{screen, dos, configuration, state, autoStart};

 private:
  test::ScriptedHost host_{machine};
};

TEST(FileManager, AnEmptyFolderShowsTheFramesOfTheScreenAndItsKeysDoNothing) {
  FileManagerBench bench;
  // A name set beforehand shows that Enter on an empty list neither selects anything nor clears
  // the current picture.
  bench.picture.currentFileName = "C:\\KEEP.FAX";
  bench.run({HostKey::Enter, HostKey::Z, HostKey::R, HostKey::Space, HostKey::Del, HostKey::Down, HostKey::PgDn});
  // The title line is 36 + 11 + 32 = 79 characters, so column 80 stays blank.
  EXPECT_EQ(bench.row(1), std::string(36, '\xCD') + " FAX FILES " + std::string(32, '\xCD'));
  EXPECT_EQ(bench.attributeAt(1, 1), 0x71);  // blue on light gray
  EXPECT_EQ(bench.row(2).substr(0, 9), "PREFIX = ");
  EXPECT_NE(bench.row(2).find(" K Bytes Free"), std::string::npos);
  EXPECT_EQ(bench.row(2).substr(64), "Sorted by NAME");
  EXPECT_EQ(bench.row(25), "F1-Help F2-Print F3-View F7-Prefix SPACE-Tag/UnTag ENTER-Select DEL-Erase");
  for (int r = 3; r <= 24; ++r) EXPECT_EQ(bench.row(r), "") << r;
  EXPECT_EQ(bench.picture.currentFileName, "C:\\KEEP.FAX");
  EXPECT_EQ(bench.bells(), 0);
}

TEST(FileManager, ListLinesShowTagSizeDateAndTimeInTheirColumns) {
  FileManagerBench bench;
  bench.pictures({"WX01.FAX"});
  test::writeFileBytes(bench.host("WX02.FAX"), std::vector<std::uint8_t>(2648, 0));
  // Down puts the cursor on the second file, in row 5, and Space tags it; the first file's row 4
  // stays untagged for the column checks.
  bench.run({HostKey::Down, HostKey::Space});
  const std::string line = bench.row(5);
  // Marker 15..17, name 18..29, size 30..44, date 50..59, time 64..68 (columns from 1).
  EXPECT_EQ(line.substr(14, 3), " \x04 ");
  const std::string plain = bench.row(4);
  EXPECT_EQ(plain.substr(14, 30), "       WX01.FAX         256088");
  // Only the separators are tested, since the date and time are those of the moment the file was
  // written.
  EXPECT_EQ(plain[51], '/');
  EXPECT_EQ(plain[54], '/');
  EXPECT_EQ(plain[65], ':');
  EXPECT_EQ(plain.size(), 68u);
}

TEST(FileManager, WindowKeysOverThirtyFiles) {
  struct Case {
    std::vector<HostKey> keys;
    std::string firstShown;
    std::string lastShown;
    std::string tagged;  // Space after the keys tags the cursor's entry
  };
  // The window has 20 lines. One PgDn starts it at the former last line, F19, which leaves the 11
  // entries F19 to F29. After 25 Downs it ends at F25; Space tags that one and moves on, so F07 to
  // F26 are shown. Right stops at the last entry, with the window starting at 30 - 20 = 10.
  const std::vector<Case> cases = {
      {{HostKey::PgDn}, "F19.FAX", "F29.FAX", "F19.FAX"},
      {{HostKey::PgDn, HostKey::PgDn}, "F11.FAX", "F29.FAX", "F19.FAX"},
      {{HostKey::PgDn, HostKey::PgDn, HostKey::PgUp}, "F10.FAX", "F29.FAX", "F19.FAX"},
      {{HostKey::PgUp}, "F00.FAX", "F19.FAX", "F00.FAX"},
      // Space moves the cursor on, and the window with it.
      {std::vector<HostKey>(25, HostKey::Down), "F07.FAX", "F26.FAX", "F25.FAX"},
      {std::vector<HostKey>(40, HostKey::Right), "F10.FAX", "F29.FAX", "F29.FAX"},
      {{HostKey::Down, HostKey::Up, HostKey::Up, HostKey::Left}, "F00.FAX", "F19.FAX", "F00.FAX"},
  };
  for (const Case& c : cases) {
    FileManagerBench bench;
    // Empty files will do, because none of these keys opens a picture.
    for (int i = 0; i < 30; ++i)
      test::writeFileBytes(bench.host("F" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".FAX"), {});
    std::vector<HostKey> keys = c.keys;
    keys.push_back(HostKey::Space);
    bench.run(keys);
    const std::vector<std::string> shown = bench.listed();
    // Ends the test on an empty list, where front() and back() below would be undefined.
    ASSERT_FALSE(shown.empty());
    const auto plain = [](std::string name) { return name[0] == '*' ? name.substr(1) : name; };
    EXPECT_EQ(plain(shown.front()), c.firstShown) << c.keys.size();
    EXPECT_EQ(plain(shown.back()), c.lastShown) << c.keys.size();
    EXPECT_NE(std::find(shown.begin(), shown.end(), "*" + c.tagged), shown.end()) << c.keys.size();
  }
}
void setTime(const fs::path& path, int minutesAgo) {
  // The tests set files many minutes apart, so their order survives the two-second steps of DOS
  // file times.
  fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::minutes(minutesAgo));
}

TEST(FileManager, F8SortsByDateOldestFirstAndBackKeepingTags) {
  struct Case {
    std::vector<HostKey> keys;
    std::string sortedBy;
    std::vector<std::string> shown;
  };
  // Oldest first is B (300 minutes), C (60), A (10). Tags belong to the entry and not to the row:
  // A is tagged in row 1 and carries its tag to row 3. In the last case F10 leaves no tag, and
  // Space then tags the first row of the new order, B.
  const std::vector<Case> cases = {
      {{HostKey::F8}, "Sorted by DATE", {"B.FAX", "C.FAX", "A.FAX"}},
      {{HostKey::Space, HostKey::F8}, "Sorted by DATE", {"B.FAX", "C.FAX", "*A.FAX"}},
      {{HostKey::Space, HostKey::F8, HostKey::F8}, "Sorted by NAME", {"*A.FAX", "B.FAX", "C.FAX"}},
      {{HostKey::F9, HostKey::F8, HostKey::F10, HostKey::Space}, "Sorted by DATE", {"*B.FAX", "C.FAX", "A.FAX"}},
  };
  for (const Case& c : cases) {
    FileManagerBench bench;
    bench.pictures({"A.FAX", "B.FAX", "C.FAX"});
    setTime(bench.host("A.FAX"), 10);
    setTime(bench.host("B.FAX"), 300);
    setTime(bench.host("C.FAX"), 60);
    bench.run(c.keys);
    EXPECT_EQ(bench.row(2).substr(64), c.sortedBy);
    EXPECT_EQ(bench.listed(), c.shown) << c.keys.size();
  }
}

TEST(FileManager, RenameKeepsThePlaceUntilTheNextSortAndNeverReplacesAFile) {
  struct Case {
    std::string typed;  // over the old stem, then Del twice
    bool escape;
    std::vector<std::string> shown;
    std::vector<std::string> onDisk;
    int bells;  // the refusal's message
  };
  const std::vector<Case> cases = {
      {"ZZ", false, {"ZZ.FAX", "WX02.FAX", "WX03.FAX"}, {"WX02.FAX", "WX03.FAX", "ZZ.FAX"}, 0},
      {"ZZ", true, {"WX01.FAX", "WX02.FAX", "WX03.FAX"}, {"WX01.FAX", "WX02.FAX", "WX03.FAX"}, 0},
      {"WX02", false, {"WX01.FAX", "WX02.FAX", "WX03.FAX"}, {"WX01.FAX", "WX02.FAX", "WX03.FAX"}, 1},
      {"C:ZZ", false, {"WX01.FAX", "WX02.FAX", "WX03.FAX"}, {"WX01.FAX", "WX02.FAX", "WX03.FAX"}, 1},
      {"..\\ZZ", false, {"WX01.FAX", "WX02.FAX", "WX03.FAX"}, {"WX01.FAX", "WX02.FAX", "WX03.FAX"}, 1},
      {"A B", false, {"WX01.FAX", "WX02.FAX", "WX03.FAX"}, {"WX01.FAX", "WX02.FAX", "WX03.FAX"}, 1},
  };
  for (const Case& c : cases) {
    FileManagerBench bench;
    bench.pictures({"WX01.FAX", "WX02.FAX", "WX03.FAX"});
    // Kept to prove that no attempt, above all the one to rename WX01 to WX02, touches the
    // contents of the file that already has the name.
    const std::vector<std::uint8_t> second = test::readFileBytes(bench.host("WX02.FAX"));
    bench.key(HostKey::R);
    // Typing replaces characters in place: ZZ over WX01 reads ZZ01, and the two Dels then remove
    // the 01.
    bench.type(c.typed);
    bench.key(HostKey::Del);
    bench.key(HostKey::Del);
    bench.key(c.escape ? HostKey::Esc : HostKey::Enter);
    // A refusal waits for a key. Without this one, the Esc from run() would answer the message and
    // the file manager would run out of keys.
    if (c.bells > 0) bench.key(HostKey::Space);  // the message's key
    bench.run({});
    // The list keeps ZZ in the first row, where WX01 was, while folder() sorts its names and so
    // has ZZ last.
    EXPECT_EQ(bench.listed(), c.shown) << c.typed;
    EXPECT_EQ(bench.folder(), c.onDisk) << c.typed;
    EXPECT_EQ(bench.bells(), c.bells) << c.typed;
    EXPECT_EQ(test::readFileBytes(bench.host("WX02.FAX")), second) << c.typed;
  }
  // The renamed entry moves only with the next sort.
  FileManagerBench bench;
  bench.pictures({"WX01.FAX", "WX02.FAX"});
  bench.key(HostKey::R);
  bench.type("ZZ");
  bench.key(HostKey::Del);
  bench.key(HostKey::Del);
  bench.key(HostKey::Enter);
  // F8 twice sorts by date and then by name again, which brings ZZ behind WX02.
  bench.run({HostKey::F8, HostKey::F8});
  EXPECT_EQ(bench.listed(), (std::vector<std::string>{"WX02.FAX", "ZZ.FAX"}));
}

TEST(FileManager, DeleteTakesTheCursorsFileOrEachTaggedOneAsAnswered) {
  struct Case {
    std::vector<HostKey> keys;  // DEL and the answers included
    std::vector<std::string> shown;
  };
  // With nothing tagged, DEL asks about the cursor's file; A is no answer, and the question stays
  // until Esc. With tags it asks once for each tagged file: N skips one and keeps its tag, and Esc
  // ends the round, leaving that file and the later ones on the disk.
  const std::vector<Case> cases = {
      {{HostKey::Down, HostKey::Del, HostKey::Y}, {"WX01.FAX", "WX03.FAX", "WX04.FAX"}},
      {{HostKey::Down, HostKey::Del, HostKey::N}, {"WX01.FAX", "WX02.FAX", "WX03.FAX", "WX04.FAX"}},
      {{HostKey::Down, HostKey::Del, HostKey::A, HostKey::Esc}, {"WX01.FAX", "WX02.FAX", "WX03.FAX", "WX04.FAX"}},
      {{HostKey::End, HostKey::Down, HostKey::Down, HostKey::Down, HostKey::Del, HostKey::Y},
       {"WX01.FAX", "WX02.FAX", "WX03.FAX"}},
      // Tagged WX01, WX02, WX04: yes, no, yes.
      {{HostKey::Space, HostKey::Space, HostKey::Down, HostKey::Space, HostKey::Del, HostKey::Y, HostKey::N,
        HostKey::Y},
       {"*WX02.FAX", "WX03.FAX"}},
      {{HostKey::Space, HostKey::Space, HostKey::Del, HostKey::Y, HostKey::Esc}, {"*WX02.FAX", "WX03.FAX", "WX04.FAX"}},
  };
  for (const Case& c : cases) {
    FileManagerBench bench;
    bench.pictures({"WX01.FAX", "WX02.FAX", "WX03.FAX", "WX04.FAX"});
    bench.run(c.keys);
    EXPECT_EQ(bench.listed(), c.shown) << c.keys.size();
    std::vector<std::string> onDisk;
    // The disk must hold exactly the files still listed, so the expected names are those shown
    // without their tag marks.
    for (std::string name : c.shown) onDisk.push_back(name[0] == '*' ? name.substr(1) : name);
    EXPECT_EQ(bench.folder(), onDisk) << c.keys.size();
  }
}

TEST(FileManager, AFileTheDiskWillNotDeleteStaysListed) {
  FileManagerBench bench;
  bench.pictures({"WX01.FAX", "WX02.FAX"});
  // On a POSIX host the right to unlink comes from the folder, not the file, so the refusal has to
  // come from the DOS side treating a file without write permission as read-only.
  fs::permissions(bench.host("WX01.FAX"), fs::perms::owner_read);
  // The Space answers the error message. Had the list taken it, WX01 would show a tag in the check
  // below.
  bench.run({HostKey::Del, HostKey::Y, HostKey::Space});
  EXPECT_EQ(bench.bells(), 1);
  EXPECT_EQ(bench.listed(), (std::vector<std::string>{"WX01.FAX", "WX02.FAX"}));
  EXPECT_EQ(bench.folder(), (std::vector<std::string>{"WX01.FAX", "WX02.FAX"}));
}

TEST(FileManager, F3AndF5GoThroughTheTaggedPicturesUntilEsc) {
  struct Case {
    HostKey command;
    HostKey inSecond;
    std::string lastLoaded;
  };
  const std::vector<Case> cases = {
      {HostKey::F3, HostKey::Esc, "WX02.FAX"},
      {HostKey::F3, HostKey::Space, "WX03.FAX"},
      {HostKey::F5, HostKey::Esc, "WX02.FAX"},
      {HostKey::F5, HostKey::Space, "WX03.FAX"},
  };
  for (const Case& c : cases) {
    FileManagerBench bench;
    bench.pictures({"WX01.FAX", "WX02.FAX", "WX03.FAX", "WX04.FAX"});
    bench.picture.imageUnsaved = true;
    // The three leading Spaces tag WX01 to WX03. After the command, Space leaves the first picture
    // and inSecond answers the second: Esc stops there, while Space loads the third, which needs
    // one more key. WX04 has no tag and is never the last one loaded.
    std::vector<HostKey> keys = {HostKey::Space, HostKey::Space, HostKey::Space, c.command, HostKey::Space, c.inSecond};
    if (c.inSecond != HostKey::Esc) keys.push_back(HostKey::Space);
    bench.run(keys);
    EXPECT_EQ(bench.picture.currentFileName, c.lastLoaded);
    // The flag was set before the run, so finding it clear shows that loading from a file replaced
    // the unsaved picture.
    EXPECT_FALSE(bench.picture.imageUnsaved);
    EXPECT_EQ(bench.machine.memory().read8(0x40, 0x49), 3);  // back in text mode
    EXPECT_EQ(bench.row(4).substr(14, 3), " \x04 ");         // the list again, tags kept
  }
}

TEST(FileManager, F2PrintsEachTaggedPictureWholeUntilTheDriverFails) {
  struct Case {
    std::uint8_t printResult;
    std::size_t jobs;
  };
  for (const Case& c : {Case{0, 2}, Case{1, 1}}) {
    FileManagerBench bench;
    bench.pictures({"WX01.FAX", "WX02.FAX", "WX03.FAX"});
    // WX03 is written again with another display mode, so that the two jobs differ in their last
    // number and their order can be told.
    writePictureFile(bench.host("WX03.FAX"), 3, [](files::FaxFileHeader& h) { h.displayMode = 1; });
    bench.module.printResult = c.printResult;
    bench.configuration.settings.printerKind = config::PrinterKind::HpLaser300;
    // Down skips WX01, and the two Spaces tag WX02 and WX03. With a result of 1 the first job
    // fails and WX03 is not sent.
    bench.run({HostKey::Down, HostKey::Space, HostKey::Space, HostKey::F2});
    const std::vector<std::string> all = {"print 5 1 0 0 640 800 '' 0", "print 5 1 0 0 640 800 '' 1"};
    EXPECT_EQ(bench.module.calls, std::vector<std::string>(all.begin(), all.begin() + static_cast<long>(c.jobs)));
    EXPECT_EQ(bench.row(24), "");
  }
  // Nothing tagged: the message and its key, and no job.
  FileManagerBench bench;
  bench.pictures({"WX01.FAX"});
  std::string message;
  bench.key(HostKey::F2);
  // Queued between F2 and the answering Space, so it reads row 24 while the message is still
  // there.
  bench.look([&] { message = bench.row(24); });
  bench.run({HostKey::Space});
  EXPECT_EQ(message, "         No files tagged. Press any key to continue.");
  EXPECT_TRUE(bench.module.calls.empty());
}

TEST(FileManager, F1ShowsTheHelpBoxUntilAKey) {
  FileManagerBench bench;
  bench.pictures({"WX01.FAX"});
  std::vector<std::string> box;
  bench.key(HostKey::F1);
  bench.look([&] {
    // The box covers rows 3 to 23 and the 38 columns from 20 to 57. The rows are copied while it
    // is up, because the next key brings the list back.
    for (int r = 3; r <= 23; ++r) box.push_back(bench.row(r).substr(19, 38));
  });
  bench.run({HostKey::Space});
  ASSERT_EQ(box.size(), 21u);
  EXPECT_EQ(box[0], "\xDA" + std::string(36, '\xC4') + "\xBF");
  EXPECT_EQ(box[1], "\xB3 File Management Functions          \xB3");
  EXPECT_EQ(box[8], "\xB3 F6 - Frame Looped Tagged File Zooms\xB3");
  EXPECT_EQ(box[17], "\xB3 \x18\x19\x1A\x1B PgUp PgDn - Select File       \xB3");
  EXPECT_EQ(box[20], "\xC0\xC4\xC4\xC4\xC4 Press any key to continue \xC4\xC4\xC4\xC4\xC4\xD9");
  // Full width on each line means that the right border is in place; a row cut short by trimming
  // would fail here.
  for (const std::string& line : box) EXPECT_EQ(line.size(), 38u) << line;
  EXPECT_EQ(bench.listed(), std::vector<std::string>{"WX01.FAX"});  // drawn again after the key
}

TEST(FileManager, F7ChangesThePrefixAndScansItsFolder) {
  FileManagerBench bench;
  bench.pictures({"WX01.FAX"});
  fs::create_directory(bench.host("PICS"));
  writePictureFile(bench.host("PICS") / "OLD.FAX", 1);
  bench.key(HostKey::F7);
  // The name is typed without a backslash and the prefix is stored with one, so that file names
  // can be put straight behind it. WX01 in the old folder is then no longer listed.
  bench.type("PICS");
  bench.key(HostKey::Enter);
  bench.run({});
  EXPECT_EQ(bench.state.filePrefix, "PICS\\");
  EXPECT_EQ(bench.row(2).substr(0, 14), "PREFIX = PICS\\");
  EXPECT_EQ(bench.listed(), std::vector<std::string>{"OLD.FAX"});
}

}  // namespace
}  // namespace korva::display
