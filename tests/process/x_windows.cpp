/*
 * Looks at a program's top-level windows from a separate X client on the default display and asks
 * them to close. Each public function opens its own connection, which DisplayPtr closes on return,
 * and every buffer Xlib hands back is freed through XFreeDeleter. find_window walks the root
 * window's children, picks the first one whose _NET_WM_NAME starts with the prefix, and collects
 * its size, mapping state, root position, size hints and icon. window_titles walks the same list
 * for messages, and request_close sends the message a window manager sends.
 */
#include "process/x_windows.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>

namespace vexlora::test {
namespace {

// Lets an early return close the connection.
struct DisplayCloser {
  void operator()(Display* d) const { XCloseDisplay(d); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

struct XFreeDeleter {
  void operator()(void* p) const {
    if (p) XFree(p);
  }
};

std::string utf8_property(Display* d, Window w, const char* name) {
  Atom property = XInternAtom(d, name, False);
  Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  // The length is counted in 32-bit units, so titles up to 16384 bytes are read and longer ones
  // are cut.
  if (XGetWindowProperty(d, w, property, 0, 4096, False, utf8, &type, &format, &count, &after, &data) != Success)
    return {};
  std::unique_ptr<unsigned char, XFreeDeleter> owned(data);
  // A missing property, or one of another type, yields no 8-bit data, and the title is then empty.
  if (!data || format != 8) return {};
  return std::string(reinterpret_cast<char*>(data), count);
}

std::vector<std::uint32_t> icon_property(Display* d, Window w) {
  Atom property = XInternAtom(d, "_NET_WM_ICON", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::vector<std::uint32_t> icon;
  // At most 1<<20 32-bit items are read; one 16x16 image needs 2 + 256 = 258.
  if (XGetWindowProperty(d, w, property, 0, 1 << 20, False, XA_CARDINAL, &type, &format, &count, &after, &data) !=
      Success)
    return icon;
  std::unique_ptr<unsigned char, XFreeDeleter> owned(data);
  if (!data || format != 32) return icon;
  // Format 32 comes back as longs, whatever their size.
  const auto* values = reinterpret_cast<const unsigned long*>(data);
  // Each long is cut to its low 32 bits, which hold the value.
  for (unsigned long i = 0; i < count; ++i) icon.push_back(static_cast<std::uint32_t>(values[i]));
  return icon;
}

// Only direct children of the root are listed, so a window nested under another is not found.
std::vector<Window> top_levels(Display* d) {
  Window root_return, parent;
  Window* children = nullptr;
  unsigned int count = 0;
  std::vector<Window> found;
  // If the query fails, the list is empty and nothing matches.
  if (!XQueryTree(d, DefaultRootWindow(d), &root_return, &parent, &children, &count)) return found;
  std::unique_ptr<Window, XFreeDeleter> owned(children);
  found.assign(children, children + count);
  return found;
}

}  // namespace

std::optional<XWindowFacts> find_window(std::string_view prefix) {
  DisplayPtr d{XOpenDisplay(nullptr)};
  if (!d) return std::nullopt;
  for (Window w : top_levels(d.get())) {
    std::string title = utf8_property(d.get(), w, "_NET_WM_NAME");
    if (!title.starts_with(prefix)) continue;
    XWindowFacts facts;
    facts.id = w;
    facts.title = title;
    XWindowAttributes attributes;
    // If the attributes cannot be read, width and height stay 0 and mapped stays false, so
    // wait_for_window keeps polling.
    if (XGetWindowAttributes(d.get(), w, &attributes)) {
      facts.width = attributes.width;
      facts.height = attributes.height;
      // IsViewable also needs every ancestor to be mapped.
      facts.mapped = attributes.map_state == IsViewable;
    }
    Window child;
    // Maps the window's corner (0, 0) to root coordinates.
    XTranslateCoordinates(d.get(), w, DefaultRootWindow(d.get()), 0, 0, &facts.x, &facts.y, &child);
    XSizeHints hints{};
    long supplied = 0;
    if (XGetWMNormalHints(d.get(), w, &hints, &supplied)) {
      // Each limit is set only when its flag is present; otherwise the optional stays empty.
      if (hints.flags & PMinSize) facts.min_size = std::pair{hints.min_width, hints.min_height};
      if (hints.flags & PMaxSize) facts.max_size = std::pair{hints.max_width, hints.max_height};
    }
    facts.icon = icon_property(d.get(), w);
    return facts;
  }
  return std::nullopt;
}

std::vector<std::string> window_titles() {
  std::vector<std::string> titles;
  DisplayPtr d{XOpenDisplay(nullptr)};
  if (!d) return titles;
  for (Window w : top_levels(d.get())) {
    std::string title = utf8_property(d.get(), w, "_NET_WM_NAME");
    // Windows without a UTF-8 title are left out.
    if (!title.empty()) titles.push_back(title);
  }
  return titles;
}

// Builds a WM_PROTOCOLS client message that carries WM_DELETE_WINDOW. With an empty event mask,
// XSendEvent delivers it to the client that created the window.
bool request_close(unsigned long id) {
  DisplayPtr d{XOpenDisplay(nullptr)};
  if (!d) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = id;
  event.xclient.message_type = XInternAtom(d.get(), "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(d.get(), "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  if (!XSendEvent(d.get(), id, False, NoEventMask, &event)) return false;
  // Sends the request before the connection is closed.
  XFlush(d.get());
  return true;
}

}  // namespace vexlora::test
