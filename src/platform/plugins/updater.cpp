/*
 * Finds, verifies and installs a newer version of the program. check asks the configured feeds in
 * order through read_feed, which ties an offer to its version and target by the signed trusted
 * comment. download_and_install repeats these checks, fetches the file, verifies the signature
 * over its bytes and only then replaces the executable. During the download the HTTP client's
 * callbacks pass their state to the waiting thread through a DownloadChannel guarded by a mutex.
 */
#include "platform/plugins/updater.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/atomic_file.h"
#include "platform/plugins/minisign.h"
#include "platform/plugins/semantic_version.h"

namespace platform::net {
namespace {

// 256 KiB: once this many bytes are unreported, the waiting thread is woken for a Chunk event.
constexpr uint64_t kProgressStep = 256u << 10;
// The trailing slash limits the match to what lies under /usr: /usr/local/bin/app matches,
// /usrdata/app does not.
constexpr std::string_view kSystemPrefix = "/usr/";
constexpr std::string_view kInstalledByPackage =
    "this installation is managed by the system (it was installed as a package); update it with the system's "
    "package manager";

std::string reason(int err) { return std::strerror(err); }

// The words of a trusted comment ("version:3.10.0 target:linux-x86_64 …") with the given key.
std::vector<std::string> comment_values(const std::string& comment, const std::string& key) {
  std::vector<std::string> values;
  std::istringstream words(comment);
  std::string word;
  while (words >> word) {
    // With the key "version", the word "version:3.10.0" gives "3.10.0", while "versions:1" fails
    // at the ":" test. A repeated key adds a value each time, so the caller can refuse duplicates.
    if (word.size() > key.size() && word.compare(0, key.size(), key) == 0 && word[key.size()] == ':') {
      values.push_back(word.substr(key.size() + 1));
    }
  }
  return values;
}

// The option holds a whole public key file wrapped in Base64. The wrapping is removed here, and
// parse_public_key then decodes the key line inside.
Result<minisign::PublicKey> update_key(const std::string& pubkey) {
  Result<std::string> file = minisign::decode_base64(pubkey);
  if (!file.ok()) return make_error("the update key is not valid Base64");
  Result<minisign::PublicKey> key = minisign::parse_public_key(*file);
  if (!key.ok()) return make_error("the update key is not valid: " + key.error());
  return key;
}

// As with the key, `minisig` is a complete signature file wrapped in Base64, so it is decoded
// twice as well.
Result<minisign::Signature> offer_signature(const UpdateOffer& offer) {
  Result<std::string> file = minisign::decode_base64(offer.minisig);
  if (!file.ok()) return make_error("the update's signature is not valid Base64");
  Result<minisign::Signature> signature = minisign::parse_signature(*file);
  if (!signature.ok()) return make_error("the update's signature is not valid: " + signature.error());
  return signature;
}

bool newer_than(const std::string& candidate, const std::string& current) {
  std::optional<SemanticVersion> a = parse_semantic_version(candidate);
  std::optional<SemanticVersion> b = parse_semantic_version(current);
  // If either version cannot be parsed, the answer is false, so an unreadable version never counts
  // as newer.
  return a && b && compare(*a, *b) > 0;
}

Result<std::string> text_field(const nlohmann::json& object, const char* name, bool required) {
  auto it = object.find(name);
  // A JSON null is treated like an absent field: an error when the field is required, an empty
  // text otherwise.
  if (it == object.end() || it->is_null()) {
    if (required) return make_error(std::string("the update feed has no \"") + name + "\"");
    return std::string();
  }
  if (!it->is_string()) return make_error(std::string("the update feed's \"") + name + "\" is not text");
  return it->get<std::string>();
}

// What travels between the HTTP client's thread and the thread that waits for the download.
struct DownloadChannel {
  // Held by the client's callbacks and by the waiting loop whenever they touch the fields below.
  std::mutex mu;
  std::condition_variable changed;
  bool started = false;
  // Set by the waiting thread when it takes the start, so that Started is reported once and before
  // the first Chunk.
  bool started_reported = false;
  std::optional<uint64_t> content_length;
  uint64_t unreported = 0;  // bytes received since the last Chunk event
  // Empty until the completion callback runs. An error fills it just as a response does, so either
  // one ends the wait.
  std::optional<Result<HttpResponse>> result;
};

// The file an update of an executable replaces, and why this user cannot replace it.
struct ExaminedExecutable {
  std::filesystem::path resolved;     // the executable with symlinks resolved; empty when not found
  std::optional<InstallBlock> block;  // none: an update can replace it
};

// Returns the first obstacle found, or none. Symlinks are resolved before the other checks so that
// the real file is judged: a link in a home folder to /usr/bin/app counts as installed by the
// system.
ExaminedExecutable examine_executable(const std::filesystem::path& executable) {
  auto blocked = [](std::filesystem::path resolved, bool by_package, std::string reason) {
    return ExaminedExecutable{std::move(resolved), InstallBlock{by_package, std::move(reason)}};
  };
  std::error_code error;
  std::filesystem::path resolved = std::filesystem::canonical(executable, error);
  if (error) return blocked({}, false, "cannot find the program at " + executable.string() + ": " + error.message());
  if (resolved.string().rfind(kSystemPrefix, 0) == 0) {
    return blocked(resolved, true,
                   "this installation is managed by the system (" + resolved.string() +
                       " is under /usr); update it with the system's package manager");
  }
  struct stat file {};
  if (::stat(resolved.c_str(), &file) != 0 || !S_ISREG(file.st_mode)) {
    return blocked(resolved, false, "cannot replace " + resolved.string() + ": not a regular file");
  }
  std::filesystem::path folder = resolved.parent_path();
  // The update is renamed over the old file, so write and search permission on the folder matter,
  // not permission on the file itself. AT_EACCESS asks for the effective user instead of the real
  // one.
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    return blocked(resolved, false,
                   "cannot replace " + resolved.string() + ": its folder is not writable by this user (" +
                       reason(errno) + ")");
  }
  // In a folder with the sticky bit only the owner of the file or of the folder may rename over it.
  struct stat dir {};
  // In a folder like /tmp, owned by root with mode 1777, user 1000 may replace their own file but
  // not one of user 1001. Root is exempt.
  if (::stat(folder.c_str(), &dir) == 0 && (dir.st_mode & S_ISVTX) != 0 && ::geteuid() != 0 &&
      file.st_uid != ::geteuid() && dir.st_uid != ::geteuid()) {
    return blocked(resolved, false, "cannot replace " + resolved.string() + ": it belongs to another user");
  }
  return {std::move(resolved), std::nullopt};
}

}  // namespace

Result<std::filesystem::path> replaceable_executable(const std::filesystem::path& executable) {
  ExaminedExecutable examined = examine_executable(executable);
  if (examined.block) return make_error(examined.block->reason);
  return examined.resolved;
}

std::optional<InstallBlock> install_block(const UpdaterOptions& options) {
  // The flag is tested before the file system, so a packaged installation gets this answer even
  // when its path is outside /usr.
  if (options.installed_by_package) return InstallBlock{true, std::string(kInstalledByPackage)};
  return examine_executable(options.executable).block;
}

Updater::Updater(UpdaterOptions options) : options_(std::move(options)) {
  // The scope limits this client to https URLs. The body limit set here is the one for feeds;
  // download_and_install puts max_artifact_bytes into its own request.
  HttpClientOptions client{.scope = UrlScope({"https://*/**"})};
  client.max_body_bytes = options_.max_feed_bytes;
  client.proxy_for = options_.proxy_for;
  client.stall_timeout = options_.stall_timeout;
  client_ = std::make_unique<HttpClient>(std::move(client));
}

Updater::~Updater() = default;

Result<std::optional<UpdateOffer>> Updater::check() {
  // Obstacles and configuration errors are reported before the first request, so a feed is not
  // asked for an update that could not be verified or installed.
  if (std::optional<InstallBlock> block = install_block(options_)) return make_error(block->reason);
  if (Result<minisign::PublicKey> key = update_key(options_.pubkey); !key.ok()) return make_error(key.error());
  if (!parse_semantic_version(options_.current_version)) {
    return make_error("the running version \"" + options_.current_version + "\" is not a semantic version");
  }
  if (options_.endpoints.empty()) return make_error("no update feed is configured");

  std::string reasons;
  for (const std::string& endpoint : options_.endpoints) {
    Result<UpdateOffer> offer = read_feed(endpoint);
    if (offer.ok()) {
      // The first feed that can be read decides, even when it has nothing newer; later endpoints
      // are tried only after an error. An empty optional means that there is no update.
      if (!newer_than(offer->version, options_.current_version)) return std::optional<UpdateOffer>();
      return std::optional<UpdateOffer>(std::move(*offer));
    }
    if (!reasons.empty()) reasons += "; ";
    reasons += endpoint + ": " + offer.error();
  }
  return make_error("no update feed could be read (" + reasons + ")");
}

Result<UpdateOffer> Updater::read_feed(const std::string& endpoint) {
  if (!parse_https_url(endpoint)) return make_error("not an https URL");
  HttpRequest request;
  request.url = endpoint;
  request.headers = {{"Accept", "application/json"}};
  request.cache = CacheMode::NoCache;
  request.max_body_bytes = options_.max_feed_bytes;
  Result<HttpResponse> response = fetch_blocking(*client_, std::move(request));
  if (!response.ok()) return make_error(response.error());
  if (response->status != 200) return make_error("HTTP " + std::to_string(response->status));

  // The last argument turns exceptions off: malformed JSON comes back as a discarded value, which
  // the next line reports as an error.
  nlohmann::json feed = nlohmann::json::parse(response->body, nullptr, false);
  if (feed.is_discarded() || !feed.is_object()) return make_error("the update feed is not a JSON object");
  UpdateOffer offer;
  Result<std::string> version = text_field(feed, "version", true);
  if (!version.ok()) return make_error(version.error());
  offer.version = *version;
  if (!parse_semantic_version(offer.version)) {
    return make_error("the update feed's version \"" + offer.version + "\" is not a semantic version");
  }
  Result<std::string> notes = text_field(feed, "notes", false);
  if (!notes.ok()) return make_error(notes.error());
  offer.notes = *notes;
  Result<std::string> published = text_field(feed, "published", false);
  if (!published.ok()) return make_error(published.error());
  offer.published = *published;
  // An offer that is not newer is no update, whatever else the feed holds.
  if (!newer_than(offer.version, options_.current_version)) return offer;

  auto targets = feed.find("targets");
  if (targets == feed.end() || !targets->is_object()) return make_error("the update feed has no \"targets\"");
  auto entry = targets->find(options_.target);
  if (entry == targets->end() || !entry->is_object()) {
    return make_error("the update feed has no build for " + options_.target);
  }
  Result<std::string> url = text_field(*entry, "url", true);
  if (!url.ok()) return make_error(url.error());
  Result<std::string> minisig = text_field(*entry, "minisig", true);
  if (!minisig.ok()) return make_error(minisig.error());
  offer.url = *url;
  offer.minisig = *minisig;
  if (!parse_https_url(offer.url)) return make_error("the update's URL is not an https URL: " + offer.url);
  // A failed binding makes the whole feed fail, so check() goes on to the next endpoint instead of
  // returning an offer whose version or target was not signed.
  if (Result<void> bound = check_signature_binding(offer); !bound.ok()) return make_error(bound.error());
  return offer;
}

// Shows before the download that the signature's comment was signed with the configured key and
// names this version and this target. The file's own signature can only be checked once its bytes
// are there, in download_and_install.
Result<void> Updater::check_signature_binding(const UpdateOffer& offer) const {
  Result<minisign::PublicKey> key = update_key(options_.pubkey);
  if (!key.ok()) return make_error(key.error());
  Result<minisign::Signature> signature = offer_signature(offer);
  if (!signature.ok()) return make_error(signature.error());
  if (Result<void> comment = minisign::verify_comment(*key, *signature); !comment.ok()) {
    return make_error("the update's signature is not valid: " + comment.error());
  }
  std::vector<std::string> versions = comment_values(signature->trusted_comment, "version");
  std::vector<std::string> targets = comment_values(signature->trusted_comment, "target");
  // Exactly one "version" word is required, and it is compared as text: an offer of "v3.10.0" does
  // not match a signed "version:3.10.0", although both parse to the same version.
  if (versions.size() != 1 || versions[0] != offer.version) {
    return make_error("the update's signature is not for version " + offer.version + " (trusted comment \"" +
                      signature->trusted_comment + "\")");
  }
  if (targets.size() != 1 || targets[0] != options_.target) {
    return make_error("the update's signature is not for " + options_.target + " (trusted comment \"" +
                      signature->trusted_comment + "\")");
  }
  return ok();
}

Result<void> Updater::download_and_install(const UpdateOffer& offer,
                                           const std::function<void(const UpdateProgress&)>& progress) {
  // The offer comes from the caller, so its version, URL and signature binding are checked here
  // again and do not depend on an earlier check(). This test also refuses a downgrade or a
  // reinstall of the same version.
  if (!newer_than(offer.version, options_.current_version)) {
    return make_error("version " + offer.version + " is not newer than the running version " +
                      options_.current_version);
  }
  if (options_.installed_by_package) return make_error(std::string(kInstalledByPackage));
  // From here on the resolved path is used, so a symlink to the program stays in place and the
  // file behind it is replaced.
  Result<std::filesystem::path> target = replaceable_executable(options_.executable);
  if (!target.ok()) return make_error(target.error());
  if (!parse_https_url(offer.url)) return make_error("the update's URL is not an https URL: " + offer.url);
  if (Result<void> bound = check_signature_binding(offer); !bound.ok()) return bound;

  // Each callback holds its own reference, so the channel stays valid for as long as the client
  // keeps one of them, even after this method has returned.
  auto channel = std::make_shared<DownloadChannel>();
  HttpRequest request;
  request.url = offer.url;
  request.max_body_bytes = options_.max_artifact_bytes;
  request.on_start = [channel](std::optional<uint64_t> length) {
    std::lock_guard<std::mutex> lock(channel->mu);
    channel->started = true;
    channel->content_length = length;
    channel->changed.notify_all();
  };
  request.on_chunk = [channel](size_t bytes) {
    std::lock_guard<std::mutex> lock(channel->mu);
    channel->unreported += bytes;
    // Smaller amounts only add up, without waking the waiting thread for each piece received.
    if (channel->unreported >= kProgressStep) channel->changed.notify_all();
  };
  client_->start(std::move(request), [channel](Result<HttpResponse> result) {
    std::lock_guard<std::mutex> lock(channel->mu);
    channel->result.emplace(std::move(result));
    channel->changed.notify_all();
  });

  auto report = [&](const UpdateProgress& event) {
    if (progress) progress(event);
  };
  std::optional<uint64_t> announced;
  for (;;) {
    std::unique_lock<std::mutex> lock(channel->mu);
    // The wait ends for a result, for a start not yet reported, or for a full step of bytes after
    // the start was reported. The predicate is tested before sleeping, so a change made while the
    // loop was reporting is not lost.
    channel->changed.wait(lock, [&] {
      return channel->result.has_value() || (channel->started && !channel->started_reported) ||
             (channel->started_reported && channel->unreported >= kProgressStep);
    });
    // Read once under the lock, so that the last byte count and the decision to leave the loop
    // come from the same state.
    bool finished = channel->result.has_value();
    std::optional<UpdateProgress> started;
    if (channel->started && !channel->started_reported) {
      channel->started_reported = true;
      announced = channel->content_length;
      started = UpdateProgress{UpdateProgress::Kind::Started, announced, 0};
    }
    uint64_t chunk = 0;
    // A finished download also hands out a remainder below one step. 600 KiB may arrive as chunks
    // of 256, 256 and 88 KiB; a slow `progress` gives fewer and larger ones. Resetting the counter
    // under the same lock keeps bytes from being counted twice.
    if (channel->started_reported && (channel->unreported >= kProgressStep || finished)) {
      chunk = channel->unreported;
      channel->unreported = 0;
    }
    // `progress` is called without the lock, so a slow function does not block the client's
    // callbacks.
    lock.unlock();
    if (started) report(*started);
    if (chunk > 0) report(UpdateProgress{UpdateProgress::Kind::Chunk, std::nullopt, chunk});
    if (finished) break;
  }

  Result<HttpResponse>& response = *channel->result;
  if (!response.ok()) return make_error("the update could not be downloaded: " + response.error());
  if (response->status != 200) {
    return make_error("the update could not be downloaded: HTTP " + std::to_string(response->status));
  }
  const std::string& artifact = response->body;
  // `announced` is empty when no length was given or no start was reported. The size is then not
  // compared, and a truncated file is left to the signature check.
  if (announced && artifact.size() != *announced) {
    return make_error("the update download has " + std::to_string(artifact.size()) + " bytes, " +
                      std::to_string(*announced) + " were announced");
  }
  // Finished means that the bytes have arrived, not that the update is installed: verification and
  // replacement follow and can still fail.
  report(UpdateProgress{UpdateProgress::Kind::Finished, std::nullopt, 0});

  Result<minisign::PublicKey> key = update_key(options_.pubkey);
  if (!key.ok()) return make_error(key.error());
  Result<minisign::Signature> signature = offer_signature(offer);
  if (!signature.ok()) return make_error(signature.error());
  // This must stay ahead of write_file_atomic, so that the installed program is touched only after
  // both signatures have matched.
  if (Result<void> verified = minisign::verify(*key, *signature, artifact); !verified.ok()) {
    return make_error("the downloaded update is not correctly signed: " + verified.error());
  }

  // The old file's mode is read so that the new one stays executable. The mask 07777 drops the
  // file type and keeps the permission, setuid, setgid and sticky bits: 0100755 becomes 0755.
  struct stat current {};
  if (::stat(target->c_str(), &current) != 0) {
    return make_error("cannot read " + target->string() + ": " + reason(errno));
  }
  Result<void> replaced = write_file_atomic(*target, artifact, ReplaceOptions::fresh_with_mode(current.st_mode & 07777));
  if (!replaced.ok()) {
    return make_error("the update could not be installed: " + replaced.error());
  }
  return ok();
}

}  // namespace platform::net
