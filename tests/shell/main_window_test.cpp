/*
 * Drives the main window and the tray the way a user and the page would: by window events, tray
 * clicks and page commands, each sent to a started program. The headless backend logs the calls
 * made on "main", and the tests compare that log together with the emitted events, the
 * process-wide switches and the tray's menu. Hiding to the tray and showing again are two halves
 * of one path, joined by shell::WANT_FULLSCREEN, which keeps the fullscreen wish while the window
 * is hidden. The later tests give the tray new words and check that the menu and the one-time hint
 * follow.
 */
#include <gmock/gmock.h>

#include <algorithm>

#include <fstream>

#include <nlohmann/json.hpp>

#include "shell/main_window.h"
#include "shell/tray.h"
#include "shell_fixture.h"

namespace shell_test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using platform::TrayEvent;
using platform::WindowEvent;

WindowEvent event_of(WindowEvent::Kind kind) {
  WindowEvent e;
  e.kind = kind;
  return e;
}

class MainWindowTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    ASSERT_TRUE(start());
    // The watcher has made its first scan and sleeps; nothing else is moving.
    ASSERT_TRUE(eventually([&] { return processes->reads() == 1; }));
    ASSERT_TRUE(backend.clock().wait_for_sleepers(1));
    // Called for its side effect: it empties the log, so the entries a test compares come from its
    // own steps.
    main_log();
  }
  std::filesystem::path hint_file() { return *app().app_data_dir() / "tray-hint-shown"; }
};

TEST_F(MainWindowTest, ClosingAFullscreenMainHidesItOffersTheHintOnceAndShowRestoresFullscreen) {
  // Sets the recorded state directly, as if the desktop had done it; the change leaves no entry in
  // the log compared below.
  backend.update_window("main", [](auto& r) { r.fullscreen = true; });
  const size_t threads_before = backend.spawned_threads();

  // True means the close was held back, which is why the window still exists afterwards.
  EXPECT_TRUE(backend.send_window_event("main", event_of(WindowEvent::Kind::CloseRequested)));
  EXPECT_THAT(main_log(), ElementsAre("is_fullscreen", "set_fullscreen(false)", "hide"));
  EXPECT_TRUE(shell::WANT_FULLSCREEN);
  EXPECT_TRUE(backend.window("main").exists);
  EXPECT_FALSE(backend.window("main").visible);
  std::ifstream marker(hint_file());
  // The extra parentheses around the first iterator keep the line from being read as a function
  // declaration.
  std::string text((std::istreambuf_iterator<char>(marker)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "1");
  // The alert's thread, and the hide timer its presentation starts.
  ASSERT_TRUE(eventually([&] { return backend.emitted_payloads("mlg:toast").size() == 1; }));
  // An empty task on the loop waits its turn behind the ones already posted, so the toast has been
  // presented and its timer's thread counted.
  ASSERT_TRUE(backend.run_on_loop([] {}));
  EXPECT_EQ(backend.spawned_threads(), threads_before + 2);

  // The second close hides again without another alert.
  EXPECT_TRUE(backend.send_window_event("main", event_of(WindowEvent::Kind::CloseRequested)));
  EXPECT_EQ(backend.spawned_threads(), threads_before + 2);
  main_log();

  backend.click_tray_menu("show");
  // Fullscreen is asked for before the show and again after the focus; the closing query finds it
  // on, so no thread for retries is started.
  EXPECT_THAT(main_log(), ElementsAre("unminimize", "set_fullscreen(true)", "show", "set_focus",
                                      "set_fullscreen(true)", "is_fullscreen"));
  EXPECT_TRUE(backend.window("main").visible);
  EXPECT_TRUE(backend.window("main").fullscreen);
  EXPECT_THAT(backend.emitted_payloads("main:shown"), ElementsAre("null"));
  EXPECT_EQ(backend.spawned_threads(), threads_before + 2);  // fullscreen at once: no retry thread
}

// Steps the clock by hand to see when the retry thread asks for fullscreen again. The times are
// measured from the show, and the gaps between them grow: 32, then 120, then 400 ms.
TEST_F(MainWindowTest, FullscreenRestoreRetriesAt32And152And552Milliseconds) {
  enum class Act { None, WindowComplies, WishCleared };
  struct Case {
    const char* name;
    size_t after_attempt;  // the act happens once this many retries were seen
    Act act;
    std::vector<uint64_t> attempts;  // ms after the show
  };
  const std::vector<Case> cases = {
      {"the window never reports fullscreen", 0, Act::None, {32, 152, 552}},
      {"the window complies with the first retry", 0, Act::WindowComplies, {32}},
      {"wish cleared after the first retry", 1, Act::WishCleared, {32}},
      {"wish cleared after the second retry", 2, Act::WishCleared, {32, 152}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    backend.ignore_request("main", "set_fullscreen");  // the desktop does not comply at first
    backend.update_window("main", [](auto& r) { r.fullscreen = false; });
    shell::WANT_FULLSCREEN = true;
    backend.click_tray_menu("show");
    ASSERT_TRUE(backend.clock().wait_for_sleepers(2));  // the watcher and the retry thread
    main_log();
    const uint64_t t0 = backend.clock().monotonic_ms();
    std::vector<uint64_t> attempts;
    // Runs once before the clock moves and again after each recorded retry, but acts only when the
    // count matches. With after_attempt 2, the wish is cleared right after the retry at 152 ms, so
    // the one at 552 ms never comes.
    auto act = [&] {
      if (attempts.size() != c.after_attempt) return;
      if (c.act == Act::WindowComplies) backend.clear_window_faults("main");
      if (c.act == Act::WishCleared) shell::WANT_FULLSCREEN = false;
    };
    act();
    for (int ms = 1; ms <= 700; ++ms) {
      // One millisecond at a time, so a logged request can be dated exactly; 700 steps reach past
      // the last retry at 552 ms.
      backend.clock().advance(std::chrono::milliseconds(1));
      for (const auto& entry : main_log()) {
        if (entry != "set_fullscreen(true)") continue;
        attempts.push_back(backend.clock().monotonic_ms() - t0);
        act();
      }
    }
    EXPECT_EQ(attempts, c.attempts);
    // The retry thread has ended: only the watcher sleeps.
    EXPECT_EQ(backend.clock().sleepers(), 1u);
    backend.clear_window_faults("main");
  }
}

TEST_F(MainWindowTest, AResizeWhileMinimisedHidesToTheTrayWithoutTheHint) {
  // A resize of a window that is not minimised only asks for its state and hides nothing.
  backend.send_window_event("main", event_of(WindowEvent::Kind::Resized));
  EXPECT_THAT(main_log(), ElementsAre("is_minimized"));

  backend.update_window("main", [](auto& r) { r.minimized = true; });
  backend.send_window_event("main", event_of(WindowEvent::Kind::Resized));
  EXPECT_THAT(main_log(),
              ElementsAre("is_minimized", "unminimize", "is_fullscreen", "set_fullscreen(false)", "hide"));
  EXPECT_FALSE(std::filesystem::exists(hint_file()));

  // Events of other windows are not the main window's business.
  platform::WindowConfig other;
  other.label = "toast";
  ASSERT_TRUE(app().create_window(other).ok());
  backend.update_window("toast", [](auto& r) { r.minimized = true; });
  // A minimised window with another label is closed as usual: false means nothing held the request
  // back.
  EXPECT_FALSE(backend.send_window_event("toast", event_of(WindowEvent::Kind::CloseRequested)));
  EXPECT_FALSE(backend.window("toast").exists);
}

TEST_F(MainWindowTest, AnExistingHintMarkerMeansNoAlert) {
  std::filesystem::create_directories(hint_file().parent_path());
  std::ofstream(hint_file()) << "1";
  // The alert has a thread of its own, so an unchanged count shows that none was raised.
  const size_t threads_before = backend.spawned_threads();
  EXPECT_TRUE(backend.send_window_event("main", event_of(WindowEvent::Kind::CloseRequested)));
  EXPECT_FALSE(backend.window("main").visible);
  EXPECT_EQ(backend.spawned_threads(), threads_before);
}

TEST_F(MainWindowTest, TrayIconLeftClickFocusesOrShowsAndIgnoresEverythingElse) {
  struct Case {
    TrayEvent event;
    bool main_visible;
    std::vector<std::string> log;
    size_t shown_events;
  };
  using K = TrayEvent::Kind;
  using B = TrayEvent::Button;
  using S = TrayEvent::ButtonState;
  // Only the release of the left button in a single click acts, so one press and release counts
  // once. A visible window is just focused; a hidden one is shown as well and "main:shown" is sent
  // once.
  const std::vector<Case> cases = {
      {{K::Click, B::Left, S::Up}, true, {"is_visible", "unminimize", "set_focus"}, 0},
      {{K::Click, B::Left, S::Up}, false, {"is_visible", "unminimize", "show", "set_focus"}, 1},
      {{K::Click, B::Left, S::Down}, false, {}, 0},
      {{K::Click, B::Right, S::Up}, false, {}, 0},
      {{K::Click, B::Middle, S::Up}, false, {}, 0},
      {{K::DoubleClick, B::Left, S::Up}, false, {}, 0},
      {{K::Enter, B::Left, S::Up}, false, {}, 0},
      {{K::Move, B::Left, S::Up}, false, {}, 0},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& c = cases[i];
    backend.update_window("main", [&](auto& r) { r.visible = c.main_visible; });
    backend.clear_emitted();
    main_log();
    backend.send_tray_event(c.event);
    EXPECT_EQ(main_log(), c.log);
    EXPECT_EQ(backend.emitted_payloads("main:shown").size(), c.shown_events);
  }
  // A visibility query that gets no answer counts as hidden.
  backend.no_answer("main", "is_visible");
  backend.clear_emitted();
  backend.send_tray_event({K::Click, B::Left, S::Up});
  EXPECT_EQ(backend.emitted_payloads("main:shown").size(), 1u);
}

TEST_F(MainWindowTest, OverlayItemFlipsTheSwitchAndQuitEndsWithStatusZero) {
  ASSERT_TRUE(overlay::ENABLED);
  backend.click_tray_menu("overlay");
  EXPECT_FALSE(overlay::ENABLED);
  EXPECT_FALSE(backend.tray_checked("overlay"));
  backend.click_tray_menu("overlay");
  EXPECT_TRUE(overlay::ENABLED);
  EXPECT_TRUE(backend.tray_checked("overlay"));
  backend.click_tray_menu("unknown");
  // The log was last emptied in SetUp, so this covers all the menu clicks above: none of them
  // touched the window.
  EXPECT_TRUE(main_log().empty());

  backend.click_tray_menu("quit");
  // finish waits for the loop thread, so the status and the exit code are read after run has
  // returned; an empty answer means no panic.
  EXPECT_EQ(finish(), "");
  EXPECT_TRUE(shell::QUITTING);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(backend.exit_code(), std::optional<int>(0));
}

TEST_F(MainWindowTest, WhileQuittingACloseIsNotCancelled) {
  shell::QUITTING = true;
  EXPECT_FALSE(backend.send_window_event("main", event_of(WindowEvent::Kind::CloseRequested)));
  EXPECT_FALSE(backend.window("main").exists);
  EXPECT_FALSE(std::filesystem::exists(hint_file()));
}

TEST_F(MainWindowTest, MainWindowCommands) {
  // Leaving fullscreen through the command while hidden clears the wish: the next show stays windowed.
  shell::WANT_FULLSCREEN = true;
  auto r = backend.invoke("main", "main_window_hide_to_tray");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(*r, "null");
  EXPECT_TRUE(std::filesystem::exists(hint_file()));
  r = backend.invoke("main", "main_window_set_fullscreen", R"({"on":false})");
  ASSERT_TRUE(r.ok());
  EXPECT_FALSE(shell::WANT_FULLSCREEN);
  main_log();
  ASSERT_TRUE(backend.invoke("main", "presence_open_main").ok());
  // With the wish cleared there is no set_fullscreen entry, unlike the show that restores
  // fullscreen.
  EXPECT_THAT(main_log(), ElementsAre("unminimize", "show", "set_focus"));

  backend.fail_window("main", "set_fullscreen", "the window manager refused");
  r = backend.invoke("main", "main_window_set_fullscreen", R"({"on":true})");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "the window manager refused");
  // The wish is recorded even though the window refused, so a failed request still counts at the
  // next show.
  EXPECT_TRUE(shell::WANT_FULLSCREEN);

  // Without "main" both answer the same text; the wish is still recorded.
  ASSERT_TRUE(backend.run_on_loop([&] { (void)app().get_window("main")->destroy(); }));
  r = backend.invoke("main", "main_window_set_fullscreen", R"({"on":false})");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "main window missing");
  EXPECT_FALSE(shell::WANT_FULLSCREEN);
  r = backend.invoke("main", "main_window_hide_to_tray");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "main window missing");
  backend.clear_emitted();
  // Opening without a window succeeds but sends no event, so no show is announced that did not
  // happen.
  ASSERT_TRUE(backend.invoke("main", "presence_open_main").ok());
  EXPECT_TRUE(backend.emitted_payloads("main:shown").empty());
}

// The words a German page gives: the tray and its hint as the dictionaries spell them.
nlohmann::json german_tray() {
  return {{"open", "Marrowlight öffnen"},
          {"overlay", "Overlay im Spiel"},
          {"quit", "Beenden"},
          {"tooltip", "Marrowlight — Begleiter für MTG Arena"},
          {"hintTitle", "Läuft im Infobereich weiter"},
          {"hintBody", "Marrowlight verfolgt Arena im Infobereich weiter."}};
}

// Gives the texts in menu order; the separator has an empty one, which is why the third expected
// entry is blank.
std::vector<std::string> menu_texts(const platform::TrayConfig& tray) {
  std::vector<std::string> texts;
  for (const auto& item : tray.menu) texts.push_back(item.text);
  return texts;
}

TEST_F(MainWindowTest, TheTrayAndItsHintSpeakTheWordsTheMainWindowsPageGave) {
  ASSERT_THAT(menu_texts(*backend.tray()), ElementsAre("Open Marrowlight", "In-game overlay", "", "Quit"));
  // Turned off first, so that a menu rebuilt with the default mark would be noticed.
  backend.click_tray_menu("overlay");
  auto r = backend.invoke("main", "tray_set_texts", german_tray().dump());
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(*r, "null");
  EXPECT_THAT(menu_texts(*backend.tray()), ElementsAre("Marrowlight öffnen", "Overlay im Spiel", "", "Beenden"));
  EXPECT_EQ(backend.tray()->tooltip, "Marrowlight — Begleiter für MTG Arena");
  // The words change, the mark does not, and the items do what they did.
  EXPECT_FALSE(backend.tray_checked("overlay"));
  backend.click_tray_menu("overlay");
  EXPECT_TRUE(overlay::ENABLED);

  EXPECT_TRUE(backend.send_window_event("main", event_of(WindowEvent::Kind::CloseRequested)));
  ASSERT_TRUE(eventually([&] { return backend.emitted_payloads("mlg:toast").size() == 1; }));
  const auto hint = nlohmann::json::parse(backend.emitted_payloads("mlg:toast")[0]);
  EXPECT_EQ(hint["title"], "Läuft im Infobereich weiter");
  EXPECT_EQ(hint["body"], "Marrowlight verfolgt Arena im Infobereich weiter.");

  // A later change of language follows; the blanks around a word are not kept.
  nlohmann::json french = german_tray();
  // Only two keys differ from the German words, so the overlay line is expected to stay German.
  french["open"] = "  Ouvrir Marrowlight ";
  french["quit"] = "Quitter";
  ASSERT_TRUE(backend.invoke("main", "tray_set_texts", french.dump()).ok());
  EXPECT_THAT(menu_texts(*backend.tray()), ElementsAre("Ouvrir Marrowlight", "Overlay im Spiel", "", "Quitter"));
  EXPECT_EQ(shell::tray_texts().open, "Ouvrir Marrowlight");
}

TEST_F(MainWindowTest, TrayWordsThatCannotBeShownAreRefusedAndChangeNothing) {
  struct Case {
    const char* what;
    const char* key;
    nlohmann::json value;  // null: the key is left out
    const char* reason;
  };
  const std::string longest_line(shell::kTrayLineMax, 'x');
  std::string accented_line;
  // In UTF-8 the é takes two bytes, so at the limit of 80 characters this line is 160 bytes long
  // and would fail a count of bytes.
  for (size_t i = 0; i < shell::kTrayLineMax; ++i) accented_line += "é";
  // Every other key keeps a valid German word, so each case can be refused only for the key it
  // names. The bytes \xc2\x85 are the UTF-8 form of U+0085, a control character outside ASCII.
  const Case cases[] = {
      {"a key left out", "quit", nullptr, "command tray_set_texts missing required key quit"},
      {"a number", "open", 3, "expected a string"},
      {"a blank text", "overlay", " \t ", "the text is blank"},
      {"a line break in a menu line", "open", "Open\nMarrowlight", "the text holds a control character"},
      {"an escape character", "hintBody", "Runs \x1b[31m on", "the text holds a control character"},
      {"a C1 control", "tooltip", "Marrowlight \xc2\x85 companion", "the text holds a control character"},
      {"a menu line one character too long", "open", longest_line + "x", "the text is longer than 80 characters"},
      {"an accented line one character too long", "hintTitle", accented_line + "é", "the text is longer than 80 characters"},
      {"a hint body one character too long", "hintBody", std::string(shell::kTrayHintBodyMax + 1, 'y'),
       "the text is longer than 400 characters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    nlohmann::json args = german_tray();
    if (c.value.is_null()) {
      args.erase(c.key);
    } else {
      args[c.key] = c.value;
    }
    auto r = backend.invoke("main", "tray_set_texts", args.dump());
    ASSERT_FALSE(r.ok());
    EXPECT_THAT(r.error(), HasSubstr(std::string("invalid args `") + c.key + "` for command `tray_set_texts`: "));
    EXPECT_THAT(r.error(), HasSubstr(c.reason));
    // The words are taken together or not at all: the five valid ones of a refused call must not
    // show up in the menu or the stored texts.
    EXPECT_EQ(shell::tray_texts(), shell::english_tray_texts());
    EXPECT_THAT(menu_texts(*backend.tray()), ElementsAre("Open Marrowlight", "In-game overlay", "", "Quit"));
  }
  // At their longest the words are taken, counted in characters, not bytes.
  nlohmann::json longest = german_tray();
  longest["open"] = accented_line;
  longest["hintBody"] = std::string(shell::kTrayHintBodyMax, 'y');
  ASSERT_TRUE(backend.invoke("main", "tray_set_texts", longest.dump()).ok());
  EXPECT_EQ(backend.tray()->menu[0].text, accented_line);

  // The hint after a refused change is in the words taken last.
  EXPECT_TRUE(backend.send_window_event("main", event_of(WindowEvent::Kind::CloseRequested)));
  ASSERT_TRUE(eventually([&] { return backend.emitted_payloads("mlg:toast").size() == 1; }));
  EXPECT_EQ(nlohmann::json::parse(backend.emitted_payloads("mlg:toast")[0])["title"], "Läuft im Infobereich weiter");
}

// In every order of two changes of language and the first close: the menu always shows the words
// given last, and the hint the words in use when the window closed.
TEST_F(MainWindowTest, TheTrayShowsTheWordsGivenLastAndTheHintThoseOfItsCloseInEveryOrder) {
  nlohmann::json french = german_tray();
  french["open"] = "Ouvrir Marrowlight";
  french["hintTitle"] = "Toujours actif dans la zone de notification";
  std::vector<std::string> steps = {"german", "close", "french"};
  // next_permutation stops after the last order, so it must begin with the first, the sorted one,
  // to go through all six.
  std::sort(steps.begin(), steps.end());
  do {
    SCOPED_TRACE(steps[0] + ", " + steps[1] + ", " + steps[2]);
    // Each round starts afresh: English words, no marker so that the close offers its hint again,
    // and no earlier toast among the events.
    shell::set_tray_texts(app(), shell::english_tray_texts());
    std::filesystem::remove(hint_file());
    backend.clear_emitted();
    std::string open = "Open Marrowlight";
    std::string hint_title = "Still running in the tray";
    std::string hint_expected;
    for (const std::string& step : steps) {
      if (step == "close") {
        EXPECT_TRUE(backend.send_window_event("main", event_of(WindowEvent::Kind::CloseRequested)));
        // Noted at the moment of the close. For german, close, french the hint is German while the
        // menu ends French; for close, french, german the hint stays English.
        hint_expected = hint_title;
        continue;
      }
      const nlohmann::json words = step == "german" ? german_tray() : french;
      ASSERT_TRUE(backend.invoke("main", "tray_set_texts", words.dump()).ok());
      open = words["open"];
      hint_title = words["hintTitle"];
      EXPECT_EQ(backend.tray()->menu[0].text, open);
    }
    EXPECT_EQ(backend.tray()->menu[0].text, open);
    // The hint is read only after the last step, so it must keep the words of its close even if it
    // is shown later.
    ASSERT_TRUE(eventually([&] { return backend.emitted_payloads("mlg:toast").size() == 1; }));
    EXPECT_EQ(nlohmann::json::parse(backend.emitted_payloads("mlg:toast")[0])["title"], hint_expected);
  } while (std::next_permutation(steps.begin(), steps.end()));
}

// Uses ShellTest rather than MainWindowTest, because the words must be set before start is called.
TEST_F(ShellTest, ATrayMadeAfterThePageGaveItsWordsStartsWithThem) {
  // The page's words may come before the setup step makes the tray.
  shell::TrayTexts german = shell::english_tray_texts();
  german.open = "Marrowlight öffnen";
  german.tooltip = "Marrowlight — Begleiter für MTG Arena";
  shell::set_tray_texts(app(), german);
  ASSERT_TRUE(start());
  EXPECT_THAT(menu_texts(*backend.tray()), ElementsAre("Marrowlight öffnen", "In-game overlay", "", "Quit"));
  EXPECT_EQ(backend.tray()->tooltip, "Marrowlight — Begleiter für MTG Arena");
}

}  // namespace
}  // namespace shell_test
