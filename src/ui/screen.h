// The screen every command works on: the machine it runs on, its console, the menu style the
// settings decide and the text entry that edits fields on it.
#pragma once
#include "platform/console.h"
#include "ui/text_entry.h"

namespace korva::platform {
class Machine;
}

namespace korva::ui {

struct Screen {
  explicit Screen(platform::Machine& onMachine) : machine(onMachine), console(onMachine), textEntry(console, style) {}
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  platform::Machine& machine;
  platform::Console console;
  ScreenStyle style;
  TextEntry textEntry;
};

}  // namespace korva::ui
