/*
 * Serves page operations on named JSON objects held in memory, each backed by a file. A request
 * goes from call_from, which checks the window, to call, which checks the arguments, takes the
 * mutex and works on a store that load has already put in the map. An edit only marks its store
 * dirty and may set a due time; the timer thread, a "save" or flush_all later hands it to write.
 * The helpers read_file, write, changed and loaded take no lock themselves: their callers must
 * already hold the mutex, which is not recursive.
 */
#include "platform/plugins/key_value_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/atomic_file.h"
#include "platform/diagnostics.h"

namespace platform::plugins {
namespace {

using ordered_json = nlohmann::ordered_json;

constexpr size_t kMaxNameBytes = 255;
constexpr mode_t kFolderMode = 0700;
constexpr const char* kSuffix = ".json";
constexpr const char* kAsideSuffix = ".corrupt";
constexpr int kMaxAsideNumber = 1000;
constexpr std::chrono::milliseconds kMaxAutoSaveDelay = std::chrono::hours(1);

Error invalid(const std::string& op) { return make_error("invalid arguments for store." + op); }

// The string field `key` of `args`, or none when absent or of another type.
std::optional<std::string> string_arg(const nlohmann::json& args, const char* key) {
  auto it = args.find(key);
  if (it == args.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// The whole file, or the system's reason it cannot be read; `missing` set when there is no file.
Result<std::string> read_whole(const std::filesystem::path& path, bool& missing) {
  missing = false;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // Absence is told apart from an empty file, since both give an empty string: a missing file
    // becomes an empty store, while a zero-byte one does not parse and is set aside.
    if (errno == ENOENT) {
      missing = true;
      return std::string();
    }
    return make_error(std::strerror(errno));
  }
  std::string text;
  char buffer[64 * 1024];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof(buffer));
    if (n < 0) {
      if (errno == EINTR) continue;
      // Saved first because close may overwrite errno.
      int err = errno;
      ::close(fd);
      return make_error(std::strerror(err));
    }
    if (n == 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return text;
}

// Makes `folder` (and its parents) and keeps it to its owner.
Result<void> private_folder(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return make_error("cannot make " + folder.string() + ": " + ec.message());
  // Done even when the folder already existed, because create_directories leaves an existing
  // folder's mode alone and gives new ones the default mode.
  if (::chmod(folder.c_str(), kFolderMode) != 0) {
    return make_error("cannot restrict " + folder.string() + ": " + std::strerror(errno));
  }
  return ok();
}

}  // namespace

Result<void> check_store_name(const std::string& name, const std::set<std::string>& reserved) {
  if (name.empty()) return make_error("store name is empty");
  if (name.find('\0') != std::string::npos) return make_error("store name holds a NUL character");
  if (name.find('/') != std::string::npos) return make_error("store name must be a plain file name, without \"/\"");
  if (name == "." || name == ".." || name.front() == '.') {
    return make_error("store name must be a plain file name, not \"" + name + "\"");
  }
  if (name.size() > kMaxNameBytes) return make_error("store name is longer than 255 bytes");
  const std::string suffix = kSuffix;
  // The length test must come first: for a four-byte name, size minus the suffix's five would wrap
  // around. It also means something must precede the suffix; "a.json" is the shortest kind
  // accepted.
  if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
    return make_error("store name must end in \".json\": " + name);
  }
  if (reserved.count(name) != 0) return make_error("store name " + name + " belongs to the program");
  return ok();
}

KeyValueStores::KeyValueStores(StoreOptions options) : options_(std::move(options)) {
  // Started in the body, once every member the loop uses has been constructed.
  timer_ = std::thread([this] { timer_loop(); });
}

KeyValueStores::~KeyValueStores() {
  {
    // Set under the mutex so the timer cannot test the flag, miss the notification and then sleep
    // for good.
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  timer_.join();
  // Runs after the join, so it picks up whatever the timer had not yet written and nothing
  // competes with it.
  flush_all();
}

// Each pass writes the stores already due and finds the earliest time among the rest, then sleeps
// until then. The mutex is held throughout except while waiting, so page calls pause during a
// write. Early or spurious wake-ups are harmless, as every pass starts again from the map.
void KeyValueStores::timer_loop() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    std::optional<std::chrono::steady_clock::time_point> next;
    const auto now = std::chrono::steady_clock::now();
    for (auto& [name, store] : stores_) {
      if (!store->due) continue;
      if (*store->due <= now) {
        // Cleared before the write, so a failed save is not retried in a tight loop. The store
        // stays dirty, and the next change, save or flush tries again.
        store->due.reset();
        // Serialising throws on a string that is not valid UTF-8, and an exception leaving the
        // thread's function would end the program.
        try {
          Result<void> saved = write(name, *store);
          if (!saved) diag("[store] auto-save of " + name + " failed: " + saved.error());
        } catch (const std::exception& e) {
          diag("[store] auto-save of " + name + " failed: " + e.what());
        }
        continue;
      }
      if (!next || *store->due < *next) next = store->due;
    }
    if (next) {
      wake_.wait_until(lock, *next);
    } else {
      wake_.wait(lock);
    }
  }
}

Result<KeyValueStores::ReadOutcome> KeyValueStores::read_file(const std::string& name, ordered_json& out) {
  const std::filesystem::path path = options_.folder / name;
  bool missing = false;
  Result<std::string> text = read_whole(path, missing);
  if (!text) return make_error("cannot read store " + name + ": " + text.error());
  if (missing) {
    out = ordered_json::object();
    return ReadOutcome::kMissing;
  }
  // With exceptions off, bad input gives a discarded value instead of throwing. Valid JSON of
  // another kind, such as an array, is turned away too, because the operations rely on string
  // keys.
  ordered_json parsed = ordered_json::parse(text.value(), nullptr, false);
  if (!parsed.is_discarded() && parsed.is_object()) {
    out = std::move(parsed);
    return ReadOutcome::kRead;
  }
  // Kept aside, never deleted: what it held may still be worth recovering by hand.
  std::filesystem::path aside = path;
  aside += kAsideSuffix;
  // Looks for a free name: if a.json.corrupt is taken, a.json.corrupt.1 is tried next, then
  // a.json.corrupt.2.
  for (int n = 1; std::filesystem::exists(aside) && n <= kMaxAsideNumber; ++n) {
    aside = path;
    aside += std::string(kAsideSuffix) + "." + std::to_string(n);
  }
  if (::rename(path.c_str(), aside.c_str()) != 0) {
    return make_error("store " + name + " does not parse and cannot be set aside: " + std::strerror(errno));
  }
  diag("[store] " + name + " does not parse; kept aside as " + aside.filename().string());
  out = ordered_json::object();
  return ReadOutcome::kSetAside;
}

Result<void> KeyValueStores::write(const std::string& name, Store& store) {
  // After a failed reload the file may hold newer data than memory, so every save is refused until
  // a reload succeeds.
  if (!store.readable) return make_error("store " + name + " could not be read from disk, so it is not written over");
  if (Result<void> folder = private_folder(options_.folder); !folder) return folder;
  Result<void> written = write_private_file_atomic(options_.folder / name, store.data.dump(2));
  if (!written) return make_error("cannot save store " + name + ": " + written.error());
  // Reached only after a successful write; on the failure paths above the change still counts as
  // unsaved.
  store.dirty = false;
  return ok();
}

void KeyValueStores::changed(Store& store) {
  store.dirty = true;
  if (!store.auto_save) return;
  // Each change pushes the time back: with a 100 ms delay, edits at 0 and 60 ms give one write at
  // about 160 ms.
  store.due = std::chrono::steady_clock::now() + *store.auto_save;
  wake_.notify_all();
}

Result<KeyValueStores::Store*> KeyValueStores::loaded(const std::string& name) {
  auto it = stores_.find(name);
  if (it == stores_.end()) return make_error("store " + name + " is not loaded");
  // The pointer stays good after the lookup because entries are never erased from the map and each
  // store has its own allocation.
  return it->second.get();
}

Result<void> KeyValueStores::load(const std::string& name, std::optional<std::chrono::milliseconds> auto_save) {
  if (Result<void> valid = check_store_name(name, options_.reserved); !valid) return valid;
  std::lock_guard<std::mutex> lock(mutex_);
  if (stores_.count(name) != 0) return ok();
  auto store = std::make_unique<Store>();
  // Read before the store enters the map, so a failed read leaves the name unloaded and a later
  // load tries the file again.
  Result<ReadOutcome> read = read_file(name, store->data);
  if (!read) return make_error(read.error());
  store->auto_save = auto_save;
  stores_.emplace(name, std::move(store));
  return ok();
}

void KeyValueStores::flush_all() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& [name, store] : stores_) {
    // Stores without auto-save are written here too, since dirty is set whether or not a due time
    // is.
    if (!store->dirty) continue;
    store->due.reset();
    Result<void> saved = write(name, *store);
    if (!saved) diag("[store] " + saved.error());
  }
}

Result<void> check_store_window(const std::string& name, const std::string& window,
                                const std::map<std::string, std::string>& bound) {
  auto it = bound.find(name);
  if (it == bound.end() || it->second == window) return ok();
  return make_error("store " + name + " belongs to the window \"" + it->second + "\"");
}

Result<nlohmann::json> KeyValueStores::call_from(const std::string& window, const std::string& op,
                                                 const nlohmann::json& args) {
  if (!args.is_object()) return invalid(op);
  std::optional<std::string> name = string_arg(args, "name");
  if (!name) return invalid(op);
  if (Result<void> allowed = check_store_window(*name, window, options_.window_bound); !allowed) {
    return make_error(allowed.error());
  }
  return call(op, args);
}

Result<nlohmann::json> KeyValueStores::call(const std::string& op, const nlohmann::json& args) {
  if (!args.is_object()) return invalid(op);
  std::optional<std::string> name = string_arg(args, "name");
  if (!name) return invalid(op);

  if (op == "load") {
    // Absent, null and true all keep this default, and false turns auto-save off. Zero makes a
    // change due at once, though the timer thread still does the writing. Negative and fractional
    // numbers are refused.
    std::optional<std::chrono::milliseconds> auto_save = kDefaultAutoSaveDelay;
    auto it = args.find("autoSave");
    if (it != args.end() && !it->is_null()) {
      if (it->is_boolean()) {
        if (!it->get<bool>()) auto_save.reset();
      } else if (it->is_number_unsigned() || (it->is_number_integer() && it->get<int64_t>() >= 0)) {
        // A longer delay is as good as none, and would overflow the clock: it is held to the longest.
        const uint64_t ms = it->is_number_unsigned() ? it->get<uint64_t>() : static_cast<uint64_t>(it->get<int64_t>());
        // The cap is applied while the value is still unsigned, before it becomes a signed
        // duration: 7200000 becomes 3600000, one hour.
        auto_save = std::min(std::chrono::milliseconds(std::min<uint64_t>(ms, kMaxAutoSaveDelay.count())),
                             kMaxAutoSaveDelay);
      } else {
        return invalid(op);
      }
    }
    // Called before this function takes the mutex, because load locks it itself.
    Result<void> r = load(*name, auto_save);
    if (!r) return make_error(r.error());
    return nlohmann::json(nullptr);
  }
  if (op == "get_store") {
    // Answered ahead of the loaded check below, so an unloaded store gives false instead of an
    // error.
    std::lock_guard<std::mutex> lock(mutex_);
    return nlohmann::json(stores_.count(*name) != 0);
  }

  const bool keyed = op == "get" || op == "set" || op == "has" || op == "delete";
  std::optional<std::string> key = keyed ? string_arg(args, "key") : std::nullopt;
  // Arguments are checked before the store is looked up, so a bad key is reported as such even
  // when the store is not loaded.
  if (keyed && !key) return invalid(op);
  if (op == "set" && !args.contains("value")) return invalid(op);

  std::lock_guard<std::mutex> lock(mutex_);
  Result<Store*> found = loaded(*name);
  if (!found) return make_error(found.error());
  Store& store = *found.value();
  ordered_json& data = store.data;

  if (op == "get") {
    auto it = data.find(*key);
    // The separate flag lets a page tell a missing key from one whose stored value is null.
    if (it == data.end()) return nlohmann::json{{"exists", false}, {"value", nullptr}};
    return nlohmann::json{{"exists", true}, {"value", nlohmann::json(*it)}};
  }
  if (op == "set") {
    // The ordered object keeps keys in the order they were first set, and replacing a value keeps
    // its place. The old value is not compared, so setting an equal one still schedules a save.
    data[*key] = ordered_json(args.at("value"));
    changed(store);
    return nlohmann::json(nullptr);
  }
  if (op == "has") return nlohmann::json(data.contains(*key));
  if (op == "delete") {
    bool existed = data.erase(*key) != 0;
    // Removing a key that was not there schedules no write.
    if (existed) changed(store);
    return nlohmann::json(existed);
  }
  if (op == "clear" || op == "reset") {
    // The stores have no default values, so a reset empties the store as a clear does.
    if (!data.empty()) {
      data = ordered_json::object();
      changed(store);
    }
    return nlohmann::json(nullptr);
  }
  if (op == "keys" || op == "values" || op == "entries") {
    nlohmann::json out = nlohmann::json::array();
    for (auto it = data.begin(); it != data.end(); ++it) {
      if (op == "keys") {
        out.push_back(it.key());
      } else if (op == "values") {
        out.push_back(nlohmann::json(it.value()));
      } else {
        out.push_back(nlohmann::json::array({it.key(), nlohmann::json(it.value())}));
      }
    }
    return out;
  }
  if (op == "length") return nlohmann::json(data.size());
  if (op == "reload") {
    ordered_json fresh;
    Result<ReadOutcome> read = read_file(*name, fresh);
    if (!read) {
      // The data in memory is kept and can still be read, but write now refuses this store.
      store.readable = false;
      return make_error(read.error());
    }
    store.readable = true;
    // The file wins: unsaved edits are dropped, and the due time goes with them so the timer has
    // nothing left to write. A missing file leaves the store empty.
    data = std::move(fresh);
    store.dirty = false;
    store.due.reset();
    return nlohmann::json(nullptr);
  }
  if (op == "save") {
    // An explicit save replaces the pending automatic one, and writes the file even when nothing
    // has changed.
    store.due.reset();
    Result<void> saved = write(*name, store);
    if (!saved) return make_error(saved.error());
    return nlohmann::json(nullptr);
  }
  return make_error("store." + op + " not allowed");
}

}  // namespace platform::plugins
