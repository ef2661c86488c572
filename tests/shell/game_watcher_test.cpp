/*
 * Tests how the running game is recognised in a process list and how its start and stop are
 * announced. The first two tests scan snapshots directly, one over a written list and one over a
 * folder laid out like /proc. The watcher tests run the whole program with a fake list and a clock
 * moved by hand: the watcher scans once at the start, then sleeps until the clock has passed one
 * interval. An event is expected only when a scan's answer differs from the one before, starting
 * from false.
 */
#include <gmock/gmock.h>

#include <fstream>

#include "shell/game_watcher.h"
#include "shell_fixture.h"

namespace shell_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(ArenaScan, TheGameIsFoundByNameOrExecutableFileName) {
  struct Case {
    platform::ProcessInfo process;
    bool game;
  };
  using P = std::filesystem::path;
  // The name is compared whole and without regard to case, with an optional .exe ending;
  // "MTGA.app.bak" shows that a longer ending is not cut off. When the name does not match, the
  // last part of the executable's path may, so a game under wine is found, but a path ending in a
  // slash has no last part.
  const std::vector<Case> cases = {
      {{"MTGA", std::nullopt}, true},
      {{"mtga", std::nullopt}, true},
      {{"MTGA.exe", std::nullopt}, true},
      {{"mtga.EXE", std::nullopt}, true},
      {{"MTGA.app.bak", std::nullopt}, false},
      {{"MTGA Launcher", std::nullopt}, false},
      {{"MTG", std::nullopt}, false},
      {{"XMTGA", std::nullopt}, false},
      {{".MTGA", std::nullopt}, false},
      {{"", std::nullopt}, false},
      {{"wine64-preloader", P("/games/MTGA/MTGA.exe")}, true},
      {{"wine64-preloader", P("/Applications/MTGA.app/Contents/MacOS/MTGA")}, true},
      {{"wine64-preloader", P("/games/MTGA/")}, false},  // no file name
      {{"bash", P("/usr/bin/bash")}, false},
      {{std::string("MTGA\xff"), std::nullopt}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.process.name + " " + (c.process.exe ? c.process.exe->string() : "-"));
    auto source = std::make_shared<FakeProcesses>();
    source->set({{"init", P("/sbin/init")}, c.process});
    platform::ProcessSnapshot snapshot(source);
    EXPECT_EQ(arena::scan(snapshot), c.game);
  }
}

TEST(ProcessList, ReadsNamesAndExecutablesFromAProcFolder) {
  platform::headless::HeadlessBackend scratch;  // for its temporary folder
  const auto root = scratch.temp_root() / "proc";
  auto add = [&](const std::string& pid, const std::string& comm, const char* exe) {
    std::filesystem::create_directories(root / pid);
    // The temporary stream closes at the end of the statement, so the text is written out before a
    // scan reads it.
    std::ofstream(root / pid / "comm") << comm;
    if (exe) std::filesystem::create_symlink(exe, root / pid / "exe");
  };
  add("1", "systemd\n", "/usr/lib/systemd/systemd");
  add("4242", "MTGA.exe\n", nullptr);
  add("self", "not-a-pid\n", nullptr);
  std::filesystem::create_directories(root / "77");  // ended meanwhile: no comm

  platform::ProcessSnapshot snapshot(platform::proc_process_source(root));
  EXPECT_TRUE(arena::scan(snapshot));
  std::vector<std::string> seen;
  for (const auto& p : snapshot.processes()) {
    seen.push_back(p.name + "|" + (p.exe ? p.exe->string() : "-"));
  }
  // Folder entries come in no fixed order, so the names are sorted before they are compared.
  std::sort(seen.begin(), seen.end());
  EXPECT_THAT(seen, ElementsAre("MTGA.exe|-", "systemd|/usr/lib/systemd/systemd"));

  // A process that runs another program has another name: its new executable is read.
  std::filesystem::remove(root / "1" / "exe");
  std::ofstream(root / "1" / "comm") << "MTGA\n";
  std::filesystem::create_symlink("/games/MTGA/MTGA", root / "1" / "exe");
  // With 4242 gone, only process 1 can make the next scan answer true, so its changed name must
  // have been read again.
  std::filesystem::remove_all(root / "4242");
  EXPECT_TRUE(arena::scan(snapshot));
  ASSERT_EQ(snapshot.processes().size(), 1u);
  EXPECT_EQ(snapshot.processes()[0].name, "MTGA");
  EXPECT_EQ(snapshot.processes()[0].exe, std::filesystem::path("/games/MTGA/MTGA"));

  // The real listing finds at least this test.
  platform::ProcessSnapshot real(platform::proc_process_source());
  real.refresh();
  EXPECT_FALSE(real.processes().empty());
}

class WatcherTest : public ShellTest {
 protected:
  void start_watching(bool game_running_at_start) {
    processes->set_game_running(game_running_at_start);
    ASSERT_TRUE(start());
    // Both waits are needed before the clock moves: the first scan must be over and the watcher
    // asleep, or an advance could pass before its deadline was set.
    ASSERT_TRUE(eventually([&] { return processes->reads() == 1; }));
    ASSERT_TRUE(backend.clock().wait_for_sleepers(1));
  }
  std::vector<std::string> running_events() { return backend.emitted_payloads("arena:running"); }
  // Runs one scan period.
  void next_scan() { backend.clock().advance(arena::kScanInterval); }
};

TEST_F(WatcherTest, AnnouncesEachChangeOnceAndTearsDownTheBadgeWhenTheGameStops) {
  start_watching(false);
  EXPECT_THAT(running_events(), IsEmpty());  // no change from the initial false
  EXPECT_FALSE(arena::RUNNING);

  processes->set_game_running(true);
  next_scan();
  EXPECT_EQ(processes->reads(), 2);
  EXPECT_THAT(running_events(), ElementsAre("true"));
  EXPECT_TRUE(arena::RUNNING);
  EXPECT_EQ(*backend.invoke("main", "arena_is_running"), "true");
  next_scan();
  EXPECT_THAT(running_events(), ElementsAre("true"));  // still running: nothing new

  // The game's start showed the badge and built the overlay hidden; the teardown destroys both on the
  // loop.
  EXPECT_TRUE(backend.window("presence").visible);
  EXPECT_TRUE(backend.window("overlay").exists);
  EXPECT_FALSE(backend.window("overlay").visible);
  backend.clear_window_log("presence");
  processes->set_game_running(false);
  next_scan();
  ASSERT_TRUE(backend.run_on_loop([] {}));  // after the posted teardown
  ASSERT_TRUE(backend.run_on_loop([] {}));  // and the destructions it posted
  EXPECT_THAT(running_events(), ElementsAre("true", "false"));
  EXPECT_FALSE(arena::RUNNING);
  EXPECT_FALSE(backend.window("presence").exists);
  EXPECT_FALSE(backend.window("overlay").exists);
  EXPECT_THAT(backend.window_log("presence"), ElementsAre("destroy"));
}

TEST_F(WatcherTest, AGameRunningAtStartIsAnnouncedRightAway) {
  start_watching(true);
  EXPECT_THAT(running_events(), ElementsAre("true"));
  EXPECT_TRUE(arena::RUNNING);
}

TEST_F(WatcherTest, AGameStartedAndStoppedBetweenScansIsNeverSeen) {
  start_watching(false);
  // The game runs from 1000 to 3000 ms after the start; the second read, the last by 4000 ms,
  // finds it gone, so neither true nor false is announced.
  backend.clock().advance(std::chrono::milliseconds(1000));
  processes->set_game_running(true);
  backend.clock().advance(std::chrono::milliseconds(2000));
  processes->set_game_running(false);
  backend.clock().advance(std::chrono::milliseconds(1000));
  EXPECT_EQ(processes->reads(), 2);
  EXPECT_THAT(running_events(), IsEmpty());
}

}  // namespace
}  // namespace shell_test
