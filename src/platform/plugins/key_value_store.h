#pragma once
// The key-value store that pages use (the sign-in session lives in one): stores by name, each one JSON
// object in a file of that name in the data folder, one store object per name shared by every window.
// Changes are saved after a quiet spell (auto-save, debounced) or on request, and every pending change
// is written when the stores are flushed or destroyed. Files are written atomically, readable by their
// owner alone, in a folder only the owner may enter. Values are never logged.

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/result.h"

namespace platform::plugins {

// The delay between the last change and the save, when a page does not choose one.
inline constexpr auto kDefaultAutoSaveDelay = std::chrono::milliseconds(100);

// Whether `name` may name a store: a plain file name ending in ".json" (no "/", no NUL, not empty, not
// hidden, no "." or ".."), at most 255 bytes, and none of `reserved` (the program's own files).
Result<void> check_store_name(const std::string& name, const std::set<std::string>& reserved);

// Whether the pages of window `window` may use the store `name`: a store bound to a window (the
// sign-in session's is bound to "main") is that window's alone; any other store is every window's.
Result<void> check_store_window(const std::string& name, const std::string& window,
                                const std::map<std::string, std::string>& bound);

struct StoreOptions {
  std::filesystem::path folder;        // the data folder; made (0700) when a store is first saved
  std::set<std::string> reserved;      // file names no store may take
  std::map<std::string, std::string> window_bound = {};  // store name -> the one window that may use it
};

class KeyValueStores {
 public:
  explicit KeyValueStores(StoreOptions options);
  // Writes every pending change, then stops the save timer.
  ~KeyValueStores();
  KeyValueStores(const KeyValueStores&) = delete;
  KeyValueStores& operator=(const KeyValueStores&) = delete;

  // One page operation with its named arguments, as the bridge receives them: "load" {name, autoSave?:
  // boolean or milliseconds}, "get_store", "get" {name, key} -> {exists, value}, "set" {name, key,
  // value}, "has" / "delete" {name, key} -> boolean, "clear", "reset", "reload", "save", "keys",
  // "values", "entries", "length" {name}. Every operation but "load" and "get_store" needs the store
  // loaded. Arguments of the wrong type change nothing and answer "invalid arguments for store.<op>".
  // Safe from any thread.
  Result<nlohmann::json> call(const std::string& op, const nlohmann::json& args);
  // The same for a page of window `window`, refused (before anything is read) for a store bound to
  // another window.
  Result<nlohmann::json> call_from(const std::string& window, const std::string& op, const nlohmann::json& args);

  // Loads the store `name`, or answers the one already loaded (its first settings stay). A missing file
  // is an empty store; a file that does not parse as a JSON object is moved aside ("<name>.corrupt",
  // numbered when taken) and the store starts empty; a file that cannot be read fails the load and is
  // left as it is. `auto_save` none: saved only on request and at flush.
  Result<void> load(const std::string& name, std::optional<std::chrono::milliseconds> auto_save);
  // Writes every store with unsaved changes now (program exit). Failures are reported once each on
  // standard error, without values.
  void flush_all();

 private:
  struct Store {
    nlohmann::ordered_json data = nlohmann::ordered_json::object();
    std::optional<std::chrono::milliseconds> auto_save;
    bool dirty = false;                                    // changes not yet written
    std::optional<std::chrono::steady_clock::time_point> due;  // when auto-save writes them
    bool readable = true;  // false after a reload could not read the file: never written over then
  };
  enum class ReadOutcome { kMissing, kRead, kSetAside };

  Result<ReadOutcome> read_file(const std::string& name, nlohmann::ordered_json& out);
  Result<void> write(const std::string& name, Store& store);
  void changed(Store& store);
  Result<Store*> loaded(const std::string& name);
  void timer_loop();

  const StoreOptions options_;
  std::mutex mutex_;                                    // guards everything below; held while writing
  std::map<std::string, std::unique_ptr<Store>> stores_;  // by name
  std::condition_variable wake_;                        // a save became due earlier, or stopping
  bool stopping_ = false;
  std::thread timer_;                                   // writes auto-saves when they fall due
};

}  // namespace platform::plugins
