// The pages' key-value store on real files: names, the fourteen operations, sharing, saving, and what
// happens to files that do not parse or cannot be read.

#include "platform/plugins/key_value_store.h"

#include <sys/stat.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "plugins/temp_folder.h"

namespace {

using nlohmann::json;
using platform::plugins::KeyValueStores;
using platform::plugins::StoreOptions;
using plugins_test::read_file;
using plugins_test::write_file;
namespace fs = std::filesystem;

// Gives each test a temporary folder of its own, with the data folder two levels below it, so that
// a store file written one level too high is still inside the temporary folder and can be checked
// for. The fixture does not create the data folder; tests that need it before any store exists
// create it themselves.
class KeyValueStoreTest : public ::testing::Test {
 protected:
  fs::path folder() const { return temp_.path() / "data" / "com.marrowlight.desktop"; }
  // The second field lists file names that pages may not use as stores, here the program's own
  // window-state.json.
  StoreOptions options() const { return StoreOptions{folder(), {"window-state.json"}}; }

  // For operations that must succeed. It returns a value, so it cannot use ASSERT, which needs a
  // void function; after a failure it records the error and returns the string "failed", so the
  // caller goes on without reading the value of a failed result.
  static json call(KeyValueStores& stores, const std::string& op, const json& args) {
    platform::Result<json> r = stores.call(op, args);
    EXPECT_TRUE(r.ok()) << op << " " << args.dump() << ": " << (r.ok() ? "" : r.error());
    return r.ok() ? r.value() : json("failed");
  }
  // For operations that must fail. An unexpected success comes back as "answered" and the value,
  // which matches no expected error and shows in the test output what was answered.
  static std::string error_of(KeyValueStores& stores, const std::string& op, const json& args) {
    platform::Result<json> r = stores.call(op, args);
    return r.ok() ? "answered " + r.value().dump() : r.error();
  }

  plugins_test::TempFolder temp_;
};

TEST_F(KeyValueStoreTest, NamesArePlainJsonFileNamesOfTheDataFolder) {
  struct Case {
    std::string name;
    std::string error;  // empty: accepted
  };
  // 251 letters plus ".json" make 256 bytes, one over the limit. The row with a NUL passes the
  // length 10 explicitly, because a string built from the bare literal would end at the NUL and
  // test "auth" instead. Two dots inside a name are accepted, as in a..b.json.
  const Case cases[] = {
      {"auth.json", ""},
      {"my settings.json", ""},
      {"a..b.json", ""},
      {"", "store name is empty"},
      {"../auth.json", "store name must be a plain file name, without \"/\""},
      {"/etc/passwd.json", "store name must be a plain file name, without \"/\""},
      {"sub/auth.json", "store name must be a plain file name, without \"/\""},
      {"..", "store name must be a plain file name, not \"..\""},
      {".", "store name must be a plain file name, not \".\""},
      {".hidden.json", "store name must be a plain file name, not \".hidden.json\""},
      {std::string("auth\0.json", 10), "store name holds a NUL character"},
      {"auth", "store name must end in \".json\": auth"},
      {".json", "store name must be a plain file name, not \".json\""},
      {"tracker-matches.jsonl", "store name must end in \".json\": tracker-matches.jsonl"},
      {"window-state.json", "store name window-state.json belongs to the program"},
      {std::string(251, 'a') + ".json", "store name is longer than 255 bytes"},
  };
  KeyValueStores stores(options());
  for (const Case& c : cases) {
    platform::Result<json> r = stores.call("load", {{"name", c.name}});
    if (c.error.empty()) {
      EXPECT_TRUE(r.ok()) << c.name << ": " << (r.ok() ? "" : r.error());
    } else {
      ASSERT_FALSE(r.ok()) << c.name;
      EXPECT_EQ(r.error(), c.error);
    }
  }
  // Nothing was written outside the data folder, nor in it for the refused names.
  EXPECT_FALSE(fs::exists(temp_.path() / "data" / "auth.json"));
  EXPECT_FALSE(fs::exists(folder() / "window-state.json"));
}

TEST_F(KeyValueStoreTest, AStoreBoundToAWindowIsThatWindowsAlone) {
  StoreOptions bound = options();
  // Pairs a store's name with the label of the one window that may use it; stores not listed here
  // stay open to other windows.
  bound.window_bound = {{"auth.json", "main"}};
  KeyValueStores stores(bound);
  ASSERT_TRUE(stores.call_from("main", "load", {{"name", "auth.json"}}).ok());
  ASSERT_TRUE(stores.call_from("main", "set", {{"name", "auth.json"}, {"key", "session"}, {"value", "secret"}}).ok());
  struct Case {
    std::string window;
    std::string op;
    json args;
  };
  // The store is loaded and the key exists, so the calling window is the only reason left to
  // refuse these calls. Reading, writing and loading are all covered. The empty label and "MAIN"
  // show that the label must match exactly, including its case.
  const Case refused[] = {
      {"overlay", "load", {{"name", "auth.json"}}},
      {"toast", "get", {{"name", "auth.json"}, {"key", "session"}}},
      {"presence", "entries", {{"name", "auth.json"}}},
      {"presence-menu", "set", {{"name", "auth.json"}, {"key", "session"}, {"value", "forged"}}},
      {"", "delete", {{"name", "auth.json"}, {"key", "session"}}},
      {"MAIN", "values", {{"name", "auth.json"}}},
  };
  for (const Case& c : refused) {
    platform::Result<json> r = stores.call_from(c.window, c.op, c.args);
    ASSERT_FALSE(r.ok()) << c.window << " " << c.op;
    EXPECT_EQ(r.error(), "store auth.json belongs to the window \"main\"");
  }
  // Still "secret": the refused set did not store "forged", and the refused delete did not remove
  // the key.
  EXPECT_EQ(stores.call_from("main", "get", {{"name", "auth.json"}, {"key", "session"}}).value(),
            json({{"exists", true}, {"value", "secret"}}));
  EXPECT_TRUE(stores.call_from("overlay", "load", {{"name", "overlay.json"}}).ok()) << "other stores stay every window's";
}

TEST_F(KeyValueStoreTest, TheFourteenOperationsOnOneStore) {
  KeyValueStores stores(options());
  // get_store only reports whether the store is loaded. It does not load it, so the get that
  // follows still fails.
  EXPECT_EQ(call(stores, "get_store", {{"name", "auth.json"}}), false);
  EXPECT_EQ(error_of(stores, "get", {{"name", "auth.json"}, {"key", "a"}}), "store auth.json is not loaded");
  // With autoSave off no timer writes the file, which the check below that nothing is on disk
  // relies on.
  call(stores, "load", {{"name", "auth.json"}, {"autoSave", false}});
  EXPECT_EQ(call(stores, "get_store", {{"name", "auth.json"}}), true);

  EXPECT_EQ(call(stores, "get", {{"name", "auth.json"}, {"key", "a"}}), json::parse(R"({"exists":false,"value":null})"));
  call(stores, "set", {{"name", "auth.json"}, {"key", "session"}, {"value", {{"token", "t"}, {"n", 1}}}});
  // A stored null is not the same as a missing key: both answer with a null value, and only
  // "exists" tells them apart.
  call(stores, "set", {{"name", "auth.json"}, {"key", "empty"}, {"value", nullptr}});
  call(stores, "set", {{"name", "auth.json"}, {"key", "list"}, {"value", {1, "two"}}});
  EXPECT_EQ(call(stores, "get", {{"name", "auth.json"}, {"key", "empty"}}), json::parse(R"({"exists":true,"value":null})"));
  EXPECT_EQ(call(stores, "get", {{"name", "auth.json"}, {"key", "session"}})["value"], json::parse(R"({"token":"t","n":1})"));
  EXPECT_EQ(call(stores, "has", {{"name", "auth.json"}, {"key", "list"}}), true);
  EXPECT_EQ(call(stores, "has", {{"name", "auth.json"}, {"key", "nope"}}), false);
  // The keys come back in the order they were set, not in alphabetical order, and values and
  // entries follow the same order.
  EXPECT_EQ(call(stores, "keys", {{"name", "auth.json"}}), json::parse(R"(["session","empty","list"])"));
  EXPECT_EQ(call(stores, "values", {{"name", "auth.json"}}), json::parse(R"([{"token":"t","n":1},null,[1,"two"]])"));
  EXPECT_EQ(call(stores, "entries", {{"name", "auth.json"}})[2], json::parse(R"(["list",[1,"two"]])"));
  EXPECT_EQ(call(stores, "length", {{"name", "auth.json"}}), 3);
  // The answer says whether there was a key to remove, so the same call gives true and then false.
  EXPECT_EQ(call(stores, "delete", {{"name", "auth.json"}, {"key", "empty"}}), true);
  EXPECT_EQ(call(stores, "delete", {{"name", "auth.json"}, {"key", "empty"}}), false);

  // Nothing is on disk until a save; then the file holds exactly the store.
  EXPECT_FALSE(fs::exists(folder() / "auth.json"));
  call(stores, "save", {{"name", "auth.json"}});
  // Comparing parsed objects ignores the order of keys, so this checks the content of the file and
  // not its layout.
  EXPECT_EQ(json::parse(read_file(folder() / "auth.json")), json::parse(R"({"session":{"token":"t","n":1},"list":[1,"two"]})"));

  // A reload drops unsaved changes and takes the file as it is now.
  call(stores, "set", {{"name", "auth.json"}, {"key", "unsaved"}, {"value", true}});
  write_file(folder() / "auth.json", R"({"fromDisk":1})");
  call(stores, "reload", {{"name", "auth.json"}});
  // session and list are gone as well: a reload replaces the whole content and does not merge the
  // file into memory.
  EXPECT_EQ(call(stores, "entries", {{"name", "auth.json"}}), json::parse(R"([["fromDisk",1]])"));

  call(stores, "clear", {{"name", "auth.json"}});
  EXPECT_EQ(call(stores, "length", {{"name", "auth.json"}}), 0);
  call(stores, "set", {{"name", "auth.json"}, {"key", "k"}, {"value", 1}});
  call(stores, "reset", {{"name", "auth.json"}});
  EXPECT_EQ(call(stores, "keys", {{"name", "auth.json"}}), json::array());
}

TEST_F(KeyValueStoreTest, WrongArgumentTypesChangeNothing) {
  KeyValueStores stores(options());
  call(stores, "load", {{"name", "auth.json"}, {"autoSave", false}});
  call(stores, "set", {{"name", "auth.json"}, {"key", "k"}, {"value", "v"}});
  struct Case {
    std::string op;
    json args;
  };
  // A set without "value" is refused, although an explicit null is a valid value. autoSave takes a
  // boolean or a whole number that is not negative, so "soon", -5 and 1.5 all fail. The second
  // clear passes an array where an object of arguments belongs.
  const Case cases[] = {
      {"set", {{"name", "auth.json"}, {"key", 5}, {"value", 1}}},
      {"set", {{"name", "auth.json"}, {"key", "k"}}},
      {"set", {{"name", 1}, {"key", "k"}, {"value", 1}}},
      {"delete", {{"name", "auth.json"}, {"key", nullptr}}},
      {"delete", {{"name", "auth.json"}}},
      {"clear", {{"name", json::array({"auth.json"})}}},
      {"clear", json::array()},
      {"load", {{"name", "other.json"}, {"autoSave", "soon"}}},
      {"load", {{"name", "other.json"}, {"autoSave", -5}}},
      {"load", {{"name", "other.json"}, {"autoSave", 1.5}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(error_of(stores, c.op, c.args), "invalid arguments for store." + c.op) << c.args.dump();
  }
  // A delay past any sensible one still loads (held to the longest), and nothing overflows.
  EXPECT_EQ(call(stores, "load", {{"name", "late.json"}, {"autoSave", 18446744073709551615ull}}), nullptr);
  // Loading alone leaves nothing to save; this change gives the very long delay something to act
  // on.
  call(stores, "set", {{"name", "late.json"}, {"key", "k"}, {"value", 1}});
  // The refused set, delete and clear calls left k as it was, and the refused loads below did not
  // leave a store named other.json behind.
  EXPECT_EQ(call(stores, "entries", {{"name", "auth.json"}}), json::parse(R"([["k","v"]])"));
  EXPECT_EQ(call(stores, "get_store", {{"name", "other.json"}}), false);
}

TEST_F(KeyValueStoreTest, OneStorePerNameSharedByEveryCaller) {
  KeyValueStores stores(options());
  call(stores, "load", {{"name", "auth.json"}, {"autoSave", false}});
  call(stores, "set", {{"name", "auth.json"}, {"key", "k"}, {"value", 1}});
  // A second window loading the same name gets the same store, unsaved changes included.
  write_file(folder() / "auth.json", R"({"other":2})");
  // The file now differs from memory, so a load that read it again would answer with "other" and
  // lose the unsaved k.
  call(stores, "load", {{"name", "auth.json"}});
  EXPECT_EQ(call(stores, "entries", {{"name", "auth.json"}}), json::parse(R"([["k",1]])"));
}

TEST_F(KeyValueStoreTest, FilesAreKeptPrivateAndPendingChangesAreWrittenAtExit) {
  {
    // Goes out of scope with an unsaved change and autoSave off, so the file checked below can
    // only come from the write at destruction.
    KeyValueStores stores(options());
    call(stores, "load", {{"name", "auth.json"}, {"autoSave", false}});
    call(stores, "set", {{"name", "auth.json"}, {"key", "session"}, {"value", "secret"}});
  }
  ASSERT_TRUE(fs::exists(folder() / "auth.json"));
  struct stat file {};
  struct stat dir {};
  ASSERT_EQ(::stat((folder() / "auth.json").c_str(), &file), 0);
  ASSERT_EQ(::stat(folder().c_str(), &dir), 0);
  // st_mode also holds the file type, which the mask removes. 0600 and 0700 give access to the
  // owner and none to the group or others.
  EXPECT_EQ(file.st_mode & 0777, 0600u);
  EXPECT_EQ(dir.st_mode & 0777, 0700u);
  EXPECT_FALSE(fs::exists(folder() / "auth.json.tmp"));

  // A new object has none of the first one's memory, so the value it finds must have come from the
  // file.
  KeyValueStores again(options());
  call(again, "load", {{"name", "auth.json"}});
  EXPECT_EQ(call(again, "get", {{"name", "auth.json"}, {"key", "session"}})["value"], "secret");
}

TEST_F(KeyValueStoreTest, AutoSaveWritesAfterTheChangesWithoutAnExplicitSave) {
  KeyValueStores stores(options());
  call(stores, "load", {{"name", "prefs.json"}, {"autoSave", 20}});
  // Five changes in quick succession. An earlier value may reach the disk first, so the loop below
  // waits for the last one, 4, and not just for the file to appear.
  for (int i = 0; i < 5; ++i) call(stores, "set", {{"name", "prefs.json"}, {"key", "n"}, {"value", i}});
  // Waits for the timer thread's write; the deadline only bounds a broken build.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  json on_disk;
  while (std::chrono::steady_clock::now() < give_up) {
    if (fs::exists(folder() / "prefs.json")) {
      // The last argument turns parse exceptions off: text that does not parse gives a discarded
      // value, which does not equal the expected object, and the loop simply tries again.
      on_disk = json::parse(read_file(folder() / "prefs.json"), nullptr, false);
      if (on_disk == json{{"n", 4}}) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // If the deadline passes, on_disk still holds what was read last, or null if the file never
  // appeared, and the failure prints it.
  EXPECT_EQ(on_disk, json({{"n", 4}}));
}

TEST_F(KeyValueStoreTest, AFileThatDoesNotParseIsKeptAsideAndTheStoreStartsEmpty) {
  fs::create_directories(folder());
  // The first text is cut short. The other two are valid JSON but not objects, and a store needs
  // an object at the top level.
  for (const char* raw : {"{\"session\": tru", "[1,2]", "\"text\""}) {
    const std::string text = raw;
    write_file(folder() / "auth.json", text);
    // Clears the copy left by the round before; otherwise this round's file would be kept under
    // the next free name, as the end of the test shows.
    fs::remove(folder() / "auth.json.corrupt");
    KeyValueStores stores(options());
    call(stores, "load", {{"name", "auth.json"}, {"autoSave", false}});
    EXPECT_EQ(call(stores, "length", {{"name", "auth.json"}}), 0) << text;
    EXPECT_EQ(read_file(folder() / "auth.json.corrupt"), text);
    // The bad file is moved and not copied, so its old name is free again once the store has
    // loaded.
    EXPECT_FALSE(fs::exists(folder() / "auth.json"));
  }
  // A second bad file does not replace the first one kept aside.
  write_file(folder() / "auth.json", "second bad");
  KeyValueStores stores(options());
  call(stores, "load", {{"name", "auth.json"}});
  // The loop's last round left its copy, "text" in quotes, under the first name. It must survive,
  // so the new bad file gets the suffix .1.
  EXPECT_EQ(read_file(folder() / "auth.json.corrupt"), "\"text\"");
  EXPECT_EQ(read_file(folder() / "auth.json.corrupt.1"), "second bad");
}

TEST_F(KeyValueStoreTest, AFileThatCannotBeReadIsNeverWrittenOver) {
  fs::create_directories(folder() / "auth.json");  // a folder where the file should be: open works, read fails
  // The file inside lets the test see, once the stores are destroyed, that the folder was left
  // alone.
  write_file(folder() / "auth.json" / "keep", "x");
  {
    KeyValueStores stores(options());
    platform::Result<json> loaded = stores.call("load", {{"name", "auth.json"}});
    ASSERT_FALSE(loaded.ok());
    // rfind with position 0 matches only at the start, so this tests for a prefix and leaves the
    // reason that follows it open.
    EXPECT_EQ(loaded.error().rfind("cannot read store auth.json: ", 0), 0u) << loaded.error();
    // A load that fails leaves no store behind, so there is nothing to write when this scope ends.
    EXPECT_EQ(call(stores, "get_store", {{"name", "auth.json"}}), false);
  }
  EXPECT_EQ(read_file(folder() / "auth.json" / "keep"), "x");

  // Loaded while readable, then unreadable at a reload: the memory stays, and nothing is written over.
  fs::remove_all(folder() / "auth.json");
  write_file(folder() / "prefs.json", R"({"a":1})");
  KeyValueStores stores(options());
  call(stores, "load", {{"name", "prefs.json"}, {"autoSave", false}});
  fs::remove(folder() / "prefs.json");
  fs::create_directories(folder() / "prefs.json");
  // Putting a folder in place of the file makes the reload fail. From here on the store still
  // works in memory but must refuse to save.
  EXPECT_EQ(error_of(stores, "reload", {{"name", "prefs.json"}}).rfind("cannot read store prefs.json: ", 0), 0u);
  call(stores, "set", {{"name", "prefs.json"}, {"key", "b"}, {"value", 2}});
  EXPECT_EQ(error_of(stores, "save", {{"name", "prefs.json"}}),
            "store prefs.json could not be read from disk, so it is not written over");
  // a is from the first load and b was set after the failed reload, so neither the reload nor the
  // refused save lost anything.
  EXPECT_EQ(call(stores, "keys", {{"name", "prefs.json"}}), json::parse(R"(["a","b"])"));
  // Asks for all pending writes at once, with b still unsaved. This path has to respect the failed
  // read too, so the folder must still be there afterwards.
  stores.flush_all();
  EXPECT_TRUE(fs::is_directory(folder() / "prefs.json"));
}

}  // namespace
