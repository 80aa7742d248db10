/*
 * Records each moment the whole screen's content changes, together with the summed peak memory of
 * a followed program and its descendants. start opens its own X connection, a shared-memory image
 * of the root window and a damage object on it. It takes a first reading, then hands the
 * connection to a thread that reads the screen again after each damage event. follow may be called
 * at any time, since the pid is atomic. stop wakes the thread through an eventfd, joins it and
 * returns the readings or the last read error.
 */
#include "screen_watch.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>

#include "process_tree.hpp"

namespace vexlora::bench {

using Clock = std::chrono::steady_clock;

// Held through a unique_ptr, so the thread's reference to it stays valid while the ScreenWatch is
// moved.
struct ScreenWatch::State {
  Display* display = nullptr;
  Window root = 0;
  Damage damage = 0;
  int damage_event = 0;
  XShmSegmentInfo segment{};
  XImage* image = nullptr;
  int stop_fd = -1;
  std::atomic<pid_t> program{-1};

  mutable std::mutex lock;
  std::vector<ScreenChange> changes;
  std::string error;
  std::thread thread;

  // Also runs on every early return of start, so it frees only what was set; the segment is
  // detached from the server before the display closes.
  ~State() {
    if (thread.joinable()) {
      const std::uint64_t one = 1;
      [[maybe_unused]] auto n = ::write(stop_fd, &one, sizeof one);
      thread.join();
    }
    if (display) {
      if (image) {
        XShmDetach(display, &segment);
        XDestroyImage(image);  // frees the XImage, not the segment
      }
      if (damage) XDamageDestroy(display, damage);
      XCloseDisplay(display);
    }
    if (segment.shmaddr && segment.shmaddr != reinterpret_cast<char*>(-1)) ::shmdt(segment.shmaddr);
    if (stop_fd >= 0) ::close(stop_fd);
  }

  // Reads the screen; records it when it differs from the last reading.
  void read_screen() {
    // Taken before the capture, so it marks a time when the change was already on screen.
    const auto at = Clock::now();
    if (!XShmGetImage(display, root, image, 0, 0, AllPlanes)) {
      std::lock_guard guard(lock);
      error = "the screen could not be read";
      return;
    }
    const std::size_t bytes = static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(image->height);
    // A hash of the whole image stands for its pixels, so a damage event that redraws identical
    // pixels adds no entry.
    const std::uint64_t pixels = std::hash<std::string_view>{}(std::string_view(image->data, bytes));
    {
      std::lock_guard guard(lock);
      if (!changes.empty() && changes.back().pixels == pixels) return;
    }
    double mib = 0;
    // Memory is sampled only when the pixels changed; a process that is gone counts as 0. For
    // example, 200000 and 56000 KiB give 250 MiB.
    if (const pid_t pid = program.load(); pid > 0) {
      long kib = peak_rss_kib(pid).value_or(0);
      for (pid_t child : descendants(pid)) kib += peak_rss_kib(child).value_or(0);
      mib = static_cast<double>(kib) / 1024.0;
    }
    std::lock_guard guard(lock);
    changes.push_back({at, pixels, mib});
  }

  void run() {
    const int x_fd = ConnectionNumber(display);
    for (;;) {
      bool drawn = false;
      // QueuedAfterFlush sends pending requests, such as the last XDamageSubtract, before
      // counting; all queued events are drained, so several damages lead to one reading.
      while (XEventsQueued(display, QueuedAfterFlush) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == damage_event + XDamageNotify) drawn = true;
      }
      if (drawn) {
        // Cleared before the reading, so whatever is drawn while it runs is reported again.
        XDamageSubtract(display, damage, 0, 0);
        read_screen();
        continue;
      }
      pollfd fds[2] = {{x_fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
      // Blocks with no timeout until the X connection or the stop eventfd is readable; a stop ends
      // the thread even when X events are waiting.
      if (::poll(fds, 2, -1) < 0) continue;  // EINTR
      if (fds[1].revents) return;
    }
  }
};

std::expected<ScreenWatch, std::string> ScreenWatch::start() {
  auto state = std::make_unique<State>();
  State& s = *state;
  s.display = XOpenDisplay(nullptr);
  if (!s.display) return std::unexpected(std::string("cannot open the display to watch it"));
  int damage_error = 0;
  if (!XShmQueryExtension(s.display) || !XDamageQueryExtension(s.display, &s.damage_event, &damage_error))
    return std::unexpected(std::string("the display has no shared-memory or damage extension"));
  const int screen = DefaultScreen(s.display);
  s.root = RootWindow(s.display, screen);
  s.image = XShmCreateImage(s.display, DefaultVisual(s.display, screen),
                            static_cast<unsigned>(DefaultDepth(s.display, screen)), ZPixmap, nullptr, &s.segment,
                            static_cast<unsigned>(DisplayWidth(s.display, screen)),
                            static_cast<unsigned>(DisplayHeight(s.display, screen)));
  if (!s.image) return std::unexpected(std::string("cannot make a shared image of the screen"));
  // Sized from the image's own row stride and height, which is exactly what XShmGetImage fills.
  s.segment.shmid = ::shmget(IPC_PRIVATE, static_cast<std::size_t>(s.image->bytes_per_line) * s.image->height,
                             IPC_CREAT | 0600);
  if (s.segment.shmid < 0) return std::unexpected(std::string("shmget failed"));
  s.segment.shmaddr = s.image->data = static_cast<char*>(::shmat(s.segment.shmid, nullptr, 0));
  ::shmctl(s.segment.shmid, IPC_RMID, nullptr);  // gone once both sides have detached
  if (s.segment.shmaddr == reinterpret_cast<char*>(-1)) return std::unexpected(std::string("shmat failed"));
  s.segment.readOnly = False;
  if (!XShmAttach(s.display, &s.segment)) return std::unexpected(std::string("XShmAttach failed"));
  s.damage = XDamageCreate(s.display, s.root, XDamageReportNonEmpty);
  // XSync makes the server attach the segment and create the damage object before the first
  // reading.
  XSync(s.display, False);
  s.stop_fd = ::eventfd(0, EFD_CLOEXEC);
  if (s.stop_fd < 0) return std::unexpected(std::string("eventfd failed"));
  // Taken before the thread exists, so the list starts with the screen as it was at start.
  s.read_screen();
  s.thread = std::thread([&s] { s.run(); });
  return ScreenWatch(std::move(state));
}

ScreenWatch::ScreenWatch(std::unique_ptr<State> state) : state_(std::move(state)) {}
ScreenWatch::ScreenWatch(ScreenWatch&&) noexcept = default;
ScreenWatch& ScreenWatch::operator=(ScreenWatch&&) noexcept = default;
ScreenWatch::~ScreenWatch() = default;

void ScreenWatch::follow(pid_t program) { state_->program.store(program); }

Clock::time_point ScreenWatch::last_change() const {
  std::lock_guard guard(state_->lock);
  // A default time point means nothing was recorded, which happens only when even the first
  // reading failed.
  return state_->changes.empty() ? Clock::time_point{} : state_->changes.back().at;
}

std::expected<std::vector<ScreenChange>, std::string> ScreenWatch::stop() {
  // Moving the state out means it is destroyed on return; the thread is joined before error and
  // changes are read, so no lock is needed.
  auto state = std::move(state_);
  if (state->thread.joinable()) {
    const std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(state->stop_fd, &one, sizeof one);
    state->thread.join();
  }
  if (!state->error.empty()) return std::unexpected(state->error);
  return std::move(state->changes);
}

}  // namespace vexlora::bench
