// The hardware configuration screen behind H on the main menu: every hardware field of the
// settings with its value, one key to change each, the custom colours behind U, and on Q the
// question whether the values are to be written to KORVA.DAT.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace korva::ui {
struct Screen;
}

namespace korva::config {

class Configuration;

// The menu keys in row order, the rows starting at 5.
inline constexpr std::string_view kConfigurationKeys = "CTWBKPGVDIRU Q";

// The colours set-up behind U. It shows the picture in memory, which this layer cannot draw,
// so the caller hands it in. It runs with the emulated card fitted to the settings' adapter
// and returns in text mode.
using ColoursSetUp = std::function<void()>;

// Runs the screen until Q. Every change goes straight into the settings in memory and stays
// in force for the run; "Y" at Q also writes them to KORVA.DAT, and a failed write is
// reported. On the way out the main menu's cursor and line rate are put back and the derived
// values recomputed, the emulated card refitted among them; the caller then points the
// demodulator at the port the settings name.
void configureHardware(ui::Screen& screen, Configuration& configuration, const ColoursSetUp& coloursSetUp);

// The whole hertz a tone period shows as (2380000 div period); a period of 0 shows as 0.
std::int32_t frequencyOf(std::uint16_t period);
// The period of a typed frequency (2380000 div hertz), or nothing when the entry has none in
// the gray table's range 0..8191: 0 Hz, a negative entry, or one below 291 Hz.
std::optional<std::uint16_t> periodOf(std::int32_t hertz);

}  // namespace korva::config
