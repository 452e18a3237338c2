// korva-encode: turns a picture into the audio of a radio-fax broadcast, for feeding the
// receiver from a file or a pipe and for the signal tests.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dsp/fax_modulator.h"
#include "dsp/hf_channel.h"
#include "encode/audio_output.h"
#include "encode/picture_file.h"

namespace {

using korva::dsp::BroadcastOptions;

constexpr int exitUsage = 2;
constexpr int exitInputOutput = 1;

constexpr const char* usageText = R"(Usage: korva-encode [options] INPUT OUTPUT
Turns a picture (PNG or PGM) into the audio of a radio-fax broadcast: start tone,
phasing lines, the picture, stop tone. OUTPUT is an audio file whose extension picks
the format (.wav, .flac, .ogg, .aiff, ...), or - for raw signed 16-bit little-endian
mono samples on standard output.

  --lpm N               lines per minute: 60, 90, 120, 180 or 240 (120)
  --ioc N               index of cooperation: 288 or 576 (576); picks the start tone
                        (675 or 300 Hz) and sends each picture row IOC/288 times
  --rate HZ             sample rate, 8000 .. 192000 (11025)
  --white HZ            white frequency (2300)
  --black HZ            black frequency (1500)
  --lead SECONDS        silence before the start tone (0)
  --start SECONDS       start tone (5)
  --phasing-lines N     phasing lines, black with a white pulse at the line start (20)
  --stop SECONDS        stop tone, 450 Hz black/white alternation (5)
  --black-tail SECONDS  steady black after the stop tone (10)
  --tail SECONDS        silence at the end (0)
  --noise SNR_DB        add Gaussian noise within 300 .. 3300 Hz: the mean power of the
                        signal (before any fading) over the noise power in that band
  --fading NAME         two-path fading, as a short-wave path: good (0.5 ms apart,
                        0.1 Hz Doppler spread), moderate (1 ms, 0.5 Hz) or poor (2 ms, 1 Hz)
  --clicks PER_SECOND   static: clicks at random instants, each 1 ms of noise within
                        300 .. 3300 Hz, 0 .. 1000 a second on average (0)
  --click-level DB      power of a click over the signal's mean power (20)
  --seed N              seed of the noise, fading and clicks (1); the same seed gives the
                        same recording
  --offset HZ           shift every tone, as a mistuned receiver does, -500 .. 500 (0)
  --ppm PPM             error of the transmitter's line clock, -1000 .. 1000 (0)
  --amplitude A         peak of the tone, 0 .. 1 (0.5, lowered with --noise, --fading
                        or --clicks so that their peaks fit)
  --repeat N            send N broadcasts one after another (1)
  --help                show this text

Exit status: 0 done, 1 the picture could not be read or the audio not written,
2 bad usage.
)";

struct Settings {
  BroadcastOptions broadcast;
  korva::dsp::HfChannelOptions channel;
  std::optional<double> amplitude;
  long repeat = 1;
  std::string input;
  std::string output;
  bool help = false;
};

std::optional<double> parseNumber(const std::string& text) {
  if (text.empty()) {
    return std::nullopt;
  }
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

std::optional<long> parseWhole(const std::string& text) {
  const std::optional<double> value = parseNumber(text);
  if (!value || *value != std::floor(*value) || std::fabs(*value) > 1e15) {
    return std::nullopt;
  }
  return static_cast<long>(*value);
}

// Empty on success, else the usage error.
std::string parseArguments(const std::vector<std::string>& args, Settings& s) {
  std::vector<std::string> positional;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    if (arg == "--help" || arg == "-h") {
      s.help = true;
      return {};
    }
    if (arg == "-" || arg.rfind("--", 0) != 0) {
      positional.push_back(arg);
      continue;
    }
    if (arg == "--") {
      positional.insert(positional.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
      break;
    }
    // --name VALUE or --name=VALUE
    std::string value;
    const auto equals = arg.find('=');
    if (equals != std::string::npos) {
      value = arg.substr(equals + 1);
      arg.resize(equals);
    } else if (i + 1 < args.size()) {
      value = args[++i];
    } else {
      return "option " + arg + " needs a value";
    }
    const std::optional<double> number = parseNumber(value);
    const std::optional<long> whole = parseWhole(value);
    const auto notA = [&](const char* kind) {
      std::string message = "option ";
      message.append(arg).append(": '").append(value).append("' is not a ").append(kind);
      return message;
    };
    const auto needNumber = [&]() { return notA("number"); };
    const auto needWhole = [&]() { return notA("whole number"); };

    BroadcastOptions& b = s.broadcast;
    if (arg == "--fading") {
      const std::optional<korva::dsp::Fading> fading = korva::dsp::fadingNamed(value);
      if (!fading) return "option --fading: " + value + " is not good, moderate or poor";
      s.channel.fading = *fading;
    } else if (arg == "--lpm") {
      if (!whole) return needWhole();
      if (*whole != 60 && *whole != 90 && *whole != 120 && *whole != 180 && *whole != 240) {
        return "option --lpm: " + value + " is not one of 60, 90, 120, 180, 240";
      }
      b.linesPerMinute = static_cast<int>(*whole);
    } else if (arg == "--ioc") {
      if (!whole) return needWhole();
      if (*whole != 288 && *whole != 576) {
        return "option --ioc: " + value + " is not 288 or 576";
      }
      b.indexOfCooperation = static_cast<int>(*whole);
    } else if (arg == "--phasing-lines" || arg == "--repeat" || arg == "--seed") {
      if (!whole || *whole < 0) return needWhole();
      if (arg == "--phasing-lines") {
        if (*whole > 10000) return "option --phasing-lines: at most 10000";
        b.phasingLines = static_cast<int>(*whole);
      } else if (arg == "--repeat") {
        if (*whole < 1 || *whole > 1000) return "option --repeat: " + value + " is outside 1 .. 1000";
        s.repeat = *whole;
      } else {
        s.channel.seed = static_cast<std::uint64_t>(*whole);
      }
    } else {
      if (!number) return needNumber();
      if (arg == "--rate") {
        b.sampleRate = *number;
      } else if (arg == "--white") {
        b.whiteHz = *number;
      } else if (arg == "--black") {
        b.blackHz = *number;
      } else if (arg == "--lead") {
        b.leadSilenceSeconds = *number;
      } else if (arg == "--start") {
        b.startToneSeconds = *number;
      } else if (arg == "--stop") {
        b.stopToneSeconds = *number;
      } else if (arg == "--black-tail") {
        b.blackTailSeconds = *number;
      } else if (arg == "--tail") {
        b.silenceTailSeconds = *number;
      } else if (arg == "--noise") {
        if (*number < -30 || *number > 100) return "option --noise: " + value + " dB is outside -30 .. 100";
        s.channel.snrDb = *number;
      } else if (arg == "--clicks") {
        if (*number < 0 || *number > 1000) return "option --clicks: " + value + " is outside 0 .. 1000";
        s.channel.clicksPerSecond = *number;
      } else if (arg == "--click-level") {
        if (*number < -30 || *number > 60) return "option --click-level: " + value + " dB is outside -30 .. 60";
        s.channel.clickLevelDb = *number;
      } else if (arg == "--offset") {
        b.frequencyOffsetHz = *number;
      } else if (arg == "--ppm") {
        b.lineTimingErrorPpm = *number;
      } else if (arg == "--amplitude") {
        s.amplitude = *number;
        b.amplitude = static_cast<float>(*number);
      } else {
        return "unknown option " + arg;
      }
    }
  }
  if (positional.size() != 2) {
    return positional.size() < 2 ? "INPUT and OUTPUT are needed" : "too many arguments";
  }
  if (s.broadcast.sampleRate != std::floor(s.broadcast.sampleRate)) {
    return "option --rate: the sample rate must be a whole number of hertz";
  }
  s.input = positional[0];
  s.output = positional[1];
  return korva::dsp::checkBroadcastOptions(s.broadcast);
}

int fail(int status, const std::string& message) {
  std::fprintf(stderr, "korva-encode: %s\n", message.c_str());
  if (status == exitUsage) {
    std::fputs("Try 'korva-encode --help'.\n", stderr);
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  const std::string usageError = parseArguments(std::vector<std::string>(argv + 1, argv + argc), settings);
  if (settings.help) {
    std::fputs(usageText, stdout);
    return 0;
  }
  if (!usageError.empty()) {
    return fail(exitUsage, usageError);
  }
  if (settings.output != "-" && korva::tools::AudioOutput::formatForName(settings.output) == 0) {
    return fail(exitUsage, settings.output + ": cannot tell the audio format from the name (try .wav or .flac)");
  }

  korva::tools::PictureResult read = korva::tools::readPicture(settings.input);
  if (!read.error.empty()) {
    return fail(exitInputOutput, read.error);
  }

  BroadcastOptions& options = settings.broadcast;
  korva::dsp::HfChannelOptions& channelOptions = settings.channel;
  channelOptions.sampleRate = options.sampleRate;
  const bool throughChannel =
      channelOptions.snrDb || channelOptions.fading != korva::dsp::Fading::none || channelOptions.clicksPerSecond > 0;
  if (throughChannel && !settings.amplitude) {
    // Unless told otherwise keep the peaks of the faded tone, noise and clicks below full scale.
    options.amplitude = static_cast<float>(std::min(0.5, 0.95 / korva::dsp::HfChannel::peakFactor(channelOptions)));
  }
  channelOptions.signalPower = static_cast<double>(options.amplitude) * options.amplitude / 2.0;

  korva::tools::AudioOutput output;
  if (const std::string error = output.open(settings.output, static_cast<int>(options.sampleRate)); !error.empty()) {
    return fail(exitInputOutput, error);
  }
  const auto writeFailed = [&]() {
    output.discard();
    return fail(exitInputOutput,
                (settings.output == "-" ? std::string("standard output") : settings.output) + ": write failed");
  };
  korva::dsp::FaxModulator modulator(std::move(read.picture), options);
  korva::dsp::HfChannel channel(channelOptions);
  // The channel's delay is taken off the front and made up with silence at the end, so that
  // the recording keeps the broadcast's length and timing.
  std::size_t toSkip = channel.delaySamples();
  std::vector<float> block(8192);
  const auto pass = [&](std::span<float> samples) {
    if (throughChannel) channel.process(samples);
    const std::size_t skipped = std::min(toSkip, samples.size());
    toSkip -= skipped;
    return output.write(samples.subspan(skipped));
  };
  for (long repeat = 0; repeat < settings.repeat; ++repeat) {
    modulator.reset();
    while (const std::size_t count = modulator.generate(block)) {
      if (!pass(std::span<float>(block.data(), count))) return writeFailed();
    }
  }
  std::vector<float> flush(channel.delaySamples(), 0.0f);
  if (!pass(flush)) return writeFailed();
  if (const std::string error = output.close(); !error.empty()) {
    output.discard();
    return fail(exitInputOutput, error);
  }
  return 0;
}
