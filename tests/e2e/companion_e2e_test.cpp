// The real program beside a running game, on a 1440 x 900 X display of the test's own with a real window
// manager (openbox), read back from a second X connection as a panel or the manager sees it: the badge
// in the bottom-left corner opens the main window, a live match brings the overlay up with its page
// painted, the match end puts the alert in the top-right corner, click-through, until it goes by itself,
// the overlay hides after the post-match delay, and the game's end takes badge and overlay away, also in
// the middle of its next session's match; neither overlay nor alert takes the keyboard from the game. A
// restart with a saved alert position puts the next alert there.
//
// The game is a copy of `sleep` named "MTGA.exe". The program and the game run in a process namespace of
// their own with a private /proc: the program sees no other program's game (other test runs on the same
// machine start theirs), and no other program sees this one.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <functional>
#include <map>

#include "program_runner.h"
#include "gtk/x_session.h"

namespace {

using namespace std::chrono_literals;
using e2e::exited_with;
using e2e::Program;
using e2e::ProgramHome;
using e2e::read_file;
using gtk_test::XReader;
using gtk_test::XRect;
namespace fs = std::filesystem;

constexpr int kScreenWidth = 1440;
constexpr int kScreenHeight = 900;
constexpr const char* kMainTitle = "Marrowlight — MTG Arena Companion";
constexpr const char* kBadgeTitle = "Marrowlight — Running";
constexpr const char* kOverlayTitle = "Marrowlight — Overlay";
constexpr const char* kAlertTitle = "Marrowlight — Alert";
constexpr const char* kFixtureMatchId = "a8d1e2f3-4b5c-4d7e-8f90-1a2b3c4d5e6f";
// The first line of the match end in the fixture: everything before it is a match in play.
constexpr const char* kMatchEndMarker = "8:01:46 PM: Match to FHY3TRQLXNBD7FMM: MatchGameRoomStateChangedEvent";

// Upper bounds for what the program does in its own time; reaching one is a failure, not a figure.
constexpr auto kStartPatience = std::chrono::milliseconds(30s);
// The overlay shows an ended match 12 s; the watcher looks every 4 s.
constexpr auto kGonePatience = std::chrono::milliseconds(25s);
// The alert stays 7.35 s from when its page drew it, and waits 30 s at most for that.
constexpr auto kAlertGonePatience = std::chrono::milliseconds(45s);
constexpr auto kExitPatience = std::chrono::milliseconds(15s);

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds patience = kStartPatience) {
  return gtk_test::eventually(condition, patience);
}

// The managed window titled `title` once the window manager shows it; none when it does not in time.
std::optional<::Window> shown(XReader& x, const std::string& title) {
  std::optional<::Window> found;
  eventually([&] {
    found = x.client(title);
    return found && x.viewable(*found);
  });
  if (found && !x.viewable(*found)) return std::nullopt;
  return found;
}

// Windows of the program come and go under the test's feet: a request about one that is gone answers an
// error, which must not end the test process.
int ignore_x_errors(Display*, XErrorEvent*) { return 0; }

std::optional<fs::path> on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    fs::path candidate = fs::path(dirs.substr(start, end - start)) / name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

// Whether this machine lets the test make user and process namespaces; the reason when not.
std::string namespaces_missing(const fs::path& unshare) {
  std::string command = unshare.string() + " --user --map-root-user --pid --fork --mount-proc -- true 2>/dev/null";
  return std::system(command.c_str()) == 0 ? "" : "cannot make user and process namespaces with " + unshare.string();
}

// Skips the test where the desktop or the namespaces are missing, except under CI where that fails.
#define REQUIRE_OR_SKIP(reason)                                   \
  do {                                                            \
    const std::string why_ = (reason);                            \
    if (!why_.empty()) {                                          \
      if (std::getenv("CI") != nullptr) FAIL() << why_;           \
      GTEST_SKIP() << why_;                                       \
    }                                                             \
  } while (false)

std::map<pid_t, pid_t> parents() {
  std::map<pid_t, pid_t> out;
  std::error_code ec;
  for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string stat = read_file(it->path() / "stat");
    size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    int parent = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) != 2) continue;
    out[std::stoi(name)] = parent;
  }
  return out;
}

pid_t parent_of(pid_t pid) {
  std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  size_t close = stat.rfind(')');
  char state = 0;
  int parent = 0;
  if (close == std::string::npos || std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) != 2) return 0;
  return parent;
}

// The program and its game (`playing`: from the start) in a process namespace of their own, started by
// `unshare`; a shell is the namespace's first process and reaps what ends there, as a session would.
class IsolatedRun {
 public:
  IsolatedRun(const fs::path& unshare, const ProgramHome& home, const fs::path& game, bool playing,
              const fs::path& stderr_file)
      : program_(
            {unshare.string(), "--user", "--map-root-user", "--pid", "--fork", "--mount-proc", "--kill-child", "--",
             "/bin/sh", "-c",
             // SIGUSR1 starts the game (again); a wait cut short by it goes on while the program runs.
             "g=\"$1\"; game() { \"$g\" 600 & }\n"
             "trap game USR1\n"
             "[ \"$2\" = playing ] && game\n"
             "\"$3\" --hidden & p=$!\n"
             "while :; do wait $p; s=$?; kill -0 $p 2>/dev/null || exit $s; done\n",
             "sh", game.string(), playing ? "playing" : "", MLG_PROGRAM},
            home.env(), stderr_file) {}

  // Starts the game inside the namespace, as the user starts it again.
  void start_game() {
    pid_t shell = find([this](pid_t pid) {
      return read_file("/proc/" + std::to_string(pid) + "/comm") == "sh\n" && parent_of(pid) == program_.pid();
    });
    if (shell > 0) kill(shell, SIGUSR1);
  }

  // The process of this run, as seen from outside the namespace, that `matches` (its pid and its
  // executable); 0 when there is none.
  pid_t find(const std::function<bool(pid_t)>& matches) {
    std::map<pid_t, pid_t> tree = parents();
    for (const auto& [pid, parent] : tree) {
      pid_t up = parent;
      for (int depth = 0; depth < 8 && up > 1 && up != program_.pid(); ++depth) {
        auto it = tree.find(up);
        up = it != tree.end() ? it->second : 0;
      }
      if (up == program_.pid() && matches(pid)) return pid;
    }
    return 0;
  }

  pid_t game() {
    return find([](pid_t pid) { return read_file("/proc/" + std::to_string(pid) + "/comm") == "MTGA.exe\n"; });
  }
  pid_t program() {
    return find([](pid_t pid) {
      std::error_code ec;
      return fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec) == fs::weakly_canonical(MLG_PROGRAM);
    });
  }

  bool running() { return program_.running(); }

  // SIGTERM to the program, as a session's end sends it; its exit status when it ended in time.
  std::optional<int> terminate() {
    pid_t pid = program();
    if (pid > 0) kill(pid, SIGTERM);
    return program_.wait_for_exit(kExitPatience);
  }

 private:
  Program program_;
};

std::vector<std::string> fixture_lines() {
  std::string text = read_file(fs::path(MLG_TEST_DATA_DIR) / "bo3_match.log");
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size() - 1;
    lines.push_back(text.substr(start, end - start + 1));
    start = end + 1;
  }
  return lines;
}

// Appends lines to the game's log as the game writes it: whole lines, flushed at once.
void append(const fs::path& log, const std::vector<std::string>& lines, size_t from, size_t to) {
  std::ofstream out(log, std::ios::binary | std::ios::app);
  for (size_t i = from; i < to && i < lines.size(); ++i) out << lines[i];
}

// The fixture's lines with its match under another id: the game's next match.
std::vector<std::string> next_match(std::vector<std::string> lines, const std::string& id) {
  for (std::string& line : lines) {
    for (size_t at = line.find(kFixtureMatchId); at != std::string::npos; at = line.find(kFixtureMatchId, at)) {
      line.replace(at, std::string(kFixtureMatchId).size(), id);
    }
  }
  return lines;
}

size_t match_end_line(const std::vector<std::string>& lines) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find(kMatchEndMarker) != std::string::npos) return i;
  }
  return lines.size();
}

// The fake game: `sleep` under the game's file name.
fs::path make_game(const ProgramHome& home) {
  fs::path dir = home.root() / "game";
  fs::create_directories(dir);
  fs::path game = dir / "MTGA.exe";
  fs::copy_file(*on_path("sleep"), game, fs::copy_options::overwrite_existing);
  fs::permissions(game, fs::perms::owner_all);
  return game;
}

// The test's stand-in for the game's window: an ordinary window over the whole screen.
::Window open_game_window(Display* d) {
  ::Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, kScreenWidth, kScreenHeight, 0, 0, 0x204060);
  XStoreName(d, w, "game");
  const char title[] = "game";
  XChangeProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), XInternAtom(d, "UTF8_STRING", False), 8,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(title), sizeof title - 1);
  XSizeHints hints{};
  hints.flags = USPosition | USSize;
  hints.width = kScreenWidth;
  hints.height = kScreenHeight;
  XSetWMNormalHints(d, w, &hints);
  XMapWindow(d, w);
  XSync(d, False);
  return w;
}

bool exists(Display* d, ::Window w) {
  XWindowAttributes a;
  bool ok = XGetWindowAttributes(d, w, &a) != 0;
  XSync(d, False);
  return ok;
}

// Pixels of the window that its page painted (not fully transparent); 0 when it cannot be read.
int painted_pixels(Display* d, ::Window w) {
  XWindowAttributes a;
  if (XGetWindowAttributes(d, w, &a) == 0 || a.map_state != IsViewable) return 0;
  XImage* image = XGetImage(d, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
  if (image == nullptr) return 0;
  int count = 0;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      if ((XGetPixel(image, x, y) >> 24) != 0) ++count;
    }
  }
  XDestroyImage(image);
  return count;
}

// The top-level window that a pointer at (x, y) would reach if `pass` let it through: the highest
// viewable child of the root holding the point, `pass` left out.
::Window highest_at(Display* d, int x, int y, ::Window pass) {
  ::Window root_return = None;
  ::Window parent = None;
  ::Window* children = nullptr;
  unsigned int count = 0;
  ::Window found = None;
  if (XQueryTree(d, DefaultRootWindow(d), &root_return, &parent, &children, &count) == 0) return None;
  for (unsigned int i = count; i-- > 0 && found == None;) {
    if (children[i] == pass) continue;
    XWindowAttributes a;
    if (XGetWindowAttributes(d, children[i], &a) == 0 || a.map_state != IsViewable || a.c_class == InputOnly) continue;
    if (x >= a.x && x < a.x + a.width + 2 * a.border_width && y >= a.y && y < a.y + a.height + 2 * a.border_width) {
      found = children[i];
    }
  }
  if (children != nullptr) XFree(children);
  return found;
}

// What the test needs on every run: the display with its window manager, the program's home and log.
class CompanionEndToEnd : public testing::Test {
 protected:
  void SetUp() override {
    std::optional<fs::path> unshare = on_path("unshare");
    REQUIRE_OR_SKIP(unshare ? namespaces_missing(*unshare) : "no unshare on PATH");
    unshare_ = *unshare;
    REQUIRE_OR_SKIP(on_path("xdotool") ? "" : "no xdotool on PATH");
    REQUIRE_OR_SKIP(display_.start_xvfb(kScreenWidth, kScreenHeight));
    REQUIRE_OR_SKIP(display_.start_openbox());
    XSetErrorHandler(ignore_x_errors);
    x_.emplace(display_.view());
    lines_ = fixture_lines();
    ASSERT_GT(lines_.size(), 20u);
    match_end_ = match_end_line(lines_);
    ASSERT_LT(match_end_, lines_.size());
  }

  void TearDown() override {
    if (HasFailure()) std::fprintf(stderr, "program output:\n%s\n", read_file(stderr_file()).c_str());
  }

  fs::path log() const { return home_.log_dir() / "Player.log"; }
  fs::path stderr_file() const { return home_.root() / "program.err"; }
  Display* d() { return display_.view(); }

  fs::path unshare_;
  gtk_test::PrivateDisplay display_;
  std::optional<XReader> x_;
  ProgramHome home_;
  std::vector<std::string> lines_;
  size_t match_end_ = 0;
};

TEST_F(CompanionEndToEnd, CompanionWindowsFollowTheGameAndItsMatch) {
  XReader& x = *x_;
  ::Window game_window = open_game_window(d());
  ASSERT_TRUE(x.wait_for_client("game")) << "the window manager does not show the game's window";
  // The game has started and written its first lines when the user starts the program.
  append(log(), lines_, 0, 11);
  IsolatedRun run(unshare_, home_, make_game(home_), true, stderr_file());

  // The badge: bottom-left, 16 px in from the edges, at its initial 158 x 40.
  std::optional<::Window> badge = shown(x, kBadgeTitle);
  ASSERT_TRUE(badge) << "no badge while the game runs";
  EXPECT_EQ(x.rect(*badge), (XRect{16, kScreenHeight - 16 - 40, 158, 40}));
  EXPECT_FALSE(x.client(kMainTitle)) << "started hidden, yet the main window shows";

  // Its mark (the name and state, right of the grip) opens the main window; clicks go on until the page
  // has loaded and taken one.
  bool opened = eventually([&] {
    (void)display_.run({"xdotool", "mousemove", "86", std::to_string(kScreenHeight - 16 - 20), "click", "1"});
    return gtk_test::eventually([&] { return x.client(kMainTitle).has_value(); }, 1s);
  });
  ASSERT_TRUE(opened) << "the badge's button does not show the main window";
  std::optional<::Window> main_window = shown(x, kMainTitle);
  ASSERT_TRUE(main_window);

  // Back to the game: from now on, nothing the program shows takes the keyboard from it.
  ASSERT_EQ(display_.run({"xdotool", "windowactivate", std::to_string(game_window)}), 0)
      << display_.last_command_output();
  ASSERT_TRUE(eventually([&] { return x.active_window() == game_window; })) << "the game cannot be activated";

  // A match in play: the overlay comes up, and its page paints the opponent and the phase.
  append(log(), lines_, 11, match_end_ / 2);
  std::optional<::Window> overlay = shown(x, kOverlayTitle);
  ASSERT_TRUE(overlay) << "no overlay for the match in play";
  EXPECT_TRUE(x.settle(*overlay));
  EXPECT_EQ(x.active_window(), game_window) << "the overlay took the focus from the game";
  EXPECT_EQ(x.depth(*overlay), 32);
  EXPECT_TRUE(eventually([&] { return painted_pixels(d(), *overlay) > 100; }))
      << "the overlay shows nothing: " << painted_pixels(d(), *overlay) << " painted pixels";
  append(log(), lines_, match_end_ / 2, match_end_);

  // The match ends: the alert, top-right, painted, and the pointer over it reaches the window below.
  append(log(), lines_, match_end_, lines_.size());
  std::optional<::Window> alert = shown(x, kAlertTitle);
  ASSERT_TRUE(alert) << "no alert at the match end";
  const auto alert_seen = std::chrono::steady_clock::now();
  EXPECT_EQ(x.rect(*alert), (XRect{kScreenWidth - 16 - 344, 16, 344, 104}));
  EXPECT_TRUE(x.settle(*alert));
  EXPECT_EQ(x.active_window(), game_window) << "the alert took the focus from the game";
  EXPECT_TRUE(eventually([&] { return painted_pixels(d(), *alert) > 100; }))
      << "the alert shows nothing: " << painted_pixels(d(), *alert) << " painted pixels";
  EXPECT_TRUE(eventually([&] { return x.input_rectangles(*alert) == 0; })) << "the alert takes the pointer";
  const int inside_x = kScreenWidth - 16 - 172;
  const int inside_y = 16 + 52;
  const ::Window alert_frame = x.frame(*alert);
  const ::Window below = highest_at(d(), inside_x, inside_y, alert_frame);
  EXPECT_NE(below, static_cast<::Window>(None));
  EXPECT_TRUE(below == x.frame(game_window) || below == x.frame(*main_window) || below == x.frame(*overlay))
      << "under the alert: " << below;
  EXPECT_TRUE(eventually([&] { return x.top_level_under(inside_x, inside_y) == below; }))
      << "the pointer stops at " << x.top_level_under(inside_x, inside_y) << ", the alert is " << alert_frame;
  EXPECT_EQ(read_file(home_.history_file()), read_file(fs::path(MLG_TEST_DATA_DIR) / "bo3_match.expected.jsonl"));

  // The alert goes by itself; the overlay, still there for the game, hides after the post-match delay.
  EXPECT_TRUE(eventually([&] { return !x.viewable(*alert); }, kAlertGonePatience)) << "the alert stays";
  RecordProperty("alert_seen_ms",
                 static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                      std::chrono::steady_clock::now() - alert_seen)
                                      .count()));
  EXPECT_TRUE(eventually([&] { return !x.viewable(*overlay); }, kGonePatience)) << "the overlay stays";
  EXPECT_TRUE(exists(d(), *overlay)) << "the overlay was destroyed while the game runs";
  EXPECT_TRUE(x.viewable(*badge));

  // The game ends: badge and overlay go.
  pid_t game = run.game();
  ASSERT_GT(game, 0) << "the fake game is not running";
  kill(game, SIGTERM);
  EXPECT_TRUE(eventually([&] { return !exists(d(), *badge) && !exists(d(), *overlay); }, kGonePatience))
      << "badge " << exists(d(), *badge) << ", overlay " << exists(d(), *overlay) << " after the game ended";
  EXPECT_TRUE(x.viewable(*main_window)) << "the main window went with the game";

  // The game comes back: a new badge in the same corner.
  run.start_game();
  std::optional<::Window> next_badge = shown(x, kBadgeTitle);
  ASSERT_TRUE(next_badge) << "no badge for the game's next session";
  EXPECT_NE(*next_badge, *badge);
  // Same corner: the page has sized the badge to its content by now, and it grows from its bottom edge.
  XRect next_rect = x.rect(*next_badge);
  EXPECT_EQ(next_rect.x, 16) << next_rect;
  EXPECT_EQ(next_rect.y + next_rect.height, kScreenHeight - 16) << next_rect;

  // The game ends in the middle of its next match: the overlay shown for it goes with the badge.
  const std::vector<std::string> second = next_match(lines_, "c0f3a4b5-6d7e-4f90-8a12-3c4d5e6f7081");
  append(log(), second, 11, match_end_ / 2);
  std::optional<::Window> next_overlay = shown(x, kOverlayTitle);
  ASSERT_TRUE(next_overlay) << "no overlay for the next match";
  game = run.game();
  ASSERT_GT(game, 0) << "the fake game is not running again";
  kill(game, SIGTERM);
  EXPECT_TRUE(eventually([&] { return !exists(d(), *next_badge) && !exists(d(), *next_overlay); }, kGonePatience))
      << "badge " << exists(d(), *next_badge) << ", overlay " << exists(d(), *next_overlay)
      << " after the game ended in a match";

  EXPECT_TRUE(exited_with(run.terminate(), 0)) << "the program did not end cleanly when asked to";
}

// A match the log already held at the start raises no alert, so each run's match ends once the program
// runs: the game is started with it, and once its badge shows, the program has looked at the log.
TEST_F(CompanionEndToEnd, SavedAlertPositionIsUsedAfterRestart) {
  XReader& x = *x_;
  append(log(), lines_, 0, 11);
  {
    IsolatedRun run(unshare_, home_, make_game(home_), true, stderr_file());
    ASSERT_TRUE(shown(x, kBadgeTitle)) << "no badge while the game runs";
    append(log(), lines_, 11, lines_.size());
    std::optional<::Window> alert = shown(x, kAlertTitle);
    ASSERT_TRUE(alert) << "no alert for the recorded match";
    EXPECT_EQ(x.rect(*alert), (XRect{kScreenWidth - 16 - 344, 16, 344, 104}));
    EXPECT_TRUE(exited_with(run.terminate(), 0)) << "the first run did not end cleanly";
  }

  // The user placed the alert; the game's next session brings another match.
  {
    std::ofstream(home_.data_dir() / "toast-geometry.json") << "{\n  \"x\": 420.0,\n  \"y\": 300.0\n}";
  }
  const std::vector<std::string> next = next_match(lines_, "b9e2f3a4-5c6d-4e8f-9a01-2b3c4d5e6f70");
  append(home_.log_dir() / "Player.next", next, 0, 11);
  fs::rename(home_.log_dir() / "Player.next", log());

  IsolatedRun again(unshare_, home_, make_game(home_), true, stderr_file());
  ASSERT_TRUE(shown(x, kBadgeTitle)) << "no badge while the game runs again";
  append(log(), next, 11, next.size());
  EXPECT_TRUE(eventually([&] {
    std::optional<::Window> alert = x.client(kAlertTitle);
    return alert && x.viewable(*alert) && x.rect(*alert) == XRect{420, 300, 344, 104};
  })) << "the alert is not at its saved place: "
      << (x.client(kAlertTitle) ? x.rect(*x.client(kAlertTitle)) : XRect{});
  EXPECT_TRUE(exited_with(again.terminate(), 0)) << "the second run did not end cleanly";
}

}  // namespace
