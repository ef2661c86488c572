// The overlay's stored switches and its health record on the headless backend.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "companion/overlay.h"
#include "companion/overlay_diagnostic.h"
#include "companion/presence.h"
#include "companion/stored_positions.h"
#include "companion/toast.h"
#include "platform/headless/headless_backend.h"

namespace {

namespace fs = std::filesystem;

// Runs the bare backend without the shell, so the loaders and setters are called directly by each
// test. The overlay's state lives in namespace variables and is reset before and after each test.
// start() is separate from the constructor so that a test can first change the backend, as the one
// without a data directory does.
class OverlayStateTest : public ::testing::Test {
 protected:
  OverlayStateTest() { overlay::reset_state(); }
  void start() {
    loop_.emplace(backend_, [this] { (void)backend_.run(platform::Builder{}, platform::Context{}); });
    // Tests use app() right after start(), so it waits here until the loop thread is ready.
    backend_.wait_until_ready();
  }
  ~OverlayStateTest() override { overlay::reset_state(); }

  platform::App& app() { return backend_.app(); }
  void store(const std::string& name, const std::string& text) {
    fs::path dir = *app().app_data_dir();
    fs::create_directories(dir);
    // Binary mode keeps line ends and odd bytes such as \xFF exactly as given. The temporary
    // stream closes at the end of the statement, so the file is complete before a loader reads it.
    std::ofstream(dir / name, std::ios::binary) << text;
  }
  std::string stored(const std::string& name) {
    std::ifstream in(*app().app_data_dir() / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  platform::headless::HeadlessBackend backend_;
  // Must stay declared after backend_: members are destroyed in reverse order, so the loop goes
  // first while the backend its function uses still exists.
  std::optional<platform::headless::LoopThread> loop_;
};

// Goes through three stages: no files, then a file for each switch, then the setter. The overlay
// file mixes blanks and capitals to show that the loader applies the same text rules as the switch
// parser.
TEST_F(OverlayStateTest, LoadersReadTheirFilesAndMissingFilesGiveTheDefaults) {
  start();
  overlay::load_enabled(app());
  overlay::load_post_match(app());
  overlay::load_window_mode(app());
  toast::load_enabled(app());
  presence::load_enabled(app());
  EXPECT_TRUE(overlay::ENABLED && overlay::POST_MATCH && toast::ENABLED && presence::ENABLED);
  EXPECT_FALSE(overlay::COMPANION);

  store("overlay-enabled", " FALSE\n");
  store("overlay-post-match", "0");
  store("overlay-window-mode", "Companion");
  store("toast-window-enabled", "false");
  store("presence-enabled", "\xFF");  // not UTF-8: the default
  overlay::load_enabled(app());
  overlay::load_post_match(app());
  overlay::load_window_mode(app());
  toast::load_enabled(app());
  presence::load_enabled(app());
  EXPECT_FALSE(overlay::ENABLED);
  EXPECT_FALSE(overlay::POST_MATCH);
  EXPECT_TRUE(overlay::COMPANION);
  EXPECT_FALSE(toast::ENABLED);
  EXPECT_TRUE(presence::ENABLED);

  // The setter changes the switch in memory and writes "1" or "0", replacing the " FALSE" stored
  // above.
  overlay::set_enabled(app(), true);
  EXPECT_TRUE(overlay::ENABLED);
  EXPECT_EQ(stored("overlay-enabled"), "1");
  overlay::set_enabled(app(), false);
  EXPECT_EQ(stored("overlay-enabled"), "0");
}

TEST_F(OverlayStateTest, StoredGeometriesReadBackAsTheirFilesSay) {
  start();
  EXPECT_FALSE(overlay::load_geometry(app()));
  EXPECT_FALSE(presence::load_geometry(app()));
  store("overlay-geometry.json", overlay::overlay_geometry_file_text({12, 34, 1000, 50, true}));
  // The text was already clamped when it was made, so 1000 x 50 is in the file as 420 x 120 and is
  // read back as such.
  EXPECT_EQ(overlay::load_geometry(app()), (overlay::OverlayGeometry{12, 34, 420, 120, true}));
  // The presence record follows the overlay's shape rules with two members: unknown keys are
  // skipped, while a third array element, a repeated key or a missing one refuses it.
  struct Case {
    std::string text;
    std::optional<presence::PresenceGeometry> geometry;
  } cases[] = {
      {R"({"y": 2.5, "x": -40, "note": "kept apart"})", presence::PresenceGeometry{-40, 2.5}},
      {"[10, 20]\n", presence::PresenceGeometry{10, 20}},
      {"[10, 20, 30]", std::nullopt},
      {R"({"x": 1, "y": 2, "y": 3})", std::nullopt},
      {R"({"x": 1})", std::nullopt},
      {"null", std::nullopt},
  };
  for (const auto& c : cases) {
    store("presence-geometry.json", c.text);
    EXPECT_EQ(presence::load_geometry(app()), c.geometry) << c.text;
  }
}

TEST_F(OverlayStateTest, NoDataDirectoryMeansDefaultsAndNoGeometry) {
  // Set before start(), so the program never has a data directory during this test.
  backend_.set_app_data_dir(std::nullopt);
  start();
  // Turned off first, so that the true expected below can only come from the loader putting the
  // default back.
  overlay::ENABLED = false;
  overlay::load_enabled(app());
  EXPECT_TRUE(overlay::ENABLED);
  EXPECT_FALSE(overlay::load_geometry(app()));
  overlay::set_enabled(app(), false);  // nowhere to write: only the switch changes
  EXPECT_FALSE(overlay::ENABLED);
}

// Without a window its values are null rather than false, so a reader can tell "no window" from
// "hidden". savedPositionOnScreen is null too, as nothing was saved to test.
TEST_F(OverlayStateTest, DiagnosticWithoutAWindowReportsNullsAndSortedKeys) {
  start();
  overlay::SHOW_REQUESTS = 3;
  overlay::COMPANION = true;
  nlohmann::json d = overlay::diagnostic_json(app());
  // nlohmann::json keeps object keys sorted by default, which makes an exact text comparison
  // possible.
  EXPECT_EQ(d.dump(),
            R"({"buildErrors":0,"clickThrough":false,"closedByUser":false,"enabled":true,"layerSurface":false,)"
            R"("mode":"companion","monitors":1,"postMatch":true,"savedPosition":false,"savedPositionOnScreen":null,)"
            R"("showRequests":3,"showsCompleted":0,"windowExists":false,"windowMinimized":null,"windowOnScreen":null,)"
            R"("windowVisible":null})");
}

// The saved position and the live window are tested separately: the window at 100, 100 is on
// screen while the saved place is not, so mixing up the two would show.
TEST_F(OverlayStateTest, DiagnosticTestsTheSavedPositionAndTheWindowOnTheMonitors) {
  start();
  // Saved 30 px inside the right edge of the only monitor: too little for the overlay's 40.
  store("overlay-geometry.json", R"({"x": 1890, "y": 100, "width": 360, "height": 600})");
  platform::WindowConfig config;
  config.label = "overlay";
  config.position = platform::LogicalPosition{100, 100};
  config.inner_size = platform::LogicalSize{360, 34};
  config.visible = false;
  ASSERT_TRUE(app().create_window(config).ok());

  overlay::OverlayDiagnostic d = overlay::build_diagnostic(app());
  EXPECT_TRUE(d.window_exists);
  // An optional holding false means the query worked and the window is hidden; an empty optional
  // would mean no answer.
  EXPECT_EQ(d.window_visible, std::optional<bool>(false));
  EXPECT_EQ(d.window_minimized, std::optional<bool>(false));
  EXPECT_EQ(d.window_on_screen, std::optional<bool>(true));
  EXPECT_TRUE(d.saved_position);
  EXPECT_EQ(d.saved_position_on_screen, std::optional<bool>(false));
  EXPECT_EQ(d.monitors, 1u);

  // A window query that fails gives null for that value only; no monitor gives null for both tests.
  backend_.fail_window("overlay", "is_visible", "gone");
  backend_.fail_app("available_monitors", "no monitors");
  // Built again after the failures were set up, as the record is a snapshot. Only the values that
  // needed the failed calls are lost: the minimized state and the fact that a position is saved
  // remain.
  d = overlay::build_diagnostic(app());
  EXPECT_EQ(d.window_visible, std::nullopt);
  EXPECT_EQ(d.window_minimized, std::optional<bool>(false));
  EXPECT_EQ(d.window_on_screen, std::nullopt);
  EXPECT_EQ(d.saved_position_on_screen, std::nullopt);
  EXPECT_TRUE(d.saved_position);
  EXPECT_EQ(d.monitors, 0u);
}

}  // namespace
