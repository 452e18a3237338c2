// One-byte key codes: a key's character with a..z upper-cased, or 128 + scan code (mod 256)
// for a key without a character. These are the codes every screen compares against.
#pragma once
#include <cstdint>

namespace korva::ui {

using KeyCode = std::uint8_t;

namespace key {
inline constexpr KeyCode kBackspace = 0x08;
inline constexpr KeyCode kEnter = 0x0D;
inline constexpr KeyCode kEsc = 0x1B;
inline constexpr KeyCode kSpace = 0x20;
inline constexpr KeyCode kCtrlPgUp = 0x04;
inline constexpr KeyCode kF1 = 0xBB;
inline constexpr KeyCode kF2 = 0xBC;
inline constexpr KeyCode kF3 = 0xBD;
inline constexpr KeyCode kF4 = 0xBE;
inline constexpr KeyCode kF5 = 0xBF;
inline constexpr KeyCode kF6 = 0xC0;
inline constexpr KeyCode kF7 = 0xC1;
inline constexpr KeyCode kF8 = 0xC2;
inline constexpr KeyCode kF9 = 0xC3;
inline constexpr KeyCode kF10 = 0xC4;
inline constexpr KeyCode kHome = 0xC7;
inline constexpr KeyCode kUp = 0xC8;
inline constexpr KeyCode kPgUp = 0xC9;
inline constexpr KeyCode kLeft = 0xCB;
inline constexpr KeyCode kRight = 0xCD;
inline constexpr KeyCode kEnd = 0xCF;
inline constexpr KeyCode kDown = 0xD0;
inline constexpr KeyCode kPgDn = 0xD1;
inline constexpr KeyCode kIns = 0xD2;
inline constexpr KeyCode kDel = 0xD3;
inline constexpr KeyCode kCtrlF2 = 0xDF;
inline constexpr KeyCode kAltF2 = 0xE9;
inline constexpr KeyCode kCtrlLeft = 0xF3;
inline constexpr KeyCode kCtrlRight = 0xF4;
}  // namespace key

}  // namespace korva::ui
