#include "shell/game_watcher.h"

#include <mutex>

#include "companion/overlay.h"
#include "companion/presence.h"
#include "companion/window_helpers.h"
#include "platform/diagnostics.h"
#include "platform/unicode_text.h"

namespace arena {

std::atomic<bool> RUNNING{false};

namespace {

std::mutex& source_mutex() {
  static std::mutex m;
  return m;
}

std::shared_ptr<platform::ProcessSource>& source_slot() {
  static std::shared_ptr<platform::ProcessSource> s;
  return s;
}

// The game stopped: its companion windows go, on the event loop, in this order.
void post_teardown(platform::App& app) {
  (void)app.post([&app] {
    presence::destroy_menu(app);
    if (auto badge = app.get_window("presence")) companion::drop_secondary_webview(app, badge);
    overlay::teardown(app);
  });
}

// The game started: the badge, then the overlay built hidden. A failure of either (a disk or a desktop
// that throws) is printed and the watcher goes on; a broken invariant still ends the program.
void prepare_companions(platform::App& app) {
  try {
    presence::show(app);
    overlay::prewarm(app);
  } catch (const platform::Panic&) {
    throw;
  } catch (const platform::ThreadCancelled&) {
    throw;
  } catch (const std::exception& e) {
    platform::diag(std::string("[arena] companion windows: ") + e.what());
  }
}

void watch(platform::App& app, std::shared_ptr<platform::ProcessSource> source) {
  platform::ProcessSnapshot snapshot(std::move(source));
  for (;;) {
    const bool running = scan(snapshot);
    if (RUNNING.exchange(running) != running) {
      presence::set_game_running(running);
      (void)app.emit(kRunningEvent, running ? "true" : "false");
      if (running) {
        prepare_companions(app);
      } else {
        post_teardown(app);
      }
    }
    app.clock().sleep_for(kScanInterval);
  }
}

}  // namespace

bool is_game_name(std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot != std::string_view::npos) name = name.substr(0, dot);
  return platform::ascii_lower(name) == "mtga";
}

bool scan(platform::ProcessSnapshot& snapshot) {
  snapshot.refresh();
  for (const auto& p : snapshot.processes()) {
    // Names are compared as bytes: bytes that are not UTF-8 can never be part of "MTGA".
    if (is_game_name(p.name)) return true;
    if (p.exe && p.exe->has_filename() && is_game_name(p.exe->filename().string())) return true;
  }
  return false;
}

void set_process_source(std::shared_ptr<platform::ProcessSource> source) {
  std::lock_guard<std::mutex> lock(source_mutex());
  source_slot() = std::move(source);
}

void start(platform::App& app) {
  std::shared_ptr<platform::ProcessSource> source;
  {
    std::lock_guard<std::mutex> lock(source_mutex());
    source = source_slot();
  }
  if (!source) source = platform::proc_process_source();
  auto started = app.spawn([&app, source] { watch(app, source); });
  if (!started.ok()) platform::panic("failed to spawn thread");
}

}  // namespace arena
