// Encodes a frame as a PNG file (8-bit RGB, no interlace) through libpng, for snapshots and
// exports.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/video/frame.h"

namespace korva::platform {

struct EncodedPng {
  std::vector<std::uint8_t> bytes;  // the whole file; empty when encoding failed
  std::string error;                // libpng's reason when it failed

  bool ok() const { return error.empty(); }
};

// Fails, with libpng's reason and no bytes, for a frame libpng cannot store (an empty one).
[[nodiscard]] EncodedPng encodePng(const Frame& frame);

}  // namespace korva::platform
