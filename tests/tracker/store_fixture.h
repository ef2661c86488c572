/*
 * Builds a running application around one shared tracker state and gives tests helpers to seed,
 * read back and compare the files on disk. Constructing the fixture leaves the history unread, so
 * a test first writes the files it wants found and then calls load(). After that, the store
 * functions work on app(), while copy_data(), payloads() and read_file() show the outcome in
 * memory, in events and on disk.
 */
#pragma once
// A headless application with the tracker state registered, for the history store and publishing tests.
// No tracker thread runs: the test calls the store and the publishers itself, from its own thread.

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "companion/overlay.h"
#include "companion/presence.h"
#include "companion/toast.h"
#include "platform/headless/headless_backend.h"
#include "tracker/history_load.h"
#include "tracker/history_store.h"
#include "tracker/history_write_errors.h"
#include "tracker/notify_switch.h"
#include "tracker/tracker_shared.h"

namespace tracker::store_test {

class StoreApp {
 public:
  StoreApp() {
    // These switches and states outlive a single fixture, so they are set back before the loop
    // starts; otherwise one test's leftovers would reach the next.
    reset_write_errors();
    NOTIFY_MATCH_END = true;
    overlay::reset_state();
    overlay::POST_MATCH = false;
    toast::reset_state();
    presence::reset_state();
    platform::Builder builder;
    builder.manage(shared_);
    loop_.emplace(backend_, [this, builder]() mutable {
      (void)backend_.run(std::move(builder), platform::Context{});
    });
    backend_.wait_until_ready();
    data_dir_ = *backend_.app().app_data_dir();
  }

  platform::App& app() { return backend_.app(); }
  platform::headless::HeadlessBackend& backend() { return backend_; }
  TrackerShared& shared() { return *shared_; }
  const std::filesystem::path& data_dir() const { return data_dir_; }
  std::filesystem::path history_file() const { return data_dir_ / "tracker-matches.jsonl"; }
  std::filesystem::path deleted_file() const { return data_dir_ / "tracker-deleted.json"; }

  // Stores the two history paths and runs the start-up load, as the tracker thread does.
  void load(bool with_data_dir = true) {
    // Held across the whole load, so a caller must not already own this lock.
    std::lock_guard<std::mutex> lock(shared_->lock);
    if (with_data_dir) {
      shared_->data.matches_path = history_file();
      shared_->data.deleted_path = deleted_file();
    }
    load_history(shared_->data);
  }

  TrackerData copy_data() {
    // The copy is made before the guard releases the lock, so the caller can inspect it without
    // locking.
    std::lock_guard<std::mutex> lock(shared_->lock);
    return shared_->data;
  }

  std::vector<std::string> payloads(const std::string& event) { return backend_.emitted_payloads(event); }

 private:
  platform::headless::HeadlessBackend backend_;
  std::shared_ptr<TrackerShared> shared_ = std::make_shared<TrackerShared>();
  // Declared after the backend and the state, so it is destroyed before them.
  std::optional<platform::headless::LoopThread> loop_;
  std::filesystem::path data_dir_;
};

// A file that cannot be opened reads as an empty string, just like an empty one.
inline std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const std::filesystem::path& p, const std::string& text) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// An unchanged number shows that no new file took the old one's place; 0 means stat failed.
inline ino_t inode_of(const std::filesystem::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

inline TrackedMatch make_match(const std::string& id, uint64_t ended_at = 1'760'000'000'000,
                               const std::string& result = "win") {
  TrackedMatch m;
  m.match_id = id;
  // Ten minutes earlier: the default end gives 1759999400000. An end below 600000 would wrap
  // around.
  m.started_at = ended_at - 600'000;
  m.ended_at = ended_at;
  m.event_id = "Ladder";
  m.best_of = 1;
  m.my_team_id = 1;
  m.result = result;
  return m;
}

}  // namespace tracker::store_test
