// A drag source of the desktop's drag and drop (XDND), as another X client
// would be: it drags files onto a top-level window found by its title, the way
// a file manager does, so that a program under wine receives them as a real
// drop. Also waits for and closes windows by title, for the scripts that drive
// such a program.
//
//   xdnd_drop [--timeout SECONDS] drop TITLE FILE...   drags FILE... onto TITLE
//   xdnd_drop [--timeout SECONDS] wait TITLE           waits until TITLE is shown
//   xdnd_drop [--timeout SECONDS] close TITLE          asks TITLE to close, waits until it is gone
//
// Exits 0 on success, 1 on failure (with the reason on stderr), 2 on misuse.
// Host-native: built with the host compiler against Xlib, never cross-compiled.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr long kXdndVersion = 5;

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayHandle = std::unique_ptr<Display, DisplayCloser>;

struct XFreer {
  void operator()(void* data) const { XFree(data); }
};
template <typename T>
using XData = std::unique_ptr<T, XFreer>;

// An unmapped window of our own: owns the drag's selection and receives the
// target's replies.
class SourceWindow {
 public:
  explicit SourceWindow(Display* display)
      : display_(display), window_(XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0)) {}
  ~SourceWindow() { XDestroyWindow(display_, window_); }
  SourceWindow(const SourceWindow&) = delete;
  SourceWindow& operator=(const SourceWindow&) = delete;
  Window Id() const { return window_; }

 private:
  Display* display_;
  Window window_;
};

struct Atoms {
  explicit Atoms(Display* d)
      : XdndAware(XInternAtom(d, "XdndAware", False)),
        XdndProxy(XInternAtom(d, "XdndProxy", False)),
        XdndEnter(XInternAtom(d, "XdndEnter", False)),
        XdndPosition(XInternAtom(d, "XdndPosition", False)),
        XdndStatus(XInternAtom(d, "XdndStatus", False)),
        XdndLeave(XInternAtom(d, "XdndLeave", False)),
        XdndDrop(XInternAtom(d, "XdndDrop", False)),
        XdndFinished(XInternAtom(d, "XdndFinished", False)),
        XdndSelection(XInternAtom(d, "XdndSelection", False)),
        XdndActionCopy(XInternAtom(d, "XdndActionCopy", False)),
        UriList(XInternAtom(d, "text/uri-list", False)),
        Targets(XInternAtom(d, "TARGETS", False)),
        NetWmName(XInternAtom(d, "_NET_WM_NAME", False)),
        Utf8String(XInternAtom(d, "UTF8_STRING", False)),
        WmProtocols(XInternAtom(d, "WM_PROTOCOLS", False)),
        WmDeleteWindow(XInternAtom(d, "WM_DELETE_WINDOW", False)) {}
  Atom XdndAware, XdndProxy, XdndEnter, XdndPosition, XdndStatus, XdndLeave, XdndDrop, XdndFinished;
  Atom XdndSelection, XdndActionCopy, UriList, Targets, NetWmName, Utf8String, WmProtocols, WmDeleteWindow;
};

// The window's property as bytes, when it has one of the given format.
std::optional<std::string> Property(Display* display, Window window, Atom property, int format) {
  Atom type = None;
  int actualFormat = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* raw = nullptr;
  if (XGetWindowProperty(display, window, property, 0, 1024, False, AnyPropertyType, &type, &actualFormat, &count,
                         &after, &raw) != Success)
    return std::nullopt;
  const XData<unsigned char> data(raw);
  if (type == None || actualFormat != format) return std::nullopt;
  const std::size_t unit = format == 32 ? sizeof(long) : static_cast<std::size_t>(format / 8);
  return std::string(reinterpret_cast<const char*>(raw), count * unit);
}

std::optional<long> LongProperty(Display* display, Window window, Atom property) {
  const auto bytes = Property(display, window, property, 32);
  if (!bytes || bytes->size() < sizeof(long)) return std::nullopt;
  return *reinterpret_cast<const long*>(bytes->data());
}

bool Viewable(Display* display, Window window) {
  XWindowAttributes attributes{};
  return XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

std::string Title(Display* display, Window window, const Atoms& atoms) {
  if (auto name = Property(display, window, atoms.NetWmName, 8)) return *name;
  return Property(display, window, XA_WM_NAME, 8).value_or("");
}

// The viewable window with the title, searched depth first from the root (a
// window manager puts each top-level window inside a frame of its own).
Window FindByTitle(Display* display, Window parent, const std::string& title, const Atoms& atoms) {
  Window root = None;
  Window up = None;
  Window* raw = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, parent, &root, &up, &raw, &count) == 0) return None;
  const XData<Window> children(raw);
  for (unsigned int i = count; i-- > 0;) {  // topmost first
    const Window child = raw[i];
    if (!Viewable(display, child)) continue;
    if (Title(display, child, atoms) == title) return child;
    if (const Window found = FindByTitle(display, child, title, atoms)) return found;
  }
  return None;
}

Window WaitForTitle(Display* display, const std::string& title, const Atoms& atoms, Clock::time_point deadline) {
  for (;;) {
    if (const Window found = FindByTitle(display, DefaultRootWindow(display), title, atoms)) return found;
    if (Clock::now() >= deadline) throw std::runtime_error("no window titled \"" + title + "\" was shown in time");
    poll(nullptr, 0, 100);
  }
}

// The point in the middle of the window, in root coordinates.
XPoint Middle(Display* display, Window window) {
  XWindowAttributes attributes{};
  XGetWindowAttributes(display, window, &attributes);
  int x = 0;
  int y = 0;
  Window child = None;
  XTranslateCoordinates(display, window, DefaultRootWindow(display), attributes.width / 2, attributes.height / 2, &x,
                        &y, &child);
  return XPoint{static_cast<short>(x), static_cast<short>(y)};
}

// The window a drag over the point talks to: the deepest window under it from
// the root down, stopping at the first one that says it takes drops.
Window AwareWindowAt(Display* display, XPoint at, const Atoms& atoms) {
  Window window = DefaultRootWindow(display);
  for (;;) {
    if (LongProperty(display, window, atoms.XdndAware)) return window;
    int x = 0;
    int y = 0;
    Window child = None;
    if (!XTranslateCoordinates(display, DefaultRootWindow(display), window, at.x, at.y, &x, &y, &child) ||
        child == None)
      return None;
    window = child;
  }
}

// Percent-encodes a path into a file URI, keeping '/' and the unreserved bytes.
std::string FileUri(const std::string& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (const unsigned char c : path) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri;
}

std::string UriListOf(const std::vector<std::string>& files) {
  std::string list;
  for (const auto& file : files) {
    char* absolute = realpath(file.c_str(), nullptr);
    if (absolute == nullptr) throw std::runtime_error("no such file: " + file);
    const std::unique_ptr<char, decltype(&std::free)> owned(absolute, &std::free);
    list += FileUri(absolute) + "\r\n";
  }
  return list;
}

class Drag {
 public:
  Drag(Display* display, const Atoms& atoms, std::string uriList, Clock::time_point deadline)
      : display_(display), atoms_(atoms), source_(display), uriList_(std::move(uriList)), deadline_(deadline) {
    XSetSelectionOwner(display_, atoms_.XdndSelection, source_.Id(), CurrentTime);
    if (XGetSelectionOwner(display_, atoms_.XdndSelection) != source_.Id())
      throw std::runtime_error("could not own the drag's selection");
  }

  // Enters the target, moves along the path and drops at its end; returns
  // once the target has finished with the drop, and throws when it refused.
  void DropOnto(Window target, const std::vector<XPoint>& path) {
    target_ = target;
    const auto aware = LongProperty(display_, target, atoms_.XdndAware);
    if (!aware) throw std::runtime_error("the window no longer takes drops");
    const auto proxy = LongProperty(display_, target, atoms_.XdndProxy);
    sendTo_ = proxy ? static_cast<Window>(*proxy) : target;
    const long version = *aware < kXdndVersion ? *aware : kXdndVersion;
    Send(atoms_.XdndEnter, {static_cast<long>(source_.Id()), version << 24, static_cast<long>(atoms_.UriList), 0, 0});
    bool accepted = false;
    for (const XPoint& at : path) {
      Send(atoms_.XdndPosition, {static_cast<long>(source_.Id()), 0, (long{at.x} << 16) | (at.y & 0xFFFF), CurrentTime,
                                 static_cast<long>(atoms_.XdndActionCopy)});
      accepted = (WaitFor(atoms_.XdndStatus, "XdndStatus").data.l[1] & 1) != 0;
    }
    if (!accepted) {
      Send(atoms_.XdndLeave, {static_cast<long>(source_.Id()), 0, 0, 0, 0});
      XFlush(display_);
      throw std::runtime_error("the window refused the drop (XdndStatus without acceptance)");
    }
    Send(atoms_.XdndDrop, {static_cast<long>(source_.Id()), 0, CurrentTime, 0, 0});
    const XClientMessageEvent finished = WaitFor(atoms_.XdndFinished, "XdndFinished");
    if (version >= 5 && (finished.data.l[1] & 1) == 0)
      throw std::runtime_error("the window finished the drop without taking it");
    std::printf("dropped on window 0x%lx (%d requests for the file list)\n", target_, requests_);
  }

 private:
  void Send(Atom type, const std::vector<long>& data) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = target_;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    for (std::size_t i = 0; i < data.size(); ++i) event.xclient.data.l[i] = data[i];
    XSendEvent(display_, sendTo_, False, NoEventMask, &event);
    XFlush(display_);
  }

  // Serves the selection while waiting for the target's message.
  XClientMessageEvent WaitFor(Atom type, const char* name) {
    for (;;) {
      while (XPending(display_) > 0) {
        XEvent event{};
        XNextEvent(display_, &event);
        if (event.type == SelectionRequest) Answer(event.xselectionrequest);
        if (event.type == ClientMessage && event.xclient.message_type == type) return event.xclient;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
      if (left <= 0) throw std::runtime_error(std::string("the window sent no ") + name + " in time");
      pollfd connection{ConnectionNumber(display_), POLLIN, 0};
      poll(&connection, 1, static_cast<int>(left));
    }
  }

  void Answer(const XSelectionRequestEvent& request) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    const Atom property = request.property == None ? request.target : request.property;
    reply.xselection.property = None;
    if (request.target == atoms_.UriList) {
      ++requests_;
      XChangeProperty(display_, request.requestor, property, atoms_.UriList, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(uriList_.data()), static_cast<int>(uriList_.size()));
      reply.xselection.property = property;
    } else if (request.target == atoms_.Targets) {
      const Atom targets[] = {atoms_.Targets, atoms_.UriList};
      XChangeProperty(display_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(targets), 2);
      reply.xselection.property = property;
    }
    XSendEvent(display_, request.requestor, False, NoEventMask, &reply);
    XFlush(display_);
  }

  Display* display_;
  const Atoms& atoms_;
  SourceWindow source_;
  std::string uriList_;
  Clock::time_point deadline_;
  Window target_ = None;
  Window sendTo_ = None;
  int requests_ = 0;
};

void DropFiles(Display* display, const Atoms& atoms, const std::string& title, const std::vector<std::string>& files,
               Clock::time_point deadline) {
  const Window titled = WaitForTitle(display, title, atoms, deadline);
  const XPoint middle = Middle(display, titled);
  const Window target = AwareWindowAt(display, middle, atoms);
  if (target == None) throw std::runtime_error("no window under the middle of \"" + title + "\" takes drops");
  if (target != titled) throw std::runtime_error("another window covers the middle of \"" + title + "\"");
  // In from the left, as a pointer would come, to the middle.
  std::vector<XPoint> path;
  for (int step = 3; step >= 0; --step) path.push_back(XPoint{static_cast<short>(middle.x - step * 8), middle.y});
  Drag drag(display, atoms, UriListOf(files), deadline);
  drag.DropOnto(target, path);
}

void CloseWindow(Display* display, const Atoms& atoms, const std::string& title, Clock::time_point deadline) {
  const Window window = WaitForTitle(display, title, atoms, deadline);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = atoms.WmProtocols;
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(atoms.WmDeleteWindow);
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
  while (FindByTitle(display, DefaultRootWindow(display), title, atoms) != None) {
    if (Clock::now() >= deadline) throw std::runtime_error("the window titled \"" + title + "\" did not close in time");
    poll(nullptr, 0, 100);
  }
}

int Usage() {
  std::fputs(
      "usage: xdnd_drop [--timeout SECONDS] drop TITLE FILE...\n"
      "       xdnd_drop [--timeout SECONDS] wait TITLE\n"
      "       xdnd_drop [--timeout SECONDS] close TITLE\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  int timeoutSeconds = 30;
  if (args.size() >= 2 && args[0] == "--timeout") {
    timeoutSeconds = std::atoi(args[1].c_str());
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.size() < 2 || timeoutSeconds <= 0) return Usage();
  const std::string& command = args[0];
  const std::string& title = args[1];
  const std::vector<std::string> files(args.begin() + 2, args.end());
  if ((command == "drop") == files.empty() || (command != "drop" && command != "wait" && command != "close"))
    return Usage();

  const DisplayHandle display(XOpenDisplay(nullptr));
  // Windows come and go while they are searched: a window gone between two
  // requests is skipped, not fatal (Xlib's own handler would exit).
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  if (!display) {
    std::fprintf(stderr, "xdnd_drop: cannot open the display \"%s\"\n", XDisplayName(nullptr));
    return 1;
  }
  const Atoms atoms(display.get());
  const auto deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
  try {
    if (command == "drop") DropFiles(display.get(), atoms, title, files, deadline);
    if (command == "wait") WaitForTitle(display.get(), title, atoms, deadline);
    if (command == "close") CloseWindow(display.get(), atoms, title, deadline);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "xdnd_drop %s: %s\n", command.c_str(), error.what());
    return 1;
  }
  return 0;
}
