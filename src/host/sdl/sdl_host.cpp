#include "host/sdl/sdl_host.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <utility>

#include "host/sdl/sdl_bell.h"
#include "host/sdl/sdl_keys.h"
#include "host/sdl/sdl_view.h"
#include "host/sdl/shown_frames.h"
#include "platform/video/presenter.h"

namespace korva::host {
namespace {

using Clock = std::chrono::steady_clock;
using platform::kTimerCountsPerSecond;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

constexpr int kDefaultWidth = 960;
constexpr int kDefaultHeight = 720;
static_assert(kDefaultWidth >= kMinimumWindowWidth && kDefaultHeight >= kMinimumWindowHeight);
// While the program runs the screen is looked at 30 times a second: each look renders the
// whole screen to see whether it changed, and a chart grows by a few lines a second.
constexpr nanoseconds kFramePeriod{33'333'333};
// The cursor and blinking characters change phase every 16 of the adapters' 60 Hz frames.
constexpr nanoseconds kBlinkPhase{266'666'667};
// A wait for a key sleeps until the next blink, or at most this long, unless an event comes:
// nothing else can change the window then.
constexpr nanoseconds kLongestKeyWait{250'000'000};
constexpr milliseconds kTitlePeriod{250};  // the status in the title, four times a second
// Events are fetched at least this often while the program runs.
constexpr nanoseconds kPumpInterval{2'000'000};
// The sampling loops report every small step of machine time. The real clock is looked at
// only after this much machine time or this many reports, whichever comes first.
constexpr std::uint64_t kCountsPerCheck = platform::countsFromMilliseconds(1);
constexpr unsigned kReportsPerCheck = 64;
// Machine time less than this far ahead of real time is left for a later report to sleep
// off, so that a sampling loop wakes the process a few hundred times a second, not thousands.
constexpr nanoseconds kSleepThreshold{4'000'000};
// A machine that is further ahead than this at the first call ran before it met the window;
// its time is taken as it is then, rather than slept off.
constexpr std::uint64_t kLargestHeadStart = 10 * kTimerCountsPerSecond;
constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;

// Real time that `counts` of machine time take, exact over any run length.
nanoseconds durationFromCounts(std::uint64_t counts) {
  const auto seconds = static_cast<std::int64_t>(counts / kTimerCountsPerSecond);
  const auto rest = static_cast<std::int64_t>(counts % kTimerCountsPerSecond);
  return nanoseconds(seconds * kNanosecondsPerSecond +
                     rest * kNanosecondsPerSecond / static_cast<std::int64_t>(kTimerCountsPerSecond));
}

std::uint64_t countsFromDuration(Clock::duration elapsed) {
  const std::int64_t ns = std::chrono::duration_cast<nanoseconds>(elapsed).count();
  if (ns <= 0) return 0;
  const auto seconds = static_cast<std::uint64_t>(ns / kNanosecondsPerSecond);
  const auto rest = static_cast<std::uint64_t>(ns % kNanosecondsPerSecond);
  return seconds * kTimerCountsPerSecond + rest * kTimerCountsPerSecond / kNanosecondsPerSecond;
}

struct SdlDestroy {
  void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
  void operator()(SDL_Renderer* renderer) const { SDL_DestroyRenderer(renderer); }
  void operator()(SDL_Texture* texture) const { SDL_DestroyTexture(texture); }
};
using WindowPtr = std::unique_ptr<SDL_Window, SdlDestroy>;
using RendererPtr = std::unique_ptr<SDL_Renderer, SdlDestroy>;
using TexturePtr = std::unique_ptr<SDL_Texture, SdlDestroy>;

// Shuts SDL down when the host goes; made only once SDL_Init has succeeded.
struct SdlLibrary {
  SdlLibrary() = default;
  ~SdlLibrary() { SDL_Quit(); }
  SdlLibrary(const SdlLibrary&) = delete;
  SdlLibrary& operator=(const SdlLibrary&) = delete;
};

}  // namespace

struct SdlHost::State {
  SdlLibrary library;  // first member: torn down last
  SdlBell bell;
  WindowPtr window;
  RendererPtr renderer;
  // The picture of one blink phase: the emulated screen, one texel per pixel, and the same
  // enlarged by whole numbers for the smooth final step.
  struct Picture {
    TexturePtr frame;
    TexturePtr sharp;
    int frameWidth = 0;
    int frameHeight = 0;
    int sharpWidth = 0;
    int sharpHeight = 0;
    SDL_Texture* source = nullptr;  // what is drawn into the window: frame or sharp
    ViewRect view;                  // the window area it was made for
  };
  std::array<Picture, 2> pictures;  // by blink phase: off, on
  ShownFrames shownFrames;
  int maxTextureWidth = 0;
  int maxTextureHeight = 0;
  bool renderTargets = false;
  SdlKeyInput keys;

  // Pacing: machine time `originMachine` is the real instant `originReal`. The machine is
  // built with its clock at 0 just before the window opens, so that is the origin.
  Clock::time_point openedAt = Clock::now();
  bool started = false;
  Clock::time_point originReal;
  std::uint64_t originMachine = 0;
  std::uint64_t checkedMachine = 0;
  unsigned reportsSinceCheck = 0;
  Clock::time_point lastPump;
  Clock::time_point nextFrame;
  Clock::time_point nextTitle;
  std::string title;

  // What the window shows. The screen can only change while the program runs, that is
  // between two calls of ours that are not back-to-back waits for a key.
  bool shownBlink = true;
  bool screenStale = true;
  bool redraw = true;
  bool waitingForKey = false;
  // The next report of time is the machine catching up with our own wait for a key.
  bool keyWaitReported = false;

  void start(platform::Machine& machine);
  void syncNumLock(platform::Machine& machine);
  void handleEvent(platform::Machine& machine, const SDL_Event& event);
  void pumpEvents(platform::Machine& machine);
  void waitForEvents(platform::Machine& machine, Clock::duration timeout);
  Clock::time_point nextBlink(Clock::time_point now) const;
  void presentIfDue(const platform::Machine& machine, Clock::time_point now);
  void showStatus(const platform::Machine& machine, Clock::time_point now);
  bool outputView(ViewRect& view);
  bool makePicture(Picture& picture, const platform::Frame& frame, const ViewRect& view);
  void show(const Picture& picture);
  bool uploadFrame(Picture& picture, const platform::Frame& frame);
  SDL_Texture* sharpen(Picture& picture, const ViewRect& view);
};

void SdlHost::State::start(platform::Machine& machine) {
  if (started) return;
  started = true;
  const Clock::time_point now = Clock::now();
  originReal = openedAt;
  originMachine = 0;
  if (machine.clock().now() > countsFromDuration(now - openedAt) + kLargestHeadStart) {
    originReal = now;
    originMachine = machine.clock().now();
  }
  checkedMachine = originMachine;
  lastPump = now;
  nextFrame = now;
  syncNumLock(machine);
}

void SdlHost::State::syncNumLock(platform::Machine& machine) {
  machine.keyboard().setNumLock((SDL_GetModState() & KMOD_NUM) != 0);
}

void SdlHost::State::handleEvent(platform::Machine& machine, const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      // Every close is the same request: the program asks its own question.
      machine.requestClose();
      break;
    case SDL_KEYDOWN: keys.handleKeyDown(event.key.keysym, machine.keyboard()); break;
    case SDL_TEXTINPUT: keys.handleText(event.text.text, machine.keyboard()); break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          // NumLock may have been changed in another window.
          syncNumLock(machine);
          break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
          shownFrames.showAgain();
          redraw = true;
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          // The smallest size is a hint to the window manager; without one that keeps it, the
          // window is given it back.
          if (event.window.data1 < kMinimumWindowWidth || event.window.data2 < kMinimumWindowHeight) {
            SDL_SetWindowSize(window.get(), std::max(event.window.data1, kMinimumWindowWidth),
                              std::max(event.window.data2, kMinimumWindowHeight));
          }
          shownFrames.forget();
          redraw = true;
          break;
        default: break;
      }
      break;
    case SDL_RENDER_TARGETS_RESET:
      // The enlarged pictures were render targets: their contents are gone.
      shownFrames.forget();
      redraw = true;
      break;
    case SDL_RENDER_DEVICE_RESET:
      pictures = {};
      shownFrames.forget();
      redraw = true;
      break;
    default: break;
  }
}

void SdlHost::State::pumpEvents(platform::Machine& machine) {
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) handleEvent(machine, event);
  keys.finishEvents(machine.keyboard());
  lastPump = Clock::now();
}

void SdlHost::State::waitForEvents(platform::Machine& machine, Clock::duration timeout) {
  const auto ms = std::clamp<std::int64_t>(std::chrono::duration_cast<milliseconds>(timeout).count(), 1,
                                           std::chrono::duration_cast<milliseconds>(kLongestKeyWait).count());
  SDL_Event event;
  if (SDL_WaitEventTimeout(&event, static_cast<int>(ms)) != 0) handleEvent(machine, event);
  pumpEvents(machine);
}

// The status in the window title, a few times a second, outside the emulated screen.
void SdlHost::State::showStatus(const platform::Machine& machine, Clock::time_point now) {
  if (now < nextTitle) return;
  nextTitle = now + kTitlePeriod;
  std::string text = "KORVA - " + platform::describeStatus(machine.status().report());
  if (text == title) return;
  title = std::move(text);
  SDL_SetWindowTitle(window.get(), title.c_str());
}

Clock::time_point SdlHost::State::nextBlink(Clock::time_point now) const {
  return originReal + ((now - originReal) / kBlinkPhase + 1) * kBlinkPhase;
}

// Draws only when the screen, its palette or the blink phase changed, or the window lost its
// contents; a blink alone shows the picture kept for its phase.
void SdlHost::State::presentIfDue(const platform::Machine& machine, Clock::time_point now) {
  showStatus(machine, now);
  if (now < nextFrame) return;
  nextFrame += kFramePeriod;
  if (nextFrame <= now) nextFrame = now + kFramePeriod;  // fell behind: no burst of frames
  const bool blinkOn = ((now - originReal) / kBlinkPhase) % 2 == 0;
  if (!screenStale && !redraw && blinkOn == shownBlink) return;
  platform::Frame frame = platform::presentScreen(machine, blinkOn);
  screenStale = false;
  shownBlink = blinkOn;
  redraw = false;
  ViewRect view;
  if (frame.width <= 0 || frame.height <= 0 || !outputView(view)) return;
  Picture& picture = pictures[blinkOn ? 1 : 0];
  switch (shownFrames.update(std::move(frame), blinkOn)) {
    case ShownFrames::Action::None: return;
    case ShownFrames::Action::Reuse:
      if (picture.source != nullptr && picture.view == view) {
        show(picture);
        return;
      }
      break;
    case ShownFrames::Action::Make: break;
  }
  if (!makePicture(picture, shownFrames.kept(blinkOn), view)) {
    shownFrames.forget();  // nothing kept can be trusted now
    return;
  }
  show(picture);
}

bool SdlHost::State::uploadFrame(Picture& picture, const platform::Frame& frame) {
  if (!picture.frame || picture.frameWidth != frame.width || picture.frameHeight != frame.height) {
    picture.frame.reset(SDL_CreateTexture(renderer.get(), SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                          frame.width, frame.height));
    if (!picture.frame) return false;
    picture.frameWidth = frame.width;
    picture.frameHeight = frame.height;
  }
  // Frame pixels are 0x00RRGGBB words, which is SDL's RGB888 layout.
  return SDL_UpdateTexture(picture.frame.get(), nullptr, frame.pixels.data(),
                           frame.width * static_cast<int>(sizeof(std::uint32_t))) == 0;
}

// Text and graphics modes are rarely a whole-number fraction of the window (640 x 400 in
// 960 x 720 is 1.5 x 1.8). Plain nearest-pixel scaling then makes some font columns wider
// than others, and smooth scaling blurs the glyphs. Enlarging by whole numbers first and
// shrinking smoothly to the window keeps every pixel square and sharp but for its edge.
SDL_Texture* SdlHost::State::sharpen(Picture& picture, const ViewRect& view) {
  if (!renderTargets) return nullptr;
  const int frameWidth = picture.frameWidth;
  const int frameHeight = picture.frameHeight;
  int factorX = sharpFactor(frameWidth, view.width);
  int factorY = sharpFactor(frameHeight, view.height);
  if (maxTextureWidth > 0) factorX = std::max(1, std::min(factorX, maxTextureWidth / frameWidth));
  if (maxTextureHeight > 0) factorY = std::max(1, std::min(factorY, maxTextureHeight / frameHeight));
  if (factorX == 1 && factorY == 1) return nullptr;
  const int width = frameWidth * factorX;
  const int height = frameHeight * factorY;
  if (!picture.sharp || picture.sharpWidth != width || picture.sharpHeight != height) {
    picture.sharp.reset(
        SDL_CreateTexture(renderer.get(), SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, width, height));
    if (!picture.sharp) {
      renderTargets = false;
      return nullptr;
    }
    SDL_SetTextureScaleMode(picture.sharp.get(), SDL_ScaleModeLinear);
    picture.sharpWidth = width;
    picture.sharpHeight = height;
  }
  SDL_SetTextureScaleMode(picture.frame.get(), SDL_ScaleModeNearest);
  if (SDL_SetRenderTarget(renderer.get(), picture.sharp.get()) != 0) {
    renderTargets = false;
    return nullptr;
  }
  SDL_RenderCopy(renderer.get(), picture.frame.get(), nullptr, nullptr);
  SDL_SetRenderTarget(renderer.get(), nullptr);
  return picture.sharp.get();
}

bool SdlHost::State::outputView(ViewRect& view) {
  int outputWidth = 0;
  int outputHeight = 0;
  if (SDL_GetRendererOutputSize(renderer.get(), &outputWidth, &outputHeight) != 0) return false;
  view = fitDisplay(outputWidth, outputHeight);
  return view.width > 0 && view.height > 0;
}

bool SdlHost::State::makePicture(Picture& picture, const platform::Frame& frame, const ViewRect& view) {
  picture.source = nullptr;
  if (!uploadFrame(picture, frame)) return false;
  SDL_Texture* source = sharpen(picture, view);
  if (source == nullptr) {
    // No whole-number step: the window is no larger than the frame (smooth shrinking) or
    // the renderer cannot draw into textures (nearest pixels).
    source = picture.frame.get();
    const bool shrinking = view.width <= picture.frameWidth && view.height <= picture.frameHeight;
    SDL_SetTextureScaleMode(source, shrinking ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
  }
  picture.source = source;
  picture.view = view;
  return true;
}

void SdlHost::State::show(const Picture& picture) {
  const SDL_Rect target{picture.view.x, picture.view.y, picture.view.width, picture.view.height};
  SDL_SetRenderDrawColor(renderer.get(), 0, 0, 0, 255);
  SDL_RenderClear(renderer.get());
  SDL_RenderCopy(renderer.get(), picture.source, nullptr, &target);
  SDL_RenderPresent(renderer.get());
}

std::unique_ptr<SdlHost> SdlHost::open(std::string& error) {
  // Ctrl+C and kill in the terminal end the process as usual, the screen may blank while
  // the program waits for a broadcast, and a desktop compositor stays on.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  const bool noDisplay = std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr;
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    error = noDisplay ? std::string("there is no display (DISPLAY is not set)") : std::string("SDL: ") + SDL_GetError();
    SDL_Quit();
    return nullptr;
  }
  // Without a display SDL falls back on drivers that draw nowhere; a window nobody can see
  // would wait for keys forever. They are used only when asked for by name.
  const std::string driver = SDL_GetCurrentVideoDriver() != nullptr ? SDL_GetCurrentVideoDriver() : "";
  if ((driver == "offscreen" || driver == "dummy" || driver == "evdev") && std::getenv("SDL_VIDEODRIVER") == nullptr) {
    error = noDisplay ? std::string("there is no display (DISPLAY is not set)")
                      : "there is no display (SDL found only its " + driver + " video driver)";
    SDL_Quit();
    return nullptr;
  }
  auto state = std::make_unique<State>();
  state->window.reset(SDL_CreateWindow("KORVA", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kDefaultWidth,
                                       kDefaultHeight, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
  if (!state->window) {
    error = std::string("SDL: ") + SDL_GetError();
    return nullptr;
  }
  // Below 640 x 480 of picture the 8 x 16 text cells are shrunk past reading.
  SDL_SetWindowMinimumSize(state->window.get(), kMinimumWindowWidth, kMinimumWindowHeight);
  state->renderer.reset(SDL_CreateRenderer(state->window.get(), -1, SDL_RENDERER_ACCELERATED));
  if (!state->renderer) state->renderer.reset(SDL_CreateRenderer(state->window.get(), -1, SDL_RENDERER_SOFTWARE));
  if (!state->renderer) {
    error = std::string("no renderer for the window (SDL: ") + SDL_GetError() + ")";
    return nullptr;
  }
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(state->renderer.get(), &info) == 0) {
    state->renderTargets = (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
    state->maxTextureWidth = info.max_texture_width;
    state->maxTextureHeight = info.max_texture_height;
  }
  // A black window until the program's first screen is shown.
  SDL_SetRenderDrawColor(state->renderer.get(), 0, 0, 0, 255);
  SDL_RenderClear(state->renderer.get());
  SDL_RenderPresent(state->renderer.get());
  SDL_StartTextInput();
  return std::make_unique<SdlHost>(OpenKey{}, std::move(state));
}

SdlHost::SdlHost(OpenKey, std::unique_ptr<State> state) : state_(std::move(state)) {}

SdlHost::~SdlHost() = default;

std::optional<std::uint64_t> SdlHost::serviceKeyboard(platform::Machine& machine, bool blocking) {
  State& s = *state_;
  s.start(machine);
  // Back-to-back waits for a key leave the program no chance to change the screen.
  const bool backToBack = s.waitingForKey;
  if (!backToBack) s.screenStale = true;
  s.waitingForKey = false;
  Clock::time_point now = Clock::now();
  if (!blocking) {
    if (now - s.lastPump >= kPumpInterval) s.pumpEvents(machine);
    s.presentIfDue(machine, now);
    return std::nullopt;
  }
  s.pumpEvents(machine);
  if (!machine.keyboard().empty()) return std::nullopt;
  s.presentIfDue(machine, now);
  // Back-to-back waits leave the screen as it is: sleep until the blink changes it.
  if (backToBack) {
    s.waitForEvents(machine, std::min<Clock::duration>(s.nextBlink(now) - now, kLongestKeyWait));
    s.nextFrame = std::min(s.nextFrame, Clock::now());
  } else {
    s.waitForEvents(machine, s.nextFrame - now);
  }
  now = Clock::now();
  s.presentIfDue(machine, now);
  // The program waited: machine time catches up with real time. The machine runs that span
  // and reports it through timeAdvanced, which then has nothing to pace or redraw.
  s.waitingForKey = machine.keyboard().empty();
  s.keyWaitReported = true;
  return s.originMachine + countsFromDuration(now - s.originReal);
}

void SdlHost::timeAdvanced(platform::Machine& machine) {
  State& s = *state_;
  // After our own wait for a key machine time has just caught up with real time, and the
  // program has not run.
  if (std::exchange(s.keyWaitReported, false)) return;
  s.start(machine);
  s.screenStale = true;
  s.waitingForKey = false;
  const std::uint64_t counts = machine.clock().now();
  if (++s.reportsSinceCheck < kReportsPerCheck && counts - s.checkedMachine < kCountsPerCheck) return;
  s.reportsSinceCheck = 0;
  s.checkedMachine = counts;
  const Clock::time_point due = s.originReal + durationFromCounts(counts - s.originMachine);
  // Ahead of real time: wait it out, still answering the window. Behind (a slow host): go on
  // at once and let later waits make up the difference.
  for (;;) {
    const Clock::time_point now = Clock::now();
    if (now - s.lastPump >= kPumpInterval) s.pumpEvents(machine);
    s.presentIfDue(machine, now);
    if (due - now < kSleepThreshold) return;
    s.waitForEvents(machine, std::min<Clock::duration>(due - now, s.nextFrame - now));
  }
}

void SdlHost::bell(platform::Machine& /*machine*/) {
  state_->screenStale = true;
  state_->waitingForKey = false;
  state_->bell.ring();
}

}  // namespace korva::host
