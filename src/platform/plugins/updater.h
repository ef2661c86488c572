#pragma once
// Signed self-updates. The feed is JSON: {version, notes, published, targets: {"<target>": {url,
// minisig}}}, where `minisig` is the Base64 text of a minisign signature file of the artifact, the new
// executable. An update counts only when its version is strictly newer than the running one, and only
// when its signed trusted comment names that version ("version:<v>") and this target
// ("target:<target>"), so an older signed build cannot be passed off as a new one. Nothing on disk is
// touched before the downloaded file's signature is verified.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/plugins/http_client.h"
#include "platform/result.h"

namespace platform::net {

struct UpdateOffer {
  std::string version{}, notes{}, published{}, url{}, minisig{};
};

struct UpdateProgress {
  enum class Kind { Started, Chunk, Finished } kind;
  std::optional<uint64_t> content_length{};  // Started: the announced length, if any
  uint64_t chunk = 0;                        // Chunk: bytes received since the previous event
};

struct UpdaterOptions {
  std::vector<std::string> endpoints{};  // feed URLs, tried in order; https only
  std::string pubkey{};                  // Base64 text of a minisign public key file
  std::string current_version{};
  std::string target = "linux-x86_64";
  std::filesystem::path executable{};  // the file an update replaces (symlinks are followed)
  bool installed_by_package = false;   // an installed copy, updated by the system's package manager
  std::function<std::string(const std::string& url)> proxy_for{};  // see HttpClientOptions
  std::chrono::seconds stall_timeout{30};
  size_t max_feed_bytes = 1u << 20;
  size_t max_artifact_bytes = 512u << 20;
};

class Updater {  // blocking calls: run them on a worker thread
 public:
  explicit Updater(UpdaterOptions options);
  ~Updater();
  Updater(const Updater&) = delete;
  Updater& operator=(const Updater&) = delete;

  // Reads the first feed that answers with a usable document. Answers the offer when it is newer than
  // the running version, nothing when it is not. Fails with a clear text when the executable cannot be
  // replaced by this user (it was installed by a package, lies under /usr, or its folder is not
  // writable), when the key is not a minisign key, or when no endpoint gives a valid feed (each
  // endpoint's reason is listed): not JSON, missing fields, no entry for this target, a URL that is not
  // https, a signature that is not Base64, not minisign, made with another key, or binding another
  // version or target.
  Result<std::optional<UpdateOffer>> check();

  // Downloads `offer`'s artifact, verifies it and replaces the executable with it (a new file beside
  // it, the old mode kept, flushed, renamed over). `progress` runs on the calling thread: Started once,
  // then Chunk events of at least 256 KiB (the last may be smaller), then Finished when every byte is
  // in. On any failure the executable is byte-identical and no temporary file is left.
  Result<void> download_and_install(const UpdateOffer& offer,
                                    const std::function<void(const UpdateProgress&)>& progress);

 private:
  Result<UpdateOffer> read_feed(const std::string& endpoint);
  Result<void> check_signature_binding(const UpdateOffer& offer) const;

  UpdaterOptions options_;
  std::unique_ptr<HttpClient> client_;
};

// The file an update of `executable` would replace, with symlinks resolved, or why this user cannot
// replace it.
Result<std::filesystem::path> replaceable_executable(const std::filesystem::path& executable);

// Why an update cannot replace this copy of the program.
struct InstallBlock {
  bool by_package = false;  // the system's package manager owns it (installed as a package, or under /usr)
  std::string reason{};     // the text `check` and `download_and_install` fail with
};

// Nothing when an update could replace `options.executable`, else why not. Reads no feed, so the pages
// can say what this copy can do before any update is out.
std::optional<InstallBlock> install_block(const UpdaterOptions& options);

}  // namespace platform::net
