// The picture in memory with everything that travels with it: its 800 lines, the header
// that describes it (its line count and where the viewers left it), whether it has been
// written since it arrived, and the name it was last written under or read from.
#pragma once
#include <cstdint>
#include <string>

#include "files/fax_file_header.h"
#include "files/memory_image.h"

namespace korva::files {

struct Picture {
  // The last line received (799 for a full picture); nothing shows or prints below it.
  std::uint16_t lineCount() const { return header.lineCount; }

  MemoryImage image;
  FaxFileHeader header;
  bool imageUnsaved = false;
  std::string currentFileName;  // shown as "View Image:"
};

}  // namespace korva::files
