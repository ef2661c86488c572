// The companion windows' commands as pages call them: their argument rules (geometry records as objects
// and arrays), their answers, and what a rejected call leaves alone; and the setting files behind them
// when the data folder or a file is not what it should be.

#include "companion_fixture.h"

namespace companion_test {
namespace {

using ::testing::IsEmpty;

// Builds the full rejection text, so the table compares exact strings rather than fragments.
// `reason` goes in unchanged after the frame: key "on" with command "toast_move_mode" gives
// "invalid args `on` for command `toast_move_mode`: " and then the reason.
std::string invalid(const std::string& key, const std::string& command, const std::string& reason) {
  return "invalid args `" + key + "` for command `" + command + "`: " + reason;
}
// An absent key uses the same frame as a wrong type, so command and key each appear twice: once in
// the frame from invalid() and once in the reason. A key that is present but null is a different
// case for a boolean, which the table expects as "invalid type: null".
std::string missing(const std::string& key, const std::string& command) {
  return invalid(key, command, "command " + command + " missing required key " + key);
}
// One fixed text covers every bad shape of the record, be it a wrong element count, a missing key,
// a wrong member type or no record at all. Unlike the single arguments, the answer does not say
// which part was at fault.
const std::string kToastShape =
    "invalid value, expected ToastGeometry (an object {x, y} or an array [x, y] of numbers)";
const std::string kPresenceShape =
    "invalid value, expected PresenceGeometry (an object {x, y} or an array [x, y] of numbers)";
// The question mark marks `expanded` as optional in both forms: the table accepts arrays of four
// and of five elements, but rejects a fifth element of 1 because it must be a boolean.
const std::string kOverlayShape =
    "invalid value, expected OverlayGeometry (an object {x, y, width, height, expanded?} or an array [x, y, "
    "width, height, expanded?])";

class CommandsTest : public CompanionTest {
 protected:
  // Every file of the data folder with its content, sorted.
  std::vector<std::string> files() {
    std::vector<std::string> out;
    // Before anything is stored the folder may not exist, and directory_iterator would throw on
    // it; an absent folder counts as one without files.
    if (!fs::exists(data_dir())) return out;
    for (const auto& e : fs::directory_iterator(data_dir())) {
      const std::string name = e.path().filename().string();
      // Name and content are joined in one string, so comparing two snapshots shows a changed
      // content as well as an added or removed file.
      out.push_back(name + "=" + stored(name));
    }
    // The order in which a directory is iterated is unspecified; without sorting, two snapshots of
    // the same folder could compare unequal.
    std::sort(out.begin(), out.end());
    return out;
  }
};

// All rows run in order against one running program, so what an accepted call changes is still
// there for the rows after it. The switch commands and toast_move_mode therefore appear with
// arguments that are rejected, which lets the query rows near the end and the checks after the
// loop expect the starting values. A new row that really flips a switch would break those.
TEST_F(CommandsTest, ArgumentsAreReadByTheTableRules) {
  start_on_laptop();
  struct Case {
    std::string name;
    std::string args;
    std::string answer;  // the reply, or the rejection when `rejected`
    // Accepted rows leave this out and get false from the initializer.
    bool rejected = false;
  } cases[] = {
      // Booleans are JSON true and false only.
      {"toast_move_mode", R"({"on":"true"})",
       invalid("on", "toast_move_mode", R"(invalid type: string "true", expected a boolean)"), true},
      {"toast_move_mode", "{}", missing("on", "toast_move_mode"), true},
      {"toast_set_enabled", R"({"enabled":1})",
       invalid("enabled", "toast_set_enabled", "invalid type: integer `1`, expected a boolean"), true},
      {"overlay_set_enabled", R"({"enabled":null})",
       invalid("enabled", "overlay_set_enabled", "invalid type: null, expected a boolean"), true},
      {"overlay_set_post_match", "{}", missing("enabled", "overlay_set_post_match"), true},
      {"overlay_set_window_mode", R"({"Companion":true})", missing("companion", "overlay_set_window_mode"), true},
      {"overlay_set_click_through", R"({"ignore":[true]})",
       invalid("ignore", "overlay_set_click_through", "invalid type: sequence, expected a boolean"), true},
      {"presence_set_enabled", R"({"enabled":"false"})",
       invalid("enabled", "presence_set_enabled", R"(invalid type: string "false", expected a boolean)"), true},
      // Texts.
      {"toast_show", R"({"title":"a"})", missing("body", "toast_show"), true},
      {"toast_show", R"({"title":1,"body":"b"})",
       invalid("title", "toast_show", "invalid type: integer `1`, expected a string"), true},
      // Numbers, read in table order; optional numbers may be null or missing.
      {"toast_set_margins", R"({"left":1,"top":2})", "false"},
      {"toast_set_margins", R"({"top":2})", missing("left", "toast_set_margins"), true},
      {"overlay_set_margins", R"({"left":-1e300,"top":0.5})", "false"},
      {"presence_set_margins", R"({"left":"1","top":2})",
       invalid("left", "presence_set_margins", R"(invalid type: string "1", expected f64)"), true},
      {"overlay_set_extent", R"({"width":300,"height":200})", missing("compact", "overlay_set_extent"), true},
      {"overlay_set_extent", R"({"height":200,"compact":true})", missing("width", "overlay_set_extent"), true},
      {"presence_open_menu", R"({"width":300})", missing("height", "presence_open_menu"), true},
      {"presence_set_size", R"({"width":300,"height":60})", "null"},
      {"presence_set_size", R"({"width":300,"height":60,"marginX":null})", "null"},
      {"presence_set_size", R"({"width":300,"height":60,"marginY":"4"})",
       invalid("marginY", "presence_set_size", R"(invalid type: string "4", expected f64)"), true},
      {"presence_set_size", R"({"height":60})", missing("width", "presence_set_size"), true},
      // Geometry records: objects or arrays, unknown keys skipped.
      {"toast_save_geometry", R"({"geometry":{"x":1,"y":2,"z":3}})", "null"},
      {"toast_save_geometry", R"({"geometry":[1,2]})", "null"},
      {"toast_save_geometry", R"({"geometry":[1,2,3]})", invalid("geometry", "toast_save_geometry", kToastShape), true},
      {"toast_save_geometry", R"({"geometry":[1]})", invalid("geometry", "toast_save_geometry", kToastShape), true},
      {"toast_save_geometry", R"({"geometry":{"x":1}})", invalid("geometry", "toast_save_geometry", kToastShape), true},
      {"toast_save_geometry", R"({"geometry":{"x":"1","y":2}})",
       invalid("geometry", "toast_save_geometry", kToastShape), true},
      {"toast_save_geometry", R"({"geometry":"1,2"})", invalid("geometry", "toast_save_geometry", kToastShape), true},
      {"toast_save_geometry", R"({"geometry":null})", invalid("geometry", "toast_save_geometry", kToastShape), true},
      {"toast_save_geometry", R"({"x":1,"y":2})", missing("geometry", "toast_save_geometry"), true},
      {"presence_save_geometry", R"({"geometry":[[1],2]})",
       invalid("geometry", "presence_save_geometry", kPresenceShape), true},
      {"presence_save_geometry", R"({"geometry":{"y":-7,"x":1e300}})", "null"},
      {"overlay_save_geometry", R"({"geometry":[1,2,300,400,true]})", "null"},
      {"overlay_save_geometry", R"({"geometry":[1,2,300,400]})", "null"},
      {"overlay_save_geometry", R"({"geometry":[1,2,300,400,1]})",
       invalid("geometry", "overlay_save_geometry", kOverlayShape), true},
      {"overlay_save_geometry", R"({"geometry":[1,2,300,400,true,6]})",
       invalid("geometry", "overlay_save_geometry", kOverlayShape), true},
      {"overlay_save_geometry", R"({"geometry":{"x":1,"y":2,"width":3,"height":4,"expanded":"yes"}})",
       invalid("geometry", "overlay_save_geometry", kOverlayShape), true},
      {"overlay_save_geometry", R"({"geometry":{"x":1,"y":2,"width":3}})",
       invalid("geometry", "overlay_save_geometry", kOverlayShape), true},
      // Commands without arguments ignore what they are sent.
      {"toast_layer_geometry", R"({"anything":[1,2]})", "null"},
      {"overlay_layer_geometry", "null", "null"},
      {"presence_layer_geometry", "[]", "null"},
      {"toast_pending", R"({"on":true})", "null"},
      {"toast_drawn", R"({"title":"x"})", "null"},
      {"toast_fit", R"({"height":140})", "null"},
      {"overlay_is_enabled", "{}", "true"},
      {"overlay_is_companion", "{}", "false"},
      {"presence_is_enabled", "{}", "true"},
      {"presence_close_menu", "{}", "null"},
      {"presence_close_menu_if_unfocused", "{}", "null"},
      {"overlay_user_close", "{}", "null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + " " + c.args);
    // Taken anew for each row, because accepted rows before it, such as the geometry saves, may
    // have written files of their own.
    const std::vector<std::string> files_before = files();
    auto r = call(c.name, c.args);
    if (c.rejected) {
      // ASSERT rather than EXPECT, as the next line reads the error, which a successful result
      // does not hold. A failure here ends the whole test, so later rows are not tried.
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error(), c.answer);
      EXPECT_EQ(files(), files_before);  // a rejected call changes nothing
    } else {
      ASSERT_TRUE(r.ok()) << r.error();
      EXPECT_EQ(*r, c.answer);
    }
  }
  // The rows that tried to change these were all rejected, so the values must be those the program
  // started with.
  EXPECT_FALSE(toast::MOVING);
  EXPECT_TRUE(toast::ENABLED && overlay::ENABLED && presence::ENABLED);
}

// Follows one geometry through its three forms: the argument sent, the indented file text and the
// compact answer. Overlay sizes are clamped on the way in; the presence position is kept as sent.
TEST_F(CommandsTest, GeometriesAreStoredAndAnsweredInTheirFileAndAnswerForms) {
  start_on_laptop();
  EXPECT_EQ(*call("overlay_get_geometry"), "null");
  EXPECT_EQ(*call("presence_get_geometry"), "null");

  // Width 1000 is above the upper limit and becomes 420, height 50 is below the lower limit and
  // becomes 120, and the absent `expanded` is stored as false. File and answer both show the
  // clamped figures.
  ASSERT_TRUE(call("overlay_save_geometry", R"({"geometry":{"x":100,"y":50,"width":1000,"height":50}})").ok());
  EXPECT_EQ(stored("overlay-geometry.json"),
            "{\n  \"x\": 100.0,\n  \"y\": 50.0,\n  \"width\": 420.0,\n  \"height\": 120.0,\n  \"expanded\": false\n}");
  EXPECT_EQ(*call("overlay_get_geometry"), R"({"x":100.0,"y":50.0,"width":420.0,"height":120.0,"expanded":false})");

  // The huge value tells the two number formats apart: the file spells 1e21 out in plain decimals,
  // while the answer uses an exponent.
  ASSERT_TRUE(call("presence_save_geometry", R"({"geometry":[-40.5,1e21]})").ok());
  EXPECT_EQ(stored("presence-geometry.json"), "{\n  \"x\": -40.5,\n  \"y\": 1000000000000000000000.0\n}");
  EXPECT_EQ(*call("presence_get_geometry"), R"({"x":-40.5,"y":1e+21})");
  // The badge takes the saved position as it is, even one far outside the 1440 x 900 monitor.
  EXPECT_EQ(presence::badge_place().position, (platform::LogicalPosition{-40.5, 1e21}));

  ASSERT_TRUE(call("overlay_set_post_match", R"({"enabled":false})").ok());
  EXPECT_FALSE(overlay::POST_MATCH);
  EXPECT_EQ(stored("overlay-post-match"), "0");
}

// Files that cannot be read, folders where files belong, a data folder that cannot be made: every
// reader gives its default, every write leaves what is there alone, and no temporary file stays.
TEST_F(CommandsTest, SettingFilesThatAreNotFilesGiveDefaultsAndAreLeftAlone) {
  start_on_laptop();
  for (const char* name : {"toast-window-enabled", "overlay-enabled", "overlay-window-mode", "presence-enabled",
                           "toast-geometry.json", "overlay-geometry.json", "presence-geometry.json"}) {
    // The extra "inside" level makes each setting name a folder that is not empty, so neither a
    // plain remove nor a rename of a file onto it can succeed.
    fs::create_directories(data_dir() / name / "inside");
  }
  // Both switches are first set to the opposite of their defaults; otherwise the checks below
  // would pass even if the loaders did nothing.
  toast::ENABLED = false;
  overlay::COMPANION = true;
  toast::load_enabled(app());
  overlay::load_window_mode(app());
  EXPECT_TRUE(toast::ENABLED);
  EXPECT_FALSE(overlay::COMPANION);
  EXPECT_EQ(*call("overlay_get_geometry"), "null");
  EXPECT_EQ(*call("presence_get_geometry"), "null");

  // None of these writes can reach its file, yet each command still answers "null" as it does on
  // success: the page is not told of the failure.
  ASSERT_EQ(*call("toast_set_enabled", R"({"enabled":false})"), "null");
  ASSERT_EQ(*call("overlay_set_window_mode", R"({"companion":true})"), "null");
  ASSERT_EQ(*call("toast_save_geometry", R"({"geometry":[1,2]})"), "null");
  ASSERT_EQ(*call("overlay_save_geometry", R"({"geometry":[1,2,300,400]})"), "null");
  ASSERT_EQ(*call("presence_save_geometry", R"({"geometry":[1,2]})"), "null");
  EXPECT_FALSE(toast::ENABLED);  // the switches changed in memory all the same
  EXPECT_TRUE(overlay::COMPANION);
  for (const char* name : {"toast-window-enabled", "overlay-enabled", "overlay-window-mode", "presence-enabled",
                           "toast-geometry.json", "overlay-geometry.json", "presence-geometry.json"}) {
    // Looking for the inner folder, not just the outer name, also shows that the outer one was not
    // emptied or made anew.
    EXPECT_TRUE(fs::is_directory(data_dir() / name / "inside")) << name;
  }
  for (const auto& e : fs::directory_iterator(data_dir())) EXPECT_NE(e.path().extension(), ".tmp") << e.path();
  // The saved alert position is not in the way of an alert.
  toast::ENABLED = true;
  toast::show_toast(app(), "T", "B");
  settle();
  // This is the place toast_reset_position answers in the next test, not the 1, 2 sent above: that
  // save never reached its file.
  EXPECT_EQ(backend.window("toast").position, (platform::LogicalPosition{1080, 16}));
}

// Uses its own backend instead of the fixture, so the steps the fixture would do are written out
// here. The data folder is set before the loop starts, so the program meets the unusable path from
// its first moment.
TEST(CommandsWithoutDataFolder, ADataFolderThatCannotBeMadeChangesOnlyTheSwitches) {
  platform::headless::HeadlessBackend backend;
  // A file where a parent folder should be: nothing under it can be created.
  std::ofstream(backend.temp_root() / "blocker") << "x";
  backend.set_app_data_dir(backend.temp_root() / "blocker" / "data");
  backend.set_monitors({monitor(0, 0, 1440, 900)}, 0);
  // The switches are namespace variables that outlive any one backend, so values left by an
  // earlier test must be cleared before the program starts.
  shell_test::reset_process_switches();
  // Declared after `backend`, so that an early return from a failed ASSERT destroys the loop
  // first, while the backend its function refers to still exists. Being optional, it can also be
  // ended by hand below.
  std::optional<platform::headless::LoopThread> loop;
  loop.emplace(backend, [&] { (void)shell::run(backend); });
  ASSERT_TRUE(backend.wait_until_ready());
  for (const char* command :
       {R"(toast_set_enabled|{"enabled":false})", R"(overlay_set_enabled|{"enabled":false})",
        R"(presence_set_enabled|{"enabled":false})", R"(overlay_set_post_match|{"enabled":false})",
        R"(overlay_set_window_mode|{"companion":true})", R"(toast_save_geometry|{"geometry":[1,2]})",
        R"(presence_save_geometry|{"geometry":[1,2]})", R"(overlay_save_geometry|{"geometry":[1,2,300,400]})"}) {
    std::string text(command);
    // Each entry is a command and its JSON joined by the first bar. For toast_set_enabled the bar
    // is at index 17: characters 0 to 16 are the name and the arguments start at 18.
    auto bar = text.find('|');
    auto r = backend.invoke("main", text.substr(0, bar), text.substr(bar + 1));
    ASSERT_TRUE(r.ok()) << command;
  }
  // Joined with "or" inside EXPECT_FALSE, so the line passes only when all four switches are off.
  EXPECT_FALSE(toast::ENABLED || overlay::ENABLED || presence::ENABLED || overlay::POST_MATCH);
  EXPECT_TRUE(overlay::COMPANION);
  // The save above was accepted, but with nothing on disk there is no geometry to answer: unlike
  // the switches, it is not kept in memory.
  EXPECT_EQ(*backend.invoke("main", "overlay_get_geometry"), "null");
  EXPECT_EQ(*backend.invoke("main", "toast_reset_position"), R"({"x":1080.0,"y":16.0})");
  // The program must not have replaced the blocking file with a folder to make room for its data.
  EXPECT_TRUE(fs::is_regular_file(backend.temp_root() / "blocker"));
  // The loop is ended before the switches are reset, so the program is no longer running when they
  // change.
  loop.reset();
  shell_test::reset_process_switches();
}

}  // namespace
}  // namespace companion_test
