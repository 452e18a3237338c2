// The file manager's list of the picture files in the prefix folder: the scan with each
// file's size and time, the name and date orders, the tags, and the name a typed rename
// may give a file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings.h"

namespace korva::platform {
class DosFiles;
}

namespace korva::files {

inline constexpr std::size_t kMaxListedFiles = 250;

struct FaxFileEntry {
  std::string name;            // 8.3 and upper case, as DOS lists it; without the prefix
  std::uint32_t size = 0;      // bytes
  std::uint32_t dateTime = 0;  // DOS packed date << 16 | packed time of the last change
  bool tagged = false;
  // What the picture was recorded under for a frame loop: its colours on the EGA and VGA.
  config::DisplayMode frameDisplayMode = config::DisplayMode::Monochrome;
  std::int16_t frameBrightness = 0;
};

class FaxFileList {
 public:
  // Lists prefix + "*.FAX": the first 250 directory entries the search finds (it finds them
  // in name order; folders count towards the 250 but are not listed), untagged, sorted.
  void scan(platform::DosFiles& dos, std::string_view prefix, bool byDate);
  // NAME: by name, byte by byte. DATE: oldest first, and among equal times the entry found
  // later first. The entries themselves keep their places; only the list order changes.
  void sort(bool byDate);
  // Takes the entry at list position `position` out of the list and sorts again.
  void remove(std::size_t position, bool byDate);

  std::size_t size() const { return order_.size(); }
  bool empty() const { return order_.empty(); }
  FaxFileEntry& at(std::size_t position) { return entries_[order_[position]]; }
  const FaxFileEntry& at(std::size_t position) const { return entries_[order_[position]]; }
  std::size_t tagCount() const;
  void tagAll(bool tagged);

 private:
  std::vector<FaxFileEntry> entries_;  // in the order the directory search found them
  std::vector<std::size_t> order_;     // list position -> entry
};

// The new name of a rename from the typed stem: stem + ".FAX" when that is an 8.3 name of its
// own, so that a rename stays in the prefix folder on its drive; nothing otherwise.
std::optional<std::string> faxNameForStem(std::string_view stem);

}  // namespace korva::files
