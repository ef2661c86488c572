/*
 * Follows a command from a window's call to its answer: reading JSON arguments, finding the entry
 * by exact name, and running the handler. The fixture tests start the app first, then pass a name
 * and JSON text to backend.invoke, which gives back either JSON text or an error string. The
 * installation id tests share one file in the app data directory, so each call sees what earlier
 * calls or the test itself stored there.
 */
#include <gmock/gmock.h>

#include <fstream>
#include <set>

#include "platform/command_args.h"
#include "shell/command_table.h"
#include "shell_fixture.h"
#include "tracker/tracker_command_entries.h"

namespace shell_test {
namespace {

using ::testing::ElementsAre;

// Each reader returns a value or an error text that names the key, the command and what was found.
// An integer is accepted as a number, so 3 reads as 3.0, but nothing is converted between strings,
// booleans and numbers.
TEST(CommandArgs, ReadsEachTypeAndNamesTheKeyAndReasonWhenItCannot) {
  const auto args = nlohmann::json::parse(R"({
    "s": "x", "b": true, "i": 3, "f": 1.5, "n": null, "list": ["a", "b"], "mixed": ["a", 1],
    "bs": "true", "obj": {}
  })");
  const std::string cmd = "demo";
  platform::CommandArgs a(cmd, args);
  EXPECT_EQ(*a.text("s"), "x");
  EXPECT_TRUE(*a.boolean("b"));
  EXPECT_EQ(*a.number("i"), 3.0);
  EXPECT_EQ(*a.number("f"), 1.5);
  EXPECT_EQ(*a.optional_number("f"), std::optional<double>(1.5));
  // Null and an absent key both mean "no value" for an optional number; a value of another type is
  // still an error, as the "b" rejection below shows.
  EXPECT_EQ(*a.optional_number("n"), std::nullopt);
  EXPECT_EQ(*a.optional_number("absent"), std::nullopt);
  EXPECT_THAT(*a.text_list("list"), ElementsAre("a", "b"));

  struct Rejection {
    std::string got;
    std::string want;
  };
  // A missing key and a wrong type give different texts. The found value is quoted by its type:
  // strings in double quotes, numbers and booleans in backticks, null and map bare. For a mixed
  // list the error names the list's key and the offending element, not its position.
  const std::vector<Rejection> rejections = {
      {a.text("absent").error(), "invalid args `absent` for command `demo`: command demo missing required key absent"},
      {a.boolean("n").error(), "invalid args `n` for command `demo`: invalid type: null, expected a boolean"},
      {a.boolean("bs").error(), "invalid args `bs` for command `demo`: invalid type: string \"true\", expected a boolean"},
      {a.boolean("i").error(), "invalid args `i` for command `demo`: invalid type: integer `3`, expected a boolean"},
      {a.text("f").error(), "invalid args `f` for command `demo`: invalid type: floating point `1.5`, expected a string"},
      {a.number("s").error(), "invalid args `s` for command `demo`: invalid type: string \"x\", expected f64"},
      {a.number("n").error(), "invalid args `n` for command `demo`: invalid type: null, expected f64"},
      {a.optional_number("b").error(), "invalid args `b` for command `demo`: invalid type: boolean `true`, expected f64"},
      {a.text_list("s").error(), "invalid args `s` for command `demo`: invalid type: string \"x\", expected a sequence"},
      {a.text_list("mixed").error(), "invalid args `mixed` for command `demo`: invalid type: integer `1`, expected a string"},
      {a.text("obj").error(), "invalid args `obj` for command `demo`: invalid type: map, expected a string"},
      {a.invalid("decks", "bad deck").message, "invalid args `decks` for command `demo`: bad deck"},
  };
  for (const auto& r : rejections) EXPECT_EQ(r.got, r.want);

  // Arguments that are not an object at all: every key is missing.
  const auto not_object = nlohmann::json::parse("[1]");
  // An array is not refused as such: a required key is reported missing and an optional one has no
  // value.
  platform::CommandArgs b(cmd, not_object);
  EXPECT_EQ(b.boolean("on").error(), "invalid args `on` for command `demo`: command demo missing required key on");
  EXPECT_EQ(*b.optional_number("marginX"), std::nullopt);
}

TEST(CommandTable, HoldsTheShellEntriesAndEveryTrackerEntryOnceEach) {
  std::set<std::string> names;
  for (const auto& entry : shell::command_table()) {
    // insert reports false in second when the name is already in the set, which is how a duplicate
    // entry shows up.
    EXPECT_TRUE(names.insert(entry.name).second) << "twice: " << entry.name;
  }
  for (const char* name : {"presence_open_main", "main_window_hide_to_tray", "main_window_set_fullscreen",
                           "install_id_get", "install_id_ensure", "install_id_clear", "arena_is_running"}) {
    EXPECT_TRUE(names.count(name)) << name;
  }
  for (const auto& entry : tracker::command_entries()) EXPECT_TRUE(names.count(entry.name)) << entry.name;
}

TEST_F(ShellTest, RejectedCallsChangeNothingAndUnknownNamesAreNotFound) {
  ASSERT_TRUE(start());
  // The flag starts as true and the window log is emptied, so a rejected call that still acted
  // would leave a trace. Several cases send false, which would flip the flag if it were applied.
  shell::WANT_FULLSCREEN = true;
  backend.clear_window_log("main");
  struct Case {
    std::string name;
    std::string args;
    std::string error;
  };
  // Command names and argument keys are matched exactly: "On" leaves "on" missing, and a trailing
  // blank makes a name unknown. That blank is kept in the message, hence the two blanks before
  // "not found".
  const std::vector<Case> cases = {
      {"main_window_set_fullscreen", "{}",
       "invalid args `on` for command `main_window_set_fullscreen`: command main_window_set_fullscreen "
       "missing required key on"},
      {"main_window_set_fullscreen", R"({"on":"false"})",
       "invalid args `on` for command `main_window_set_fullscreen`: invalid type: string \"false\", expected a "
       "boolean"},
      {"main_window_set_fullscreen", R"({"on":0})",
       "invalid args `on` for command `main_window_set_fullscreen`: invalid type: integer `0`, expected a "
       "boolean"},
      {"main_window_set_fullscreen", R"({"On":false})",
       "invalid args `on` for command `main_window_set_fullscreen`: command main_window_set_fullscreen "
       "missing required key on"},
      {"MAIN_WINDOW_SET_FULLSCREEN", R"({"on":false})", "Command MAIN_WINDOW_SET_FULLSCREEN not found"},
      {"Main_window_hide_to_tray", "{}", "Command Main_window_hide_to_tray not found"},
      {"main_window_hide_to_tray ", "{}", "Command main_window_hide_to_tray  not found"},
      {"arena_is_running_", "{}", "Command arena_is_running_ not found"},
      {"Toast_show", R"({"title":"a","body":"b"})", "Command Toast_show not found"},
      {"overlay_layer_geometry_", "{}", "Command overlay_layer_geometry_ not found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + " " + c.args);
    auto r = backend.invoke("main", c.name, c.args);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), c.error);
  }
  EXPECT_TRUE(shell::WANT_FULLSCREEN);
  EXPECT_TRUE(backend.window_log("main").empty());
  EXPECT_TRUE(backend.window("main").visible);
}

TEST_F(ShellTest, CommandsWithoutArgumentsIgnoreWhatTheyAreSent) {
  ASSERT_TRUE(start());
  // Even null and an array are accepted, because a command that takes no arguments does not look
  // at them.
  for (const char* args : {"{}", R"({"on":"x","extra":[1,2]})", "null", "[]"}) {
    SCOPED_TRACE(args);
    auto r = backend.invoke("main", "arena_is_running", args);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(*r, "false");
  }
}

// --- Installation id -----------------------------------------------------------------------------------

class InstallIdTest : public ShellTest {
 protected:
  // The base set-up has to run before start(). A fatal failure here makes gtest skip the test
  // body.
  void SetUp() override {
    ShellTest::SetUp();
    ASSERT_TRUE(start());
  }
  // Needs a data directory to be set, since the optional is dereferenced; the test that unsets it
  // works with paths under temp_root() instead.
  std::filesystem::path file() { return *app().app_data_dir() / "install-id"; }
  void write(const std::string& text) {
    // An output stream does not create missing folders, so the parent is made first.
    std::filesystem::create_directories(file().parent_path());
    std::ofstream(file(), std::ios::binary) << text;
  }
  // A missing file reads as an empty string.
  std::string read() {
    std::ifstream in(file(), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // Returns the JSON text of the answer, or an empty string after recording a failure. EXPECT is
  // used because gtest's ASSERT macros cannot be used in a function that returns a value.
  std::string call(const std::string& name) {
    auto r = backend.invoke("main", name);
    EXPECT_TRUE(r.ok()) << r.error();
    return r.ok() ? *r : "";
  }
};

TEST_F(InstallIdTest, CreatesOnceKeepsItAndForgetsItOnClear) {
  // Reading does not create an id; only ensure does.
  EXPECT_EQ(call("install_id_get"), "null");
  const std::string created = call("install_id_ensure");
  // 36 characters of id plus the two JSON quotes make 38; parsing removes the quotes before the
  // comparison with the file.
  ASSERT_EQ(created.size(), 38u);  // a JSON string
  const std::string id = nlohmann::json::parse(created).get<std::string>();
  EXPECT_EQ(read(), id);  // no line end
  EXPECT_EQ(call("install_id_ensure"), created);
  EXPECT_EQ(call("install_id_get"), created);
  EXPECT_EQ(call("install_id_clear"), "null");
  EXPECT_FALSE(std::filesystem::exists(file()));
  EXPECT_EQ(call("install_id_clear"), "null");  // nothing to clear
  // After a clear, a new id is generated and the old one does not come back.
  EXPECT_NE(call("install_id_ensure"), created);
}

TEST_F(InstallIdTest, StoredTextIsTrimmedAndCheckedForLengthAndAlphabetOnly) {
  const std::string valid = "0f8b3c4e-1a2b-4c3d-8e9f-0123456789ab";
  struct Case {
    std::string stored;
    std::optional<std::string> id;  // what install_id_get answers
  };
  // After trimming, the text must be exactly 36 characters of hex digits in either case or dashes.
  // So 36 dashes pass, while a "g", an inner blank, or 35 or 37 characters do not.
  const std::vector<Case> cases = {
      {valid, valid},
      {valid + "\n", valid},
      {"  " + valid + " \t", valid},
      {"\u00a0" + valid + "\u3000", valid},  // Unicode white space too
      {"0F8B3C4E-1A2B-4C3D-8E9F-0123456789AB", "0F8B3C4E-1A2B-4C3D-8E9F-0123456789AB"},
      {std::string(36, '-'), std::string(36, '-')},
      {"0f8b3c4e1a2b-4c3d-8e9f-0123456789ab-", "0f8b3c4e1a2b-4c3d-8e9f-0123456789ab-"},  // dashes unchecked
      {"0f8b3c4e-1a2b-4c3d-8e9f-0123456789ag", std::nullopt},
      {valid.substr(1), std::nullopt},
      {valid + "0", std::nullopt},
      {"0f8b3c4e-1a2b-4c3d-8e9f 0123456789ab", std::nullopt},
      {"", std::nullopt},
      {std::string("\xff") + valid.substr(1), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    // Each case overwrites the file, so the id that ensure stored in the round before does not
    // carry over.
    write(c.stored);
    auto got = backend.invoke("main", "install_id_get");
    ASSERT_TRUE(got.ok());
    // Unusable stored text is answered like a missing file, with null and no error.
    EXPECT_EQ(*got, c.id ? nlohmann::json(*c.id).dump() : "null");
    auto ensured = backend.invoke("main", "install_id_ensure");
    ASSERT_TRUE(ensured.ok());
    if (c.id) {
      EXPECT_EQ(*ensured, nlohmann::json(*c.id).dump());
      // A valid id keeps its file byte for byte, surrounding white space included, although the
      // answer is trimmed.
      EXPECT_EQ(read(), c.stored);  // not rewritten
    } else {
      const std::string fresh = nlohmann::json::parse(*ensured).get<std::string>();
      EXPECT_TRUE(install_id::is_valid(fresh));
      EXPECT_EQ(read(), fresh);  // replaced
    }
  }
}

TEST_F(InstallIdTest, NoDataDirectoryAndABrokenRandomSource) {
  // Without a directory, get and clear have nothing to act on and answer null, but ensure must
  // store its id and so fails.
  backend.set_app_data_dir(std::nullopt);
  EXPECT_EQ(call("install_id_get"), "null");
  EXPECT_EQ(call("install_id_clear"), "null");
  auto r = backend.invoke("main", "install_id_ensure");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "no app data dir");

  // A data directory that cannot be created answers the file system's text.
  std::ofstream(backend.temp_root() / "plain-file") << "x";
  // The parent is a regular file, so no directory can be created below it.
  backend.set_app_data_dir(backend.temp_root() / "plain-file" / "data");
  r = backend.invoke("main", "install_id_ensure");
  ASSERT_FALSE(r.ok());
  // Only the start of the suffix is compared, which leaves the error number open.
  EXPECT_THAT(r.error(), ::testing::HasSubstr("(os error "));

  // A usable directory is set again, so the next failure can come only from the random source.
  backend.set_app_data_dir(backend.temp_root() / "data");
  install_id::set_random_source([](uint8_t*, size_t) { return false; });
  r = backend.invoke("main", "install_id_ensure");
  EXPECT_FALSE(r.ok());
  // A broken invariant on the event loop ends the program.
  EXPECT_EQ(finish(), "OS RNG unavailable");
}

TEST(InstallIdFormat, SetsTheVersionAndVariantBits) {
  struct Case {
    uint8_t fill;
    std::string id;
  };
  // The high half of byte 6 becomes 4 and the top two bits of byte 8 become 10. With 0x5a, byte 6
  // turns into 0x4a and byte 8 into 0x9a; the other bytes are printed unchanged.
  const std::vector<Case> cases = {
      {0x00, "00000000-0000-4000-8000-000000000000"},
      {0xff, "ffffffff-ffff-4fff-bfff-ffffffffffff"},
      {0x5a, "5a5a5a5a-5a5a-4a5a-9a5a-5a5a5a5a5a5a"},
  };
  for (const auto& c : cases) {
    std::array<uint8_t, 16> bytes;
    bytes.fill(c.fill);
    EXPECT_EQ(install_id::format_v4(bytes), c.id);
  }
  // Ids from the real source follow the same layout.
  platform::headless::HeadlessBackend backend;
  for (int i = 0; i < 20; ++i) {
    std::error_code ec;
    // Without the removal, ensure would answer the stored id in each later round and only one id
    // would be checked.
    std::filesystem::remove(*backend.app().app_data_dir() / "install-id", ec);
    auto id = install_id::ensure(backend.app());
    ASSERT_TRUE(id.ok());
    // Index 14 opens the third group (8 + 1 + 4 + 1) and index 19 the fourth. Top bits 10 leave
    // only 8, 9, a or b there.
    EXPECT_EQ((*id)[14], '4');
    EXPECT_NE(std::string("89ab").find((*id)[19]), std::string::npos);
  }
}

}  // namespace
}  // namespace shell_test

namespace shell_test {
namespace {

// Shows that tracker commands go through the same invoke path and report bad arguments in the same
// wording as the shell's own. An empty list is valid and deletes nothing, giving the count 0 as
// JSON text.
TEST_F(ShellTest, TrackerEntriesAreRoutedWithTheirArguments) {
  ASSERT_TRUE(start());
  auto removed = backend.invoke("main", "tracker_delete_matches", R"({"matchIds":[]})");
  ASSERT_TRUE(removed.ok()) << removed.error();
  EXPECT_EQ(*removed, "0");
  auto rejected = backend.invoke("main", "tracker_delete_matches", R"({"matchIds":"m1"})");
  ASSERT_FALSE(rejected.ok());
  EXPECT_EQ(rejected.error(),
            "invalid args `matchIds` for command `tracker_delete_matches`: invalid type: string \"m1\", "
            "expected a sequence");
  auto status = backend.invoke("main", "tracker_status");
  ASSERT_TRUE(status.ok());
  // Only the shape of the status is checked, so its fields can change without breaking this test.
  EXPECT_TRUE(nlohmann::json::parse(*status).is_object());
}

}  // namespace
}  // namespace shell_test
