// The main window's life with the tray: a close request is cancelled and the window hides, the tray's
// "show" brings it back, the check item flips its own mark, and "quit" ends the run with status 0.

#include <atomic>

#include "gtk/desktop_fixture.h"

namespace {

using platform::App;
using platform::CommandCall;
using platform::MenuItem;
using platform::Result;
using platform::Window;
using platform::WindowEvent;
namespace hooks = platform::gtk::testing;

// The ids given here are what `on_menu` receives and what the test hooks look items up by; the
// separator's is empty. The overlay item starts checked, so its first activation must clear the
// mark and its second set it again.
platform::TrayConfig tray_with(std::function<void(App&, const std::string&)> on_menu) {
  platform::TrayConfig tray;
  tray.id = "mlg-tray";
  tray.tooltip = "Marrowlight — MTG Arena companion";
  tray.icon.width = 2;
  tray.icon.height = 2;
  // Four bytes for each of the 2 × 2 pixels makes 16; the buffer's length has to change with the
  // width and height.
  tray.icon.pixels.assign(16, 0xff);
  tray.menu = {MenuItem{"show", MenuItem::Kind::Plain, "Open Marrowlight", false, true},
               MenuItem{"overlay", MenuItem::Kind::Check, "In-game overlay", true, true},
               MenuItem{"", MenuItem::Kind::Separator, "", false, true},
               MenuItem{"quit", MenuItem::Kind::Plain, "Quit", false, true}};
  tray.menu_on_left_click = false;
  tray.on_menu_event = std::move(on_menu);
  return tray;
}

TEST(MainWindowLife, CloseHidesTrayShowsAndQuitEnds) {
  gtk_test::TempHome home;
  // Set before `exit`, so that a close request arriving while the run ends is let through instead
  // of being hidden and cancelled again.
  std::atomic<bool> quitting{false};
  std::vector<std::string> steps;
  std::vector<std::string> menu_clicks;
  int tray_clicks = 0;

  platform::Builder builder;
  builder.setup = [&](App& app) -> Result<void> {
    // Every id is recorded, but "overlay" has no branch: its mark has to flip without help from
    // this handler.
    platform::TrayConfig tray = tray_with([&](App& a, const std::string& id) {
      menu_clicks.push_back(id);
      if (id == "show") (void)a.get_window("main")->show();
      if (id == "quit") {
        quitting = true;
        a.exit(0);
      }
    });
    tray.on_tray_event = [&](App&, const platform::TrayEvent& e) {
      // Counting only the left button's release gives one count per click. The two
      // `secondary_activate_tray` calls below arrive in this form, hence the expected total of 2.
      if (e.kind == platform::TrayEvent::Kind::Click && e.button == platform::TrayEvent::Button::Left &&
          e.state == platform::TrayEvent::ButtonState::Up) {
        ++tray_clicks;
      }
    };
    return app.create_tray(std::move(tray));
  };
  // The page's report shows that it is loaded, and only then is it sent the event that leads to
  // the close request. Other commands get nullopt, which leaves them unhandled here.
  builder.command_handler = [&](App& app, const CommandCall& call) -> std::optional<Result<std::string>> {
    if (call.name != "report") return std::nullopt;
    EXPECT_TRUE(app.emit_to("main", "close-yourself", "null").ok());
    return Result<std::string>("null");
  };
  builder.window_event_handler = [&](App& app, Window& window, WindowEvent& event) {
    if (window.label() != "main" || event.kind != WindowEvent::Kind::CloseRequested || quitting) return;
    (void)window.hide();
    // Hiding alone would not stop the close. The task posted below looks "main" up again and uses
    // it without a null check, so the window has to survive this request.
    event.prevent_close();
    steps.push_back("close requested");
    // The tray is driven from a task of its own, after this close request has been answered.
    (void)app.post([&app, &steps] {
      auto main = app.get_window("main");
      steps.push_back(std::string("hidden visible=") + (main->is_visible().value() ? "yes" : "no"));
      EXPECT_TRUE(hooks::activate_tray_item(app, "show").ok());
      steps.push_back(std::string("shown visible=") + (main->is_visible().value() ? "yes" : "no"));
      EXPECT_TRUE(hooks::activate_tray_item(app, "overlay").ok());
      steps.push_back(std::string("overlay checked=") + (hooks::tray_item_checked(app, "overlay").value() ? "yes" : "no"));
      EXPECT_TRUE(hooks::activate_tray_item(app, "overlay").ok());
      steps.push_back(std::string("overlay checked=") + (hooks::tray_item_checked(app, "overlay").value() ? "yes" : "no"));
      EXPECT_TRUE(hooks::secondary_activate_tray(app).ok());
      // A failed activation must not reach the menu handler either, which is why `menu_clicks` has
      // no entry for this id.
      EXPECT_FALSE(hooks::activate_tray_item(app, "no-such-item").ok());
      // New words for the menu keep the items and their marks; an unknown id changes nothing at all.
      EXPECT_TRUE(app.relabel_tray({"Marrowlight — Begleiter für MTG Arena",
                                    {{"show", "Marrowlight öffnen"}, {"overlay", "Overlay im Spiel"}}})
                      .ok());
      // "quit" is a valid id, yet its new label must not be applied because the other one is
      // unknown; the step recorded next still reads "Quit".
      EXPECT_FALSE(app.relabel_tray({"x", {{"quit", "Beenden"}, {"no-such-item", "?"}}}).ok());
      steps.push_back(hooks::tray_item_label(app, "show").value() + " / " + hooks::tray_item_label(app, "overlay").value() +
                      " / " + hooks::tray_item_label(app, "quit").value() + " / checked=" +
                      (hooks::tray_item_checked(app, "overlay").value() ? "yes" : "no"));
      EXPECT_TRUE(hooks::secondary_activate_tray(app).ok());
      // This comes last because its handler ends the run; the checks above need the tray and
      // window alive.
      EXPECT_TRUE(hooks::activate_tray_item(app, "quit").ok());
    });
  };

  platform::WindowConfig main = gtk_test::page_window("main", "life.html");
  ASSERT_EQ(gtk_test::run_app(std::move(builder), gtk_test::test_context({main})), 0);

  EXPECT_EQ(steps, (std::vector<std::string>{"close requested", "hidden visible=no", "shown visible=yes",
                                             "overlay checked=no", "overlay checked=yes",
                                             "Marrowlight öffnen / Overlay im Spiel / Quit / checked=yes"}));
  EXPECT_EQ(menu_clicks, (std::vector<std::string>{"show", "overlay", "overlay", "quit"}));
  // The middle click still reaches its handler after the words changed.
  EXPECT_EQ(tray_clicks, 2);
}

TEST(MainWindowLife, CtrlWClosesAndCtrlQQuitsOnlyOnMain) {
  gtk_test::TempHome home;
  std::vector<std::string> close_requests;

  platform::Builder builder;
  builder.setup = [&](App& app) -> Result<void> {
    // Posted rather than run inside setup, so the keys are pressed when both windows exist. The
    // first three presses must have no effect: both shortcuts on "other", then a plain w on
    // "main". Only the fourth may ask for a close.
    return app.post([&app] {
      EXPECT_TRUE(hooks::press_key(app, "other", 'w', true).ok());
      EXPECT_TRUE(hooks::press_key(app, "other", 'q', true).ok());
      EXPECT_TRUE(hooks::press_key(app, "main", 'w', false).ok());
      EXPECT_TRUE(hooks::press_key(app, "main", 'w', true).ok());
    });
  };
  builder.window_event_handler = [&](App& app, Window& window, WindowEvent& event) {
    if (event.kind != WindowEvent::Kind::CloseRequested) return;
    close_requests.push_back(window.label());
    // Keeping "main" open leaves a window for Ctrl+Q to be pressed on, in a task that runs after
    // this request has been answered.
    event.prevent_close();
    (void)app.post([&app] { EXPECT_TRUE(hooks::press_key(app, "main", 'q', true).ok()); });
  };

  auto context = gtk_test::test_context(
      {gtk_test::page_window("main", "index.html"), gtk_test::page_window("other", "index.html")});
  // Nothing in this test calls `exit`, so the run can return 0 only through Ctrl+Q on "main".
  ASSERT_EQ(gtk_test::run_app(std::move(builder), std::move(context)), 0);
  EXPECT_EQ(close_requests, std::vector<std::string>{"main"});
}

}  // namespace
