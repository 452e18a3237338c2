// The main menu's capture command, typed or taken by itself under AutoStart: the question
// about an unsaved picture and the screen set-up for the adapter around the capture.
#pragma once
#include "capture/receiver.h"
#include "files/picture.h"
#include "ui/key_code.h"

namespace korva::ui {
struct Screen;
struct ProgramState;
}  // namespace korva::ui

namespace korva::shell {

// 'Y' without a question when the picture is saved; otherwise asks on row 24 and waits for
// Y or N. The answer is also stored in lastKey.
ui::KeyCode askUnsavedPicture(ui::Screen& screen, ui::ProgramState& state, const files::Picture& picture);

// Sets up the screen for the adapter, display type and display mode, runs the capture member
// that belongs to them with the IOC factor, and returns to text mode; lastKey is the key
// that ended reception. A Hercules adapter in a colour display mode has no member: nothing
// is received.
void captureForAdapter(capture::Receiver& receiver, files::Picture& picture, ui::ProgramState& state);

}  // namespace korva::shell
