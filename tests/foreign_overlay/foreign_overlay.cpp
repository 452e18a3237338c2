// A module built for another interface: its table's identity is not the program's. The
// program must refuse it before calling anything in it.
#include "overlay/overlay_interface.h"

namespace {

constexpr korva::overlay::OverlayTable kForeignTable{
    0x0123456789ABCDEFull, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

}  // namespace

extern "C" __attribute__((visibility("default"))) const korva::overlay::OverlayTable* korva_overlay_table() {
  return &kForeignTable;
}
