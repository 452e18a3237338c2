// The key-script parser on any text: it answers with items or an error naming a line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "host/headless/key_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto parsed = korva::host::parseKeyScript(text);
  if (const auto* error = std::get_if<korva::host::ScriptError>(&parsed)) {
    if (error->lineNumber < 1 || error->reason.empty()) std::abort();
  }
  return 0;
}
