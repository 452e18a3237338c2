#include "display/file_manager.h"

#include <algorithm>
#include <optional>
#include <string>

#include "config/configuration.h"
#include "display/file_manager_screen.h"
#include "display/frame_loop.h"
#include "display/image_viewer.h"
#include "display/video_layer.h"
#include "display/zoom_viewer.h"
#include "files/fax_file.h"
#include "files/fax_file_list.h"
#include "overlay/overlay.h"
#include "platform/dos/dos_files.h"
#include "ui/program_state.h"
#include "ui/screen.h"

namespace korva::display {

namespace key = ui::key;

namespace {

constexpr int kListRows = 20;
constexpr int kFirstListRow = 4;
constexpr int kListColumn = 15;
constexpr int kPageStep = 19;
constexpr std::size_t kPrefixWidth = 30;
constexpr char kDoubleHorizontal = '\xCD';
constexpr char kDiamond = '\x04';
constexpr std::string_view kKeyLine = "F1-Help F2-Print F3-View F7-Prefix SPACE-Tag/UnTag ENTER-Select DEL-Erase";
constexpr std::string_view kPressAnyKey = " Press any key to continue.";

std::string rightAligned(std::string text, std::size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

std::string twoDigits(unsigned value) {
  return std::string(1, static_cast<char>('0' + value / 10 % 10)) + static_cast<char>('0' + value % 10);
}

// MM/DD/YYYY    HH:MM of a packed directory time.
std::string dateAndTime(std::uint32_t dateTime) {
  const auto date = static_cast<unsigned>(dateTime >> 16);
  const auto time = static_cast<unsigned>(dateTime & 0xFFFF);
  return twoDigits(date >> 5 & 0x0F) + "/" + twoDigits(date & 0x1F) + "/" + std::to_string((date >> 9) + 1980) +
         "    " + twoDigits(time >> 11 & 0x1F) + ":" + twoDigits(time >> 5 & 0x3F);
}

// The help box, 38 cells wide, rows 3..23.
std::string helpRow(std::string_view text) {
  return boxRow(text, 36);
}

class FileManager {
 public:
  FileManager(ui::Screen& screen, config::Configuration& configuration, ui::ProgramState& state,
              files::Picture& picture, files::PictureFiles& pictureFiles, overlay::Overlay* overlay,
              platform::DosFiles& dos)
      : screen_(screen),
        console_(screen.console),
        configuration_(configuration),
        state_(state),
        picture_(picture),
        pictureFiles_(pictureFiles),
        overlay_(overlay),
        dos_(dos) {}

  void run() {
    rescan();
    do {
      draw();
    } while (runKeys());
  }

 private:
  std::uint8_t background() const { return configuration_.screenBackground; }
  int count() const { return static_cast<int>(list_.size()); }
  bool onEntry() const { return cursor_ < count(); }
  int rowOf(int position) const { return position - top_ + kFirstListRow; }
  std::string path(std::string_view name) const { return state_.filePrefix + std::string(name); }

  void rescan() {
    list_.scan(dos_, state_.filePrefix, sortByDate_);
    cursor_ = 0;
    top_ = 0;
  }

  void draw() {
    useNormalColours(console_, background());
    console_.clearScreen();
    useInverseColours(console_, background());
    console_.gotoXY(1, 1);
    console_.write(std::string(36, kDoubleHorizontal) + " FAX FILES " + std::string(32, kDoubleHorizontal));
    useNormalColours(console_, background());
    console_.gotoXY(1, 2);
    console_.write("PREFIX = " + state_.filePrefix);
    console_.gotoXY(42, 2);
    console_.write(rightAligned(std::to_string(freeKilobytes()), 6) + " K Bytes Free");
    console_.gotoXY(65, 2);
    console_.write(sortByDate_ ? "Sorted by DATE" : "Sorted by NAME");
    useInverseColours(console_, background());
    console_.gotoXY(1, 25);
    std::string keys(kKeyLine);
    keys.resize(79, ' ');  // not into column 80: that would scroll
    console_.write(keys);
    for (int position = top_; position < top_ + kListRows && position < count(); ++position) {
      drawLine(position, false);
    }
  }

  // The prefix's drive (its letter when it names one, else the current drive), in K, rounded.
  std::uint64_t freeKilobytes() const {
    const std::string& prefix = state_.filePrefix;
    const char drive = prefix.size() >= 2 && prefix[1] == ':' ? prefix[0] : 0;
    const auto free = dos_.freeSpace(drive);
    return free.ok() ? (free.value + 512) / 1024 : 0;
  }

  std::string listLine(const files::FaxFileEntry& entry, std::string_view shownName) const {
    const std::string marker = entry.tagged ? std::string{' ', kDiamond, ' '} : std::string(3, ' ');
    return marker + rightAligned(std::string(shownName), 12) + rightAligned(std::to_string(entry.size), 15) + "     " +
           dateAndTime(entry.dateTime);
  }

  void drawLine(int position, bool inverse) {
    if (inverse) {
      useInverseColours(console_, background());
    } else {
      useNormalColours(console_, background());
    }
    const files::FaxFileEntry& entry = list_.at(static_cast<std::size_t>(position));
    console_.gotoXY(kListColumn, rowOf(position));
    console_.write(listLine(entry, entry.name));
  }

  // One key after another until a command needs the screen drawn again (true) or Esc (false).
  bool runKeys() {
    for (;;) {
      if (onEntry()) drawLine(cursor_, true);
      useNormalColours(console_, background());
      console_.gotoXY(80, 25);
      const ui::KeyCode k = screen_.textEntry.getKey();
      if (onEntry()) drawLine(cursor_, false);
      switch (k) {
        case key::kUp:
        case key::kLeft:
          cursor_ = std::max(cursor_ - 1, 0);
          if (cursor_ < top_) {
            --top_;
            return true;
          }
          break;
        case key::kDown:
        case key::kRight:
          if (moveDown()) return true;
          break;
        case key::kPgUp:
          top_ = std::max(top_ - 1, 0);
          keepCursorInWindow();
          return true;
        case key::kPgDn:
          top_ += kPageStep;
          if (top_ >= count()) top_ = count() - kPageStep;
          top_ = std::max(top_, 0);
          keepCursorInWindow();
          return true;
        case key::kEnter:
        case 'Z':
          if (!onEntry()) break;
          console_.gotoXY(1, 24);
          console_.clearToEndOfLine();
          console_.write("Loading image...");
          pictureFiles_.read(picture_, list_.at(static_cast<std::size_t>(cursor_)).name);
          if (k == 'Z') {
            zoomPicture(screen_, configuration_, state_, picture_, overlay_, true);
          } else {
            viewPicture(screen_, configuration_, state_, picture_, overlay_, true);
          }
          leavePictureMode(screen_.machine, configuration_.settings.adapterKind);
          return true;
        case 'W':
          if (!picture_.currentFileName.empty()) {
            const std::string name = picture_.currentFileName;
            pictureFiles_.write(picture_, name, true);
          }
          break;
        case 'R':
          if (!onEntry()) break;
          rename();
          return true;
        case key::kDel:
          if (list_.empty()) break;
          erase();
          return true;
        case key::kSpace:
          if (!onEntry()) break;
          toggleTag();
          if (moveDown()) return true;
          break;
        case key::kF1:
          showHelp();
          screen_.textEntry.getKey();
          return true;
        case key::kF2: print(); break;
        case key::kF3:
        case key::kF5: viewTagged(k == key::kF5); return true;
        case key::kF4:
        case key::kF6:
          runFrameLoop(screen_, configuration_, state_, picture_, pictureFiles_, overlay_, dos_, list_, k == key::kF6,
                       [this] { draw(); });
          return true;
        case key::kF7: changePrefix(); return true;
        case key::kF8:
          sortByDate_ = !sortByDate_;
          list_.sort(sortByDate_);
          return true;
        case key::kF9:
        case key::kF10: list_.tagAll(k == key::kF9); return true;
        case key::kEsc: return false;
        default: break;
      }
    }
  }

  // The cursor one line down within the list; true when the window had to follow.
  bool moveDown() {
    cursor_ = std::max(std::min(cursor_ + 1, count() - 1), 0);
    if (cursor_ <= top_ + kListRows - 1) return false;
    ++top_;
    return true;
  }

  void keepCursorInWindow() {
    if (cursor_ < top_ || cursor_ > top_ + kListRows - 1) cursor_ = top_;
  }

  void toggleTag() {
    files::FaxFileEntry& entry = list_.at(static_cast<std::size_t>(cursor_));
    entry.tagged = !entry.tagged;
    console_.gotoXY(kListColumn + 1, rowOf(cursor_));
    console_.writeChar(entry.tagged ? kDiamond : ' ');
  }

  void message(const std::string& text) { showFileMessage(screen_, text + std::string(kPressAnyKey)); }

  void rename() {
    files::FaxFileEntry& entry = list_.at(static_cast<std::size_t>(cursor_));
    const int row = rowOf(cursor_);
    useNormalColours(console_, background());
    console_.gotoXY(kListColumn, row);
    console_.write(listLine(entry, "        .FAX"));
    std::string stem = entry.name.substr(0, entry.name.size() >= 4 ? entry.name.size() - 4 : 0);
    console_.gotoXY(18, row);
    if (!screen_.textEntry.editLine(stem, 8)) return;
    const auto newName = files::faxNameForStem(stem);
    if (!newName) {
      message("Not a valid file name: " + stem + ".FAX.");
      return;
    }
    if (*newName == entry.name) return;
    if (exists(*newName)) {
      message("File " + *newName + " already exists.");
      return;
    }
    if (dos_.rename(path(entry.name), path(*newName)) != platform::DosError::None) {
      message("Cannot rename " + entry.name + ".");
      return;
    }
    entry.name = *newName;
  }

  bool exists(std::string_view name) {
    platform::DosFindState search;
    platform::DosFindResult found;
    return dos_.findFirst(path(name), platform::dosattr::kDirectory, search, found) == platform::DosError::None;
  }

  // Y, N or Esc after the question for one file.
  ui::KeyCode askDelete(const std::string& name) {
    useInverseColours(console_, background());
    drawBox(console_, 19, 10, {boxTop(35), boxRow(" Delete file:              (Y/N)?", 35), boxBottom(35)});
    console_.gotoXY(34, 11);
    console_.write(name);
    console_.gotoXY(53, 11);
    for (;;) {
      const ui::KeyCode k = screen_.textEntry.getKey();
      if (k == key::kEsc || k == 'Y' || k == 'N') return k;
    }
  }

  // Deletes the file of a list position and takes it off the list; a file the disk keeps stays.
  bool remove(int position) {
    const std::string name = list_.at(static_cast<std::size_t>(position)).name;
    if (dos_.remove(path(name)) != platform::DosError::None) {
      message("Cannot delete " + name + ".");
      return false;
    }
    list_.remove(static_cast<std::size_t>(position), sortByDate_);
    return true;
  }

  void erase() {
    if (list_.tagCount() == 0) {
      if (!onEntry()) return;
      if (askDelete(list_.at(static_cast<std::size_t>(cursor_)).name) == 'Y') remove(cursor_);
      cursor_ = std::max(std::min(cursor_, count() - 1), 0);
      top_ = std::min(top_, cursor_);
      return;
    }
    int position = 0;
    while (position < count()) {
      if (!list_.at(static_cast<std::size_t>(position)).tagged) {
        ++position;
        continue;
      }
      const ui::KeyCode answer = askDelete(list_.at(static_cast<std::size_t>(position)).name);
      if (answer == key::kEsc) break;
      if (answer != 'Y' || !remove(position)) ++position;
      draw();
    }
    cursor_ = 0;
    top_ = 0;
  }

  void showHelp() {
    useInverseColours(console_, background());
    const std::string arrows{' ', '\x18', '\x19', '\x1A', '\x1B'};
    drawBox(console_, 20, 3,
            {boxTop(36),
             helpRow(" File Management Functions"),
             helpRow(" -----------------------------------"),
             helpRow(" F1 - Help - Display this screen"),
             helpRow(" F2 - Print Tagged Images"),
             helpRow(" F3 - View/Edit Tagged Images"),
             helpRow(" F4 - Frame Loop Tagged File Views"),
             helpRow(" F5 - Zoom all Tagged Images"),
             helpRow(" F6 - Frame Looped Tagged File Zooms"),
             helpRow(" F7 - Change File Prefix"),
             helpRow(" F8 - Re-Sort Files"),
             helpRow(" F9 - Tag all Files"),
             helpRow(" F10- UnTag all File"),
             helpRow(" ENTER - Load and View Selected File"),
             helpRow(" Z  - Load and Zoom Selected file"),
             helpRow(" R  - Rename Selected File"),
             helpRow(" DEL- Delete File or Files"),
             helpRow(arrows + " PgUp PgDn - Select File"),
             helpRow(" SPACE - Toggle File Tag"),
             helpRow(" ESC   - return to main menu"),
             std::string(1, '\xC0') + std::string(4, '\xC4') + " Press any key to continue " + std::string(5, '\xC4') +
                 '\xD9'});
  }

  void print() {
    if (list_.tagCount() == 0) {
      showNoFilesTagged(screen_);
      return;
    }
    for (std::size_t position = 0; position < list_.size(); ++position) {
      if (!list_.at(position).tagged) continue;
      showFileProgress(console_, "Loading image...");
      pictureFiles_.read(picture_, list_.at(position).name);
      showFileProgress(console_, "Printing Image...  Press any key to abort.");
      const std::uint8_t chart = configuration_.working.displayMode == config::DisplayMode::Chart ? 1 : 0;
      std::optional<std::uint8_t> result;
      if (overlay_ != nullptr) {
        result = overlay_->print(configuration_.settings.printerKind,
                                 {0, 0, files::kImageWidth, files::kImageLines, overlay::overlayText(""), chart});
      }
      showFileProgress(console_, "");
      if (result && *result != overlay::kPrinted) break;  // aborted or not ready: the batch ends
    }
  }

  void viewTagged(bool zoom) {
    if (list_.tagCount() == 0) {
      showNoFilesTagged(screen_);
      return;
    }
    state_.viewerExitKey = key::kSpace;
    bool first = true;
    for (std::size_t position = 0; position < list_.size() && state_.viewerExitKey != key::kEsc; ++position) {
      if (!list_.at(position).tagged) continue;
      pictureFiles_.read(picture_, list_.at(position).name);
      picture_.imageUnsaved = false;
      if (zoom) {
        zoomPicture(screen_, configuration_, state_, picture_, overlay_, first);
      } else {
        viewPicture(screen_, configuration_, state_, picture_, overlay_, first);
      }
      first = false;
    }
    leavePictureMode(screen_.machine, configuration_.settings.adapterKind);
  }

  void changePrefix() {
    // The field takes the place of the prefix shown after "PREFIX = ".
    useNormalColours(console_, background());
    console_.gotoXY(10, 2);
    console_.clearToEndOfLine();
    screen_.textEntry.editLine(state_.filePrefix, static_cast<int>(kPrefixWidth));
    if (!state_.filePrefix.empty() && state_.filePrefix.back() != '\\') state_.filePrefix += '\\';
    rescan();
  }

  ui::Screen& screen_;
  platform::Console& console_;
  config::Configuration& configuration_;
  ui::ProgramState& state_;
  files::Picture& picture_;
  files::PictureFiles& pictureFiles_;
  overlay::Overlay* overlay_;
  platform::DosFiles& dos_;
  files::FaxFileList list_;
  bool sortByDate_ = false;
  int cursor_ = 0;  // list position of the bar
  int top_ = 0;     // list position on the first list row
};

}  // namespace

void runFileManager(ui::Screen& screen, config::Configuration& configuration, ui::ProgramState& state,
                    files::Picture& picture, files::PictureFiles& pictureFiles, overlay::Overlay* overlay,
                    platform::DosFiles& dos) {
  FileManager(screen, configuration, state, picture, pictureFiles, overlay, dos).run();
}

}  // namespace korva::display
