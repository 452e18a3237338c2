// The editor of the Custom Colors palette behind U on the configuration screen: on an EGA or
// VGA card, the sixteen colours as a bar of swatches over the picture in memory, each colour
// changed a step at a time from the numeric keypad while the whole screen shows the result.
#pragma once
#include <cstdint>

#include "config/settings.h"

namespace korva::config {
class Configuration;
}
namespace korva::files {
struct Picture;
}
namespace korva::platform {
class Machine;
}
namespace korva::ui {
struct Screen;
}

namespace korva::display {

// U: on EGA and VGA the Custom Colors screen with the custom palette, the picture in memory
// drawn when there is one, and the editor; on CGA and Hercules nothing. Returns in the
// adapter's text mode.
void setUpCustomColours(ui::Screen& screen, config::Configuration& configuration, const files::Picture& picture,
                        std::int16_t brightnessShift);

// The editor itself, the card already in its planar mode: Left and Right choose a swatch;
// Home/Up/PgUp raise its blue, green, red and End/Down/PgDn lower them by 1; 7/8/9 raise
// and 1/2/3 lower them by 8 on VGA, by 1 on EGA; Enter or Esc ends it. The palette is loaded
// with the viewers' brightness shift. Any other adapter only gets the bell.
void editCustomColours(ui::Screen& screen, config::Settings& settings, std::int16_t brightnessShift);

// The selection mark under swatch n (0..15) in `colour`: 15 marks it, 0 erases the mark.
void markSwatch(platform::Machine& machine, int n, std::uint8_t colour);

// Component 0 blue, 1 green, 2 red of swatch n changed by `step`: a VGA value within 0..63;
// an EGA colour byte's two bits of that component (two-thirds and one-third intensity) as a
// level within 0..3. The EGA overscan byte never changes.
void stepVgaColour(config::VgaPalette& palette, int swatch, int component, int step);
void stepEgaColour(config::EgaPalette& palette, int swatch, int component, int step);

}  // namespace korva::display
