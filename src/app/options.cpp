/*
 * Turns the argument list into a checked Options value, or into an error text and no value. One
 * loop walks the arguments from left to right, and an option that needs a value takes the argument
 * after it through a shared helper that moves the loop's index. Checks on combinations wait until
 * the loop is over, so the order on the command line does not matter to them. There a --receive
 * run is rewritten as an ordinary headless run fed through COM1.
 */
#include "app/options.h"

#include <charconv>

#include "host/printer/host_printer.h"

namespace korva::app {

// The defaults quoted here, 7200 seconds and the folder '.', are set in Options, so a change there
// needs one in this text. The extern declaration in the header gives this const pointer external
// linkage; without it the name would be local to this source.
const char* const kUsage =
    "Usage: korva [options]\n"
    "KORVA receives radio facsimile broadcasts (weather charts on short wave) on an emulated PC.\n"
    "\n"
    "Options:\n"
    "  --headless             run without a window; keys come from --keys\n"
    "  --keys SCRIPT          key script of a headless run: one item a line,\n"
    "                         KEY name [xN] | TYPE text | WAIT ms | SNAP name, # comments\n"
    "  --snap-dir DIR         folder for SNAP files (name.txt and name.png; default: .)\n"
    "  --time-limit SECONDS   machine time after which a headless run ends with exit code 4\n"
    "                         (default 7200)\n"
    "  --progress             show the status (state, line, rate, signal, files written) on\n"
    "                         standard error: one updating line on a terminal, a line every\n"
    "                         few seconds otherwise\n"
    "  --receive RECORDING    receive every picture in an audio recording, headless, with\n"
    "                         AutoStart for any date and time: each is saved as RX01.FAX,\n"
    "                         RX02.FAX, ... and exported as RX01.PNG, ...; one line a picture\n"
    "                         on standard output; exit code 0 when the recording has ended\n"
    "  --out DIR              the folder --receive works in (drive C:; default: the current one)\n"
    "  --com1 SOURCE .. --com4 SOURCE\n"
    "                         what the tone demodulator on that serial port hears (default silent):\n"
    "                           file:PATH        an audio file (WAV, FLAC, ... any rate; first channel),\n"
    "                                            read as fast as the program takes it\n"
    "                           pcm:-[:RATE]     raw signed 16-bit little-endian mono audio on standard\n"
    "                                            input (default 11025 Hz), e.g. from an SDR program\n"
    "                           audio[:DEVICE]   the sound card's capture device\n"
    "                           serial:DEVICE    a real serial port with a hardware demodulator\n"
    "                                            (its CTS, DSR, DCD and RI changes)\n"
    "                           silent           nothing\n"
    "  --lpt1 TARGET .. --lpt3 TARGET\n"
    "                         where that printer port prints (default: a new numbered file\n"
    "                         per print job in the start folder, LPT1-0001.PRN, ...):\n"
    "                           FOLDER           a new numbered file per job in that folder\n"
    "                           FILE             every job appended to that file\n"
    "                           DEVICE           a printer device, such as /dev/usb/lp0\n"
    "                           '|COMMAND'       a command that reads each job on its input,\n"
    "                                            such as '|lp -o raw'\n"
    "  --list-audio           list the sound cards' capture devices as audio:NAME, the source\n"
    "                         that --com1 takes for each\n"
    "  --auto-timing          measure the sender's line timing from the phasing signal of\n"
    "                         each automatic reception and use it for the captures that\n"
    "                         follow; the matching Timing Correction is shown on standard\n"
    "                         error, to be made permanent on the configuration screen\n"
    "  --help                 show this help\n"
    "  --version              show the version\n"
    "\n"
    "A headless run ends with exit code 3 when its script is used up and the program waits\n"
    "for a key, or tests for one once every signal source has run dry (after writing the\n"
    "snapshot 'final'); 2 for a bad script, option or a signal source that cannot be opened.\n";

// An option with a value that is given twice keeps the last one, since its branch assigns over the
// earlier value. On an error the half-filled Options is dropped.
std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error) {
  Options options;
  // Needed because '--com1 silent' asks for what is also the default: the stored source alone
  // could not tell whether the user gave the option.
  bool com1Given = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // This reference stays on the option's name after value() has moved i, so messages built later
    // still name the option and not its value.
    const std::string& arg = args[i];
    // Takes the next argument whatever it looks like, even one that starts with dashes. At the end
    // of the list it sets the error itself, so callers just return nothing.
    const auto value = [&]() -> const std::string* {
      if (i + 1 >= args.size()) {
        error = "option " + arg + " needs a value";
        return nullptr;
      }
      // Moving i here makes the loop skip the value; otherwise the next round would read it as an
      // option.
      return &args[++i];
    };
    if (arg == "--help" || arg == "-h") {
      // Parsing goes on after this flag, so a wrong option further along still makes the whole
      // parse fail.
      options.help = true;
    } else if (arg == "--version") {
      options.version = true;
    } else if (arg == "--list-audio") {
      options.listAudio = true;
    } else if (arg == "--auto-timing") {
      options.autoTiming = true;
    } else if (arg == "--headless") {
      options.headless = true;
    } else if (arg == "--progress") {
      options.progress = true;
    } else if (arg == "--receive" || arg == "--out") {
      const std::string* v = value();
      if (v == nullptr) return std::nullopt;
      (arg == "--receive" ? options.receive : options.outDir) = *v;
    } else if (arg == "--keys") {
      const std::string* v = value();
      if (v == nullptr) return std::nullopt;
      options.keyScript = *v;
    } else if (arg == "--snap-dir") {
      const std::string* v = value();
      if (v == nullptr) return std::nullopt;
      options.snapDir = *v;
    } else if (arg == "--time-limit") {
      const std::string* v = value();
      if (v == nullptr) return std::nullopt;
      const auto [end, failed] = std::from_chars(v->data(), v->data() + v->size(), options.timeLimitSeconds);
      // All three tests are needed: '12s' converts but stops before the end, an empty text or
      // 4294967296 fails to convert, and '0' converts to a limit that is not allowed.
      if (failed != std::errc() || end != v->data() + v->size() || options.timeLimitSeconds == 0) {
        error = "--time-limit needs a whole number of seconds above 0, not '" + *v + "'";
        return std::nullopt;
      }
    } else if (arg.size() == 6 && arg.rfind("--com", 0) == 0 && arg[5] >= '1' && arg[5] <= '4') {
      const std::string* v = value();
      if (v == nullptr) return std::nullopt;
      auto source = host::parseSignalSpec(*v, error);
      if (!source) {
        // The parser has put its own message in error; the option's name goes in front to show
        // which port it concerns.
        error = arg + ": " + error;
        return std::nullopt;
      }
      // The digit becomes a zero-based index: '--com3' has '3' at position 5, which gives element
      // 2. The length and range tests in the condition keep the index within 0 to 3.
      options.comSources[static_cast<std::size_t>(arg[5] - '1')] = std::move(*source);
      com1Given = com1Given || arg[5] == '1';
    } else if (arg.size() == 6 && arg.rfind("--lpt", 0) == 0 && arg[5] >= '1' && arg[5] <= '3') {
      const std::string* v = value();
      if (v == nullptr) return std::nullopt;
      // The parsed target is used here just as a test, so that a bad one is reported at once; the
      // text itself is what gets stored.
      if (!host::parsePrinterTarget(*v)) {
        error = arg + " needs a folder, file, device or |command, not '" + *v + "'";
        return std::nullopt;
      }
      options.lptTargets[static_cast<std::size_t>(arg[5] - '1')] = *v;
    } else {
      error = "unknown option '" + arg + "' (try --help)";
      return std::nullopt;
    }
  }
  // An empty text stands for 'not given'. This test has to come before headless is set below,
  // because it must see what the user typed.
  if (!options.receive.empty()) {
    if (options.headless || !options.keyScript.empty() || com1Given) {
      error =
          "--receive runs headless with its own keys and the recording on COM1: leave out --headless, --keys and "
          "--com1";
      return std::nullopt;
    }
    std::string ignored;
    options.comSources[0] = *host::parseSignalSpec("file:" + options.receive, ignored);
    options.headless = true;
    // Returning here passes by the checks below, which would refuse this run: it has an output
    // folder and is headless without a key script.
    return options;
  }
  if (!options.outDir.empty()) {
    error = "--out is for --receive";
    return std::nullopt;
  }
  // This check and the next make --headless and --keys a pair: either one without the other is
  // refused.
  if (options.headless && options.keyScript.empty()) {
    error = "--headless needs --keys SCRIPT";
    return std::nullopt;
  }
  if (!options.headless && !options.keyScript.empty()) {
    error = "--keys is for headless runs: add --headless";
    return std::nullopt;
  }
  return options;
}

}  // namespace korva::app
