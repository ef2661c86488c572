#pragma once
// A private X display for one test (Xvfb, or Xorg with the dummy video driver for several monitors),
// optionally with the openbox window manager, and a second X connection that reads windows the way a
// window manager or a panel does: EWMH state, type, Motif hints, depth, input shape, placement.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace gtk_test {

inline constexpr auto kXPoll = std::chrono::milliseconds(20);
// Bounded waits for what the X server and the window manager do in their own time. Reaching the bound
// is a failure of the awaited condition, not a measurement.
inline constexpr auto kXPatience = std::chrono::seconds(10);

// Polls `condition` until it holds or `patience` has passed; whether it held.
inline bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds patience = kXPatience) {
  auto deadline = std::chrono::steady_clock::now() + patience;
  while (true) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kXPoll);
  }
}

// Runs `words` as a child process with its standard output and error in `log`; the pid, or -1. Everything
// is prepared before the fork: the caller may have threads, and the child only calls what is safe then.
inline pid_t start_child(std::vector<std::string> words, const std::filesystem::path& log, int keep_fd = -1) {
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  pid_t pid = fork();
  if (pid != 0) {
    if (out >= 0) close(out);
    return pid;
  }
  if (out >= 0) {
    dup2(out, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
  }
  for (int fd = 3; fd < 1024; ++fd) {
    if (fd != keep_fd) close(fd);
  }
  execvp(argv[0], argv.data());
  _exit(127);
}

// Ends a child that this test started: SIGTERM, then SIGKILL when it does not go.
inline void stop_child(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  for (int i = 0; i < 250; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(kXPoll);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// One X server of this test's own, on a free display number; DISPLAY points at it while the object
// lives. `start` answers an error text, or empty on success.
class PrivateDisplay {
 public:
  PrivateDisplay() {
    const char* old = std::getenv("DISPLAY");
    if (old != nullptr) saved_display_ = old;
    const char* base = std::getenv("MLG_TEST_TMP");
    std::filesystem::path parent = base != nullptr ? base : "/tmp";
    std::filesystem::create_directories(parent);
    std::string pattern = (parent / "xsession-XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
  }
  ~PrivateDisplay() {
    if (view_ != nullptr) XCloseDisplay(view_);
    stop_child(wm_);
    stop_child(server_);
    if (saved_display_) {
      setenv("DISPLAY", saved_display_->c_str(), 1);
    } else {
      unsetenv("DISPLAY");
    }
  }
  PrivateDisplay(const PrivateDisplay&) = delete;
  PrivateDisplay& operator=(const PrivateDisplay&) = delete;

  // Xvfb with one screen of `width` x `height`.
  std::string start_xvfb(int width, int height) {
    return start_server({"Xvfb", "-screen", "0", std::to_string(width) + "x" + std::to_string(height) + "x24",
                         "-nolisten", "tcp", "-noreset"});
  }

  // Xorg with the dummy video driver (sixteen RandR outputs, one connected), no input devices and no
  // configuration of the system's.
  std::string start_xorg_dummy() {
    std::filesystem::path config = dir_ / "xorg.conf";
    std::ofstream(config) << "Section \"ServerFlags\"\n"
                             "  Option \"AutoAddDevices\" \"false\"\n"
                             "  Option \"AutoEnableDevices\" \"false\"\n"
                             "  Option \"DontVTSwitch\" \"true\"\n"
                             "EndSection\n"
                             "Section \"Device\"\n"
                             "  Identifier \"dummy\"\n"
                             "  Driver \"dummy\"\n"
                             "  VideoRam 256000\n"
                             "EndSection\n"
                             "Section \"Screen\"\n"
                             "  Identifier \"screen\"\n"
                             "  Device \"dummy\"\n"
                             "  DefaultDepth 24\n"
                             "  SubSection \"Display\"\n"
                             "    Depth 24\n"
                             "    Virtual 4096 2048\n"
                             "  EndSubSection\n"
                             "EndSection\n";
    std::filesystem::create_directories(dir_ / "xorg.conf.d");
    return start_server({"Xorg", "-config", config.string(), "-configdir", (dir_ / "xorg.conf.d").string(),
                         "-logfile", (dir_ / "xorg.log").string(), "-nolisten", "tcp", "-noreset", "-novtswitch",
                         "-sharevts"});
  }

  // openbox with its stock configuration, or with `config` (the body of an rc.xml, such as margins
  // that keep a band free as a panel does); waits until it manages new windows (it drops what arrives
  // while it starts, so a probe window is mapped until one is managed).
  std::string start_openbox(const std::string& config = "") {
    std::vector<std::string> words = {"openbox", "--sm-disable"};
    if (!config.empty()) {
      const std::filesystem::path rc = dir_ / "rc.xml";
      std::ofstream(rc) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        << "<openbox_config xmlns=\"http://openbox.org/3.4/rc\">" << config << "</openbox_config>\n";
      words.insert(words.end(), {"--config-file", rc.string()});
    }
    wm_ = start_child(words, dir_ / "openbox.log");
    if (wm_ <= 0) return "cannot start openbox";
    Atom clients = XInternAtom(view(), "_NET_CLIENT_LIST", False);
    bool managed = eventually([&] {
      if (waitpid(wm_, nullptr, WNOHANG) == wm_) {
        wm_ = -1;
        return true;
      }
      ::Window probe = XCreateSimpleWindow(view(), DefaultRootWindow(view()), 0, 0, 10, 10, 0, 0, 0);
      XMapWindow(view(), probe);
      XSync(view(), False);
      bool seen = eventually(
          [&] {
            for (::Window w : root_windows(clients)) {
              if (w == probe) return true;
            }
            return false;
          },
          std::chrono::milliseconds(300));
      XDestroyWindow(view(), probe);
      XSync(view(), False);
      return seen;
    });
    if (!managed || wm_ <= 0) {
      wm_ = -1;
      return "openbox did not start: " + read_file(dir_ / "openbox.log");
    }
    return "";
  }

  // Runs a command against this display (xrandr, say; DISPLAY names it); its exit status.
  int run(const std::vector<std::string>& words) {
    pid_t pid = start_child(words, dir_ / "command.log");
    int status = 0;
    if (pid <= 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string last_command_output() { return read_file(dir_ / "command.log"); }

  const std::string& name() const { return name_; }
  // The test's own connection to the display.
  Display* view() { return view_; }

 private:
  std::string start_server(std::vector<std::string> words) {
    int fds[2];
    if (pipe(fds) != 0) return "no pipe";
    words.push_back("-displayfd");
    words.push_back(std::to_string(fds[1]));
    server_ = start_child(words, dir_ / "server.log", fds[1]);
    close(fds[1]);
    std::string number;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
    close(fds[0]);
    if (server_ <= 0 || number.empty()) {
      stop_child(server_);
      server_ = -1;
      return words[0] + " did not start: " + read_file(dir_ / "server.log");
    }
    name_ = ":" + number;
    setenv("DISPLAY", name_.c_str(), 1);
    view_ = XOpenDisplay(name_.c_str());
    if (view_ == nullptr) return "cannot connect to " + name_;
    return "";
  }

  std::vector<::Window> root_windows(Atom atom) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::vector<::Window> out;
    if (XGetWindowProperty(view_, DefaultRootWindow(view_), atom, 0, 1024, False, XA_WINDOW, &type, &format, &count,
                           &after, &data) == Success &&
        data != nullptr && format == 32) {
      auto* items = reinterpret_cast<unsigned long*>(data);
      out.assign(items, items + count);
    }
    if (data != nullptr) XFree(data);
    return out;
  }

  static std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  std::filesystem::path dir_;
  std::optional<std::string> saved_display_;
  std::string name_;
  pid_t server_ = -1;
  pid_t wm_ = -1;
  Display* view_ = nullptr;
};

// A rectangle on the root window.
struct XRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const XRect&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const XRect& r) {
  return out << r.width << "x" << r.height << "+" << r.x << "+" << r.y;
}

// Reads windows of other clients from the test's own connection. Thread: the one that made it.
class XReader {
 public:
  explicit XReader(Display* display) : d_(display) {}

  Atom atom(const char* name) { return XInternAtom(d_, name, False); }
  ::Window root() { return DefaultRootWindow(d_); }

  // 32-bit items of a property (atoms, windows, cardinals); empty when it is not set.
  std::vector<unsigned long> longs(::Window w, const char* property) {
    XSync(d_, False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> out;
    if (XGetWindowProperty(d_, w, atom(property), 0, 1024, False, AnyPropertyType, &type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr && format == 32) {
      auto* items = reinterpret_cast<unsigned long*>(data);
      out.assign(items, items + count);
    }
    if (data != nullptr) XFree(data);
    return out;
  }

  std::string text(::Window w, const char* property) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string out;
    if (XGetWindowProperty(d_, w, atom(property), 0, 4096, False, AnyPropertyType, &type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr && format == 8) {
      out.assign(reinterpret_cast<char*>(data), count);
    }
    if (data != nullptr) XFree(data);
    return out;
  }

  // Names of the atoms a property lists (for _NET_WM_STATE and _NET_WM_WINDOW_TYPE).
  std::vector<std::string> atom_names(::Window w, const char* property) {
    std::vector<std::string> out;
    for (unsigned long a : longs(w, property)) {
      char* name = XGetAtomName(d_, static_cast<Atom>(a));
      if (name != nullptr) {
        out.emplace_back(name);
        XFree(name);
      }
    }
    return out;
  }

  // The managed client window whose title is `title` (the window manager's client list), or none.
  std::optional<::Window> client(const std::string& title) {
    for (unsigned long w : longs(root(), "_NET_CLIENT_LIST")) {
      if (text(static_cast<::Window>(w), "_NET_WM_NAME") == title) return static_cast<::Window>(w);
    }
    return std::nullopt;
  }

  // A window of that title among the root window's children (a display without a window manager).
  std::optional<::Window> top_level(const std::string& title) {
    ::Window root_return = None;
    ::Window parent = None;
    ::Window* children = nullptr;
    unsigned int count = 0;
    std::optional<::Window> found;
    if (XQueryTree(d_, root(), &root_return, &parent, &children, &count) == 0) return found;
    for (unsigned int i = 0; i < count && !found; ++i) {
      if (text(children[i], "_NET_WM_NAME") == title) found = children[i];
    }
    if (children != nullptr) XFree(children);
    return found;
  }

  // The window's pixel at (x, y) as the server holds it (alpha in the top byte for 32-bit windows).
  unsigned long pixel(::Window w, int x, int y) {
    XImage* image = XGetImage(d_, w, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return 0;
    unsigned long value = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return value;
  }

  // Waits until the window manager manages a window of that title and shows it.
  std::optional<::Window> wait_for_client(const std::string& title) {
    std::optional<::Window> found;
    eventually([&] {
      found = client(title);
      return found && viewable(*found);
    });
    if (found && !viewable(*found)) return std::nullopt;
    return found;
  }

  bool viewable(::Window w) {
    XWindowAttributes a;
    return XGetWindowAttributes(d_, w, &a) != 0 && a.map_state == IsViewable;
  }

  int depth(::Window w) {
    XWindowAttributes a;
    return XGetWindowAttributes(d_, w, &a) != 0 ? a.depth : 0;
  }

  // The window's place on the root window and its size.
  XRect rect(::Window w) {
    XSync(d_, False);
    XWindowAttributes a;
    if (XGetWindowAttributes(d_, w, &a) == 0) return {};
    int x = 0;
    int y = 0;
    ::Window child = None;
    XTranslateCoordinates(d_, w, root(), 0, 0, &x, &y, &child);
    return XRect{x, y, a.width, a.height};
  }

  // The top-level window holding `w` (the window manager's frame, or `w` itself).
  ::Window frame(::Window w) {
    ::Window current = w;
    while (true) {
      ::Window root_return = None;
      ::Window parent = None;
      ::Window* children = nullptr;
      unsigned int count = 0;
      if (XQueryTree(d_, current, &root_return, &parent, &children, &count) == 0) return current;
      if (children != nullptr) XFree(children);
      if (parent == root_return || parent == None) return current;
      current = parent;
    }
  }

  // Rectangles of the input shape: none at all means that the pointer passes through.
  int input_rectangles(::Window w) {
    XSync(d_, False);
    int count = 0;
    int ordering = 0;
    XRectangle* rects = XShapeGetRectangles(d_, w, ShapeInput, &count, &ordering);
    if (rects != nullptr) XFree(rects);
    return count;
  }

  // The Motif hints' decorations field when they set it, else none.
  std::optional<unsigned long> motif_decorations(::Window w) {
    std::vector<unsigned long> hints = longs(w, "_MOTIF_WM_HINTS");
    constexpr unsigned long kDecorationsFlag = 1UL << 1;
    if (hints.size() < 3 || (hints[0] & kDecorationsFlag) == 0) return std::nullopt;
    return hints[2];
  }

  std::optional<::Window> active_window() {
    std::vector<unsigned long> active = longs(root(), "_NET_ACTIVE_WINDOW");
    if (active.empty() || active[0] == None) return std::nullopt;
    return static_cast<::Window>(active[0]);
  }

  // The window that has the keyboard focus, as the server holds it.
  ::Window input_focus() {
    ::Window focus = None;
    int revert = 0;
    XGetInputFocus(d_, &focus, &revert);
    return focus;
  }

  // The top-level window the pointer is over once moved to (x, y) on the root window.
  ::Window top_level_under(int x, int y) {
    XWarpPointer(d_, None, root(), 0, 0, 0, 0, x, y);
    XSync(d_, False);
    ::Window root_return = None;
    ::Window child = None;
    int rx = 0;
    int ry = 0;
    int wx = 0;
    int wy = 0;
    unsigned int mask = 0;
    XQueryPointer(d_, root(), &root_return, &child, &rx, &ry, &wx, &wy, &mask);
    return child;
  }

  // Waits until the window manager has handled everything sent to it before this call: it flips the
  // window's "skip pager" state through the manager and back, waiting for each answer.
  bool settle(::Window w) {
    Atom state = atom("_NET_WM_STATE");
    Atom skip_pager = atom("_NET_WM_STATE_SKIP_PAGER");
    auto has_it = [&] {
      for (unsigned long a : longs(w, "_NET_WM_STATE")) {
        if (a == skip_pager) return true;
      }
      return false;
    };
    bool initially = has_it();
    for (bool want : {!initially, initially}) {
      XEvent e{};
      e.xclient.type = ClientMessage;
      e.xclient.window = w;
      e.xclient.message_type = state;
      e.xclient.format = 32;
      e.xclient.data.l[0] = want ? 1 : 0;
      e.xclient.data.l[1] = static_cast<long>(skip_pager);
      e.xclient.data.l[3] = 1;
      XSendEvent(d_, root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
      XFlush(d_);
      if (!eventually([&] { return has_it() == want; })) return false;
    }
    return true;
  }

 private:
  Display* d_;
};

}  // namespace gtk_test
