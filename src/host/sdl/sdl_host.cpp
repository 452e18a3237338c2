#include "host/sdl/sdl_host.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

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
// whole screen to see what changed, and a chart grows by a few lines a second.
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
  void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using WindowPtr = std::unique_ptr<SDL_Window, SdlDestroy>;
using SurfacePtr = std::unique_ptr<SDL_Surface, SdlDestroy>;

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
  // The window's picture, drawn by us a changed rectangle at a time and copied to the
  // window's surface only where it changed: a blink or a new chart line costs a few cells,
  // not a scaling and presenting of the whole window.
  SurfacePtr canvas;
  std::optional<ViewScaler> scaler;
  ShownFrames shownFrames;
  bool wholeWindow = true;  // the window lost its contents: copy all of the canvas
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
  void show(platform::Frame frame);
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
          wholeWindow = true;
          redraw = true;
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          // The smallest size is a hint to the window manager; without one that keeps it, the
          // window is given it back.
          if (event.window.data1 < kMinimumWindowWidth || event.window.data2 < kMinimumWindowHeight) {
            SDL_SetWindowSize(window.get(), std::max(event.window.data1, kMinimumWindowWidth),
                              std::max(event.window.data2, kMinimumWindowHeight));
          }
          // The window's surface goes with its old size; show() makes the canvas again.
          redraw = true;
          break;
        default: break;
      }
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
// contents, and then only the parts that changed.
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
  if (frame.width <= 0 || frame.height <= 0) return;
  show(std::move(frame));
}

void SdlHost::State::show(platform::Frame frame) {
  // SDL keeps the surface until the window's size changes, then gives a new one.
  SDL_Surface* surface = SDL_GetWindowSurface(window.get());
  if (surface == nullptr) return;
  if (!canvas || canvas->w != surface->w || canvas->h != surface->h) {
    // Frame pixels are 0x00RRGGBB words, which is SDL's RGB888 layout; a new surface is black.
    canvas.reset(SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_RGB888));
    if (!canvas) return;
    scaler.reset();
    wholeWindow = true;
  }
  const ViewRect view = fitDisplay(canvas->w, canvas->h);
  if (view.width <= 0 || view.height <= 0) return;
  if (!scaler || scaler->frameWidth() != frame.width || scaler->frameHeight() != frame.height ||
      scaler->view() != view) {
    scaler.emplace(frame.width, frame.height, view);
    shownFrames.forget();
  }
  std::vector<SDL_Rect> areas;
  auto* pixels = static_cast<std::uint32_t*>(canvas->pixels);
  const int pitch = canvas->pitch / static_cast<int>(sizeof(std::uint32_t));
  for (const ViewRect& changed : shownFrames.update(std::move(frame))) {
    const ViewRect area = scaler->reach(changed);
    if (area.width <= 0 || area.height <= 0) continue;
    scaler->draw(shownFrames.shown(), area, pixels, pitch);
    areas.push_back({area.x, area.y, area.width, area.height});
  }
  if (wholeWindow) {
    areas.assign(1, SDL_Rect{0, 0, canvas->w, canvas->h});
    wholeWindow = false;
  }
  if (areas.empty()) return;
  for (SDL_Rect area : areas) {
    SDL_Rect target = area;
    SDL_BlitSurface(canvas.get(), &area, surface, &target);
  }
  SDL_UpdateWindowSurfaceRects(window.get(), areas.data(), static_cast<int>(areas.size()));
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
  // The window's surface goes to the X server as shared memory, only where it changed; SDL's
  // default would draw it through a renderer, the whole window each time.
  if (driver == "x11") SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  auto state = std::make_unique<State>();
  state->window.reset(SDL_CreateWindow("KORVA", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kDefaultWidth,
                                       kDefaultHeight, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
  if (!state->window) {
    error = std::string("SDL: ") + SDL_GetError();
    return nullptr;
  }
  // Below 640 x 480 of picture the 8 x 16 text cells are shrunk past reading.
  SDL_SetWindowMinimumSize(state->window.get(), kMinimumWindowWidth, kMinimumWindowHeight);
  // A black window until the program's first screen is shown.
  SDL_Surface* surface = SDL_GetWindowSurface(state->window.get());
  if (surface == nullptr) {
    error = std::string("no surface to draw the window on (SDL: ") + SDL_GetError() + ")";
    return nullptr;
  }
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  SDL_UpdateWindowSurface(state->window.get());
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
