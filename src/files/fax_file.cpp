#include "files/fax_file.h"

#include <algorithm>

#include "config/configuration.h"
#include "files/typed_name.h"
#include "platform/dos/dos_files.h"
#include "platform/machine.h"
#include "ui/auto_start_state.h"
#include "ui/program_state.h"
#include "ui/screen.h"

namespace korva::files {
namespace {

// Names and paths are counted strings of up to 80 characters; longer results are cut.
constexpr std::size_t kMaxName = ui::kMaxStringLength;
constexpr std::string_view kFaxExtension = ".FAX";
constexpr int kMessageColumn = 5;
constexpr int kMessageRow = 23;
constexpr std::string_view kPressAnyKey = " Press any key to continue.";

std::string cut(std::string text) {
  if (text.size() > kMaxName) text.resize(kMaxName);
  return text;
}

// The prefix goes in front unless the name starts at a root or names a drive.
bool takesPrefix(std::string_view name) {
  const bool rooted = !name.empty() && name[0] == '\\';
  const bool hasDrive = name.size() >= 2 && name[1] == ':';
  return !rooted && !hasDrive;
}

std::string prefixed(const ui::ProgramState& state, std::string_view name) {
  const std::string cutName = cut(std::string(name));
  return takesPrefix(cutName) ? cut(state.filePrefix + cutName) : cutName;
}

// Clears the message row from column 5 on and shows the bell and the text there.
void showMessage(platform::Console& console, std::string_view text) {
  console.gotoXY(kMessageColumn, kMessageRow);
  console.clearToEndOfLine();
  console.write("\a");
  console.write(text);
}

std::string pressAnyKey(std::string_view what, std::string_view path) {
  std::string text(what);
  text += path;
  text += kPressAnyKey;
  return text;
}

// The first bytes of a bank block; the block of a damaged header may be longer than a bank.
std::size_t bankPart(std::uint32_t blockBytes) {
  return std::min<std::size_t>(blockBytes, kBankBytes);
}

}  // namespace

WriteOutcome PictureFiles::write(Picture& picture, std::string_view name, bool replaceSilently) {
  FaxFileHeader& header = picture.header;
  header.displayMode = static_cast<std::uint8_t>(configuration_.working.displayMode);
  header.egaPalette = configuration_.settings.customEgaPalette;
  header.dacPalette = configuration_.settings.customVgaPalette;

  std::string path(name);
  if (path.find('.') == std::string::npos) path += kFaxExtension;
  path = prefixed(state_, path);

  if (const auto refused = refusedTypedName(dos_, path)) {
    showMessage(screen_.console, *refused + std::string(kPressAnyKey));
    if (!autoStart_.autoStartOn) screen_.textEntry.getKey();
    return WriteOutcome::Failed;
  }
  if (const auto existing = dos_.open(path, platform::DosAccess::Read); existing.ok()) {
    dos_.close(existing.value);
    if (!replaceSilently) {
      showMessage(screen_.console, "File: " + path + " already exists. Do you wish it overwritten(Y/N)?");
      ui::KeyCode answer = 0;
      while (answer != 'Y' && answer != 'N') answer = screen_.textEntry.getKey();
      screen_.console.gotoXY(kMessageColumn, kMessageRow);
      screen_.console.clearToEndOfLine();
      if (answer == 'N') return WriteOutcome::Declined;
    }
  }

  const auto qualified = dos_.fullPath(path);
  picture.currentFileName = cut(qualified.ok() ? qualified.value : path);

  const auto created = dos_.create(path);
  if (!created.ok()) {
    showMessage(screen_.console, pressAnyKey("Cannot open file: ", path));
    picture.currentFileName.clear();
    // Unattended, nobody is there to press a key; the next picture must not be missed.
    if (!autoStart_.autoStartOn) screen_.textEntry.getKey();
    return WriteOutcome::Failed;
  }
  const std::uint16_t handle = created.value;
  const FaxHeaderBytes headerBytes = serializeFaxFileHeader(header);
  bool complete = dos_.write(handle, headerBytes).ok();

  // The header in memory never claims more than the MemoryImage holds, but a bank is never
  // read past its end whatever it says.
  const std::size_t block = bankPart(faxBlockBytes(header.lineCount));
  for (int bank = 0; bank < kBankCount && complete; ++bank) {
    const auto wrote = dos_.write(handle, picture.image.bank(bank).first(block));
    complete = wrote.ok() && wrote.value == block;
  }
  // The file only replaces the one it is written over when it is closed complete; a short
  // write leaves any old file exactly as it was.
  const bool stored = dos_.close(handle) == platform::DosError::None;
  if (!complete || !stored) {
    showMessage(screen_.console, pressAnyKey("Error writing file: ", path));
    screen_.textEntry.getKey();  // also under AutoStart: a full disk needs the user
    return WriteOutcome::Failed;
  }

  const char drive = picture.currentFileName.empty() ? '\0' : picture.currentFileName[0];
  if (drive == 'A' || drive == 'a' || drive == 'B' || drive == 'b') {
    // A floppy drive finishes writing after DOS returns; give it time before going on.
    for (int i = 0; i < 100; ++i) screen_.console.delay(100);
  }
  picture.imageUnsaved = false;
  screen_.machine.status().reportOutput(picture.currentFileName, kFaxHeaderSize + std::uint64_t{kBankCount} * block);
  return WriteOutcome::Written;
}

void PictureFiles::read(Picture& picture, std::string_view name) {
  FaxFileHeader& header = picture.header;
  const std::string path = prefixed(state_, name);

  picture.currentFileName = path;
  auto opened = dos_.open(path, platform::DosAccess::Read);
  if (!opened.ok()) {
    picture.currentFileName = cut(path + std::string(kFaxExtension));
    opened = dos_.open(picture.currentFileName, platform::DosAccess::Read);
  }
  if (!opened.ok()) {
    picture.currentFileName.clear();
    showMessage(screen_.console, pressAnyKey("Cannot open file: ", path));
    screen_.textEntry.getKey();
    return;
  }
  const std::uint16_t handle = opened.value;

  // The header's length is not checked: bytes a short file does not have keep their values.
  FaxHeaderBytes headerBytes = serializeFaxFileHeader(header);
  dos_.read(handle, headerBytes);
  header = parseFaxFileHeader(headerBytes);

  for (int bank = 0; bank < kBankCount; ++bank) std::ranges::fill(picture.image.bank(bank), std::uint8_t{0xFF});

  // A file from elsewhere may claim more lines than fit. Its blocks are found where its own
  // count puts them, but only the rows a bank holds are read, and the picture then ends at
  // the MemoryImage's last line, so that nothing later looks past a bank either.
  const std::uint32_t fileBlock = faxBlockBytes(header.lineCount);
  const std::size_t block = bankPart(fileBlock);
  header.lineCount = std::min(header.lineCount, kLastImageLine);
  bool complete = true;
  for (int bank = 0; bank < kBankCount && complete; ++bank) {
    if (fileBlock != block) {
      // At most 88 + 3 x 5,242,880 bytes: well inside a signed 32-bit offset.
      const std::uint64_t blockStart = kFaxHeaderSize + std::uint64_t{static_cast<std::uint32_t>(bank)} * fileBlock;
      const auto at = static_cast<std::int32_t>(blockStart);
      complete = dos_.seek(handle, at, platform::DosSeek::Start).ok();
      if (!complete) break;
    }
    const auto got = dos_.read(handle, picture.image.bank(bank).first(block));
    complete = got.ok() && got.value == block;
  }
  if (!complete) {
    showMessage(screen_.console, pressAnyKey("Error reading file: ", path));
    screen_.textEntry.getKey();
    dos_.close(handle);
    return;
  }
  dos_.close(handle);

  configuration_.working.displayMode = static_cast<config::DisplayMode>(header.displayMode);
  configuration_.settings.customEgaPalette = header.egaPalette;
  configuration_.settings.customVgaPalette = header.dacPalette;
}

void PictureFiles::autoSave(Picture& picture, std::string_view stem) {
  if (stem.empty()) {
    picture.imageUnsaved = false;
    return;
  }
  ui::AutoStartState& a = autoStart_;
  a.fileNumber = static_cast<std::uint16_t>(a.fileNumber + 1);
  if (a.fileNumber > 99) a.fileNumber = 1;
  if (a.scheduleIndex >= 0 && static_cast<std::size_t>(a.scheduleIndex) < a.schedule.size()) {
    std::int16_t& own = a.schedule[static_cast<std::size_t>(a.scheduleIndex)].lastFileNumber;
    own = static_cast<std::int16_t>(own + 1);
  }
  std::string name(stem);
  name += static_cast<char>('0' + a.fileNumber / 10);
  name += static_cast<char>('0' + a.fileNumber % 10);
  write(picture, name, true);
}

}  // namespace korva::files
