/*
 * Routes a page's fetch and update calls by plugin and operation name to one shared State, whose
 * mutex guards the client, the running fetches, the updater's options and the latest offer. Until
 * enable_http or enable_updater has set things up, the matching operations answer "not available".
 * A fetch is entered in a map, handed to the client and answered later from its completion
 * callback; cancel and page_gone find it through that same map. The updater operations run to
 * their end on the calling thread, and an install uses the offer that the latest check left
 * behind.
 */
#include "platform/gtk/net_plugins.h"

#include <map>
#include <mutex>

#include "platform/gtk/gtk_app.h"

#include "platform/plugins/base64_text.h"
#include "platform/plugins/http_client.h"
#include "platform/plugins/installed_program.h"
#include "platform/plugins/updater.h"
#include "platform/plugins/url_scope.h"

namespace platform::gtk {
namespace {

constexpr const char* kNotAvailable = "not available";

}  // namespace


namespace {

constexpr const char* kCookieJar = "http-cookies.txt";
constexpr const char* kUpdateTarget = "linux-x86_64";
constexpr const char* kProgressEvent = "mlg://update-progress";

// The match is exact and case-sensitive: "no-store" is found, "No-Store" gives nullopt, which
// makes request_from refuse the whole fetch.
std::optional<net::CacheMode> cache_mode(const std::string& name) {
  static const std::pair<const char*, net::CacheMode> kModes[] = {
      {"default", net::CacheMode::Default},         {"no-store", net::CacheMode::NoStore},
      {"reload", net::CacheMode::Reload},           {"no-cache", net::CacheMode::NoCache},
      {"force-cache", net::CacheMode::ForceCache},  {"only-if-cached", net::CacheMode::OnlyIfCached},
  };
  for (const auto& [text, mode] : kModes) {
    if (name == text) return mode;
  }
  return std::nullopt;
}

// The request a page's fetch arguments describe; none when a field has the wrong type.
std::optional<net::HttpRequest> request_from(const nlohmann::json& args) {
  // Of the fields read here, url alone is required. The others may be absent or null and then keep
  // what HttpRequest starts with, while a value of the wrong type refuses the request instead of
  // being skipped.
  net::HttpRequest request;
  auto method = args.find("method");
  if (method != args.end() && !method->is_null()) {
    if (!method->is_string()) return std::nullopt;
    request.method = method->get<std::string>();
  }
  auto url = args.find("url");
  if (url == args.end() || !url->is_string()) return std::nullopt;
  request.url = url->get<std::string>();
  auto headers = args.find("headers");
  if (headers != args.end() && !headers->is_null()) {
    if (!headers->is_array()) return std::nullopt;
    for (const nlohmann::json& pair : *headers) {
      // Headers come as [name, value] pairs, for example
      // [["Accept","text/html"],["Accept","text/plain"]], so their order and repeated names
      // survive, which an object's keys would not allow.
      if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) return std::nullopt;
      request.headers.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
    }
  }
  auto body = args.find("body");
  if (body != args.end() && !body->is_null()) {
    if (!body->is_string()) return std::nullopt;
    // The body travels as base64 because a JSON string holds text and a body may be any bytes.
    // Text that does not decode is an error, not an empty body.
    std::optional<std::string> bytes = plugins::base64_decode(body->get<std::string>());
    if (!bytes) return std::nullopt;
    request.body = std::move(*bytes);
  }
  auto cache = args.find("cache");
  if (cache != args.end() && !cache->is_null()) {
    if (!cache->is_string()) return std::nullopt;
    std::optional<net::CacheMode> mode = cache_mode(cache->get<std::string>());
    if (!mode) return std::nullopt;
    request.cache = *mode;
  }
  return request;
}

// Headers go back in the shape request_from reads, and the body as base64, so body bytes that are
// not UTF-8 survive the JSON text.
nlohmann::json response_json(const net::HttpResponse& response) {
  nlohmann::json headers = nlohmann::json::array();
  for (const auto& [name, value] : response.headers) headers.push_back(nlohmann::json::array({name, value}));
  return {{"status", response.status},
          {"statusText", response.status_text},
          {"url", response.url},
          {"headers", std::move(headers)},
          {"body", plugins::base64_encode(response.body)}};
}

// A rid of 7 is taken, while "7", 7.5 or a missing one gives nullopt, and the caller then refuses
// the call.
std::optional<int64_t> rid_of(const nlohmann::json& args) {
  auto it = args.find("rid");
  if (it == args.end() || !it->is_number_integer()) return std::nullopt;
  return it->get<int64_t>();
}

}  // namespace

struct NetPlugins::State {
  // One fetch of one page; `id` is known once the client took it.
  struct InFlight {
    // Tells this fetch from a later one under the same key: a page may use a rid again once the
    // earlier fetch has left the map.
    uint64_t serial = 0;
    std::optional<net::HttpClient::RequestId> id;
    // Remembers a cancel that came while id was still empty; fetch carries it out when the client
    // has returned the id.
    bool cancel_asked = false;
  };
  using Key = std::pair<uint64_t, int64_t>;  // page, the page's rid

  // Members are initialised in the order they are declared, so executable is set before installed
  // is worked out from it. Keep that order when moving fields.
  State(GtkApp& a, const Context& context, std::optional<std::filesystem::path> data, std::filesystem::path exe)
      : app(a), scope(context.http_scope), version(context.version), data_dir(std::move(data)),
        executable(std::move(exe)), installed(plugins::is_installed_program(executable, context.identifier)) {}

  GtkApp& app;
  const std::vector<std::string> scope;
  const std::string version;
  const std::optional<std::filesystem::path> data_dir;
  const std::filesystem::path executable;
  const bool installed;  // an installed copy: its package, not this program, updates it

  std::mutex mutex;                         // guards the fields below
  // Calls take the raw pointer under the mutex and use it after unlocking, so a client must not be
  // replaced while calls run.
  std::unique_ptr<net::HttpClient> http;    // made when the HTTP plugin is added
  std::map<Key, InFlight> in_flight;
  uint64_t next_serial = 1;
  std::optional<net::UpdaterOptions> updater;  // set when the updater plugin is added
  std::optional<net::UpdateOffer> pending;     // the offer of the latest check

  std::mutex install_mutex;  // one download and install at a time

  // The entry goes into the map before the client starts, so a completion that runs at once and a
  // cancel from another thread both find it.
  void fetch(const PageCall& call, const PluginReply& reply) {
    std::optional<int64_t> rid = rid_of(call.args);
    std::optional<net::HttpRequest> request = request_from(call.args);
    if (!rid || !request) {
      reply(make_error("invalid arguments for http.fetch"));
      return;
    }
    // With the page number in the key, two pages can each run a rid of 1 without meeting.
    const Key key{call.page, *rid};
    uint64_t serial = 0;
    net::HttpClient* client = nullptr;
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (!http) {
        reply(make_error(kNotAvailable));
        return;
      }
      // Replacing the entry instead would leave the first fetch running with nothing in the map to
      // cancel it by.
      if (in_flight.count(key) != 0) {
        reply(make_error("request " + std::to_string(*rid) + " is already running"));
        return;
      }
      serial = next_serial++;
      in_flight[key] = InFlight{serial, std::nullopt, false};
      client = http.get();
    }
    // This can run after fetch has returned, so it holds copies of key, serial and reply. It also
    // uses this, so State must outlive the client, an order the destructor of NetPlugins keeps.
    auto done = [this, key, serial, reply](Result<net::HttpResponse> r) {
      {
        std::lock_guard<std::mutex> lock(mutex);
        auto it = in_flight.find(key);
        // Erasing before the reply lets the page use the rid again as soon as it has its answer.
        if (it != in_flight.end() && it->second.serial == serial) in_flight.erase(it);
      }
      if (!r) {
        reply(make_error(r.error()));
        return;
      }
      reply(response_json(r.value()));
    };
    // The mutex is free here because done locks it: a client that finished the request before
    // start returned would otherwise deadlock.
    net::HttpClient::RequestId id = client->start(std::move(*request), done);
    bool cancel_now = false;
    {
      std::lock_guard<std::mutex> lock(mutex);
      auto it = in_flight.find(key);
      // The fetch may be over by now. Say rid 5 ran as serial 1, ended, and was started again as
      // serial 2: this step, still holding serial 1, must leave the new entry alone, or a cancel
      // would reach the wrong request.
      if (it != in_flight.end() && it->second.serial == serial) {
        it->second.id = id;
        cancel_now = it->second.cancel_asked;
      }
    }
    if (cancel_now) client->cancel(id);
  }

  // A rid that is not running is answered with null like one that is, so a cancel that crosses the
  // fetch's completion is no error for the page.
  Result<nlohmann::json> cancel(const PageCall& call) {
    std::optional<int64_t> rid = rid_of(call.args);
    if (!rid) return make_error("invalid arguments for http.cancel");
    std::optional<net::HttpClient::RequestId> id;
    net::HttpClient* client = nullptr;
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (!http) return make_error(kNotAvailable);
      auto it = in_flight.find(Key{call.page, *rid});
      if (it == in_flight.end()) return nlohmann::json(nullptr);
      // The entry stays in the map, and done removes it. If id is still empty, this mark is all
      // that is left for fetch to act on.
      it->second.cancel_asked = true;
      id = it->second.id;
      client = http.get();
    }
    if (id) client->cancel(*id);
    return nlohmann::json(nullptr);
  }

  // Marks and collects under the mutex, then cancels after releasing it, since a completion may
  // need the lock. Fetches without an id yet are just marked, and fetch cancels them itself.
  void page_gone(uint64_t page) {
    std::vector<net::HttpClient::RequestId> ids;
    net::HttpClient* client = nullptr;
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (!http) return;
      client = http.get();
      for (auto& [key, entry] : in_flight) {
        if (key.first != page) continue;
        entry.cancel_asked = true;
        if (entry.id) ids.push_back(*entry.id);
      }
    }
    for (net::HttpClient::RequestId id : ids) client->cancel(id);
  }

  Result<nlohmann::json> check() {
    std::optional<net::UpdaterOptions> options;
    {
      std::lock_guard<std::mutex> lock(mutex);
      options = updater;
    }
    if (!options) return make_error(kNotAvailable);
    // Works on a copy of the options with the mutex released, so a slow feed does not hold up
    // fetches and cancels.
    net::Updater updater_now(*options);
    Result<std::optional<net::UpdateOffer>> found = updater_now.check();
    std::lock_guard<std::mutex> lock(mutex);
    if (!found) {
      // A failed check also drops the offer of an earlier one, so an install then asks for a new
      // check.
      pending.reset();
      return make_error(found.error());
    }
    pending = found.value();
    if (!pending) return nlohmann::json(nullptr);
    return nlohmann::json{{"version", pending->version},
                          {"currentVersion", version},
                          {"notes", pending->notes},
                          {"date", pending->published}};
  }

  // What this copy can do with an update, whether or not one is out.
  Result<nlohmann::json> can_install() {
    std::optional<net::UpdaterOptions> options;
    {
      std::lock_guard<std::mutex> lock(mutex);
      options = updater;
    }
    if (!options) return make_error(kNotAvailable);
    // An empty block means that nothing stands in the way. Both answers carry the same three keys,
    // so the page need not test which are present.
    std::optional<net::InstallBlock> block = net::install_block(*options);
    if (!block) return nlohmann::json{{"canInstall", true}, {"package", false}, {"reason", ""}};
    return nlohmann::json{{"canInstall", false}, {"package", block->by_package}, {"reason", block->reason}};
  }

  Result<nlohmann::json> download_and_install(const std::string& label) {
    // Held for the whole download, so a second install waits here. The other mutex is taken just
    // briefly inside it; taking the two in the opposite order elsewhere could deadlock.
    std::lock_guard<std::mutex> one_at_a_time(install_mutex);
    std::optional<net::UpdaterOptions> options;
    std::optional<net::UpdateOffer> offer;
    {
      std::lock_guard<std::mutex> lock(mutex);
      options = updater;
      // A copy, so a check that ends during the download can replace pending without changing what
      // is being installed.
      offer = pending;
    }
    if (!options) return make_error(kNotAvailable);
    if (!offer) return make_error("no update pending: check for one first");
    net::Updater updater_now(*options);
    // Holds label by reference, so it must not be kept beyond this call.
    auto progress = [this, &label](const net::UpdateProgress& p) {
      nlohmann::json payload;
      switch (p.kind) {
        case net::UpdateProgress::Kind::Started:
          // A size that is not known is sent as null, which the page can tell from a length of 0.
          payload = {{"event", "Started"},
                     {"contentLength", p.content_length ? nlohmann::json(*p.content_length) : nlohmann::json(nullptr)}};
          break;
        case net::UpdateProgress::Kind::Chunk:
          payload = {{"event", "Progress"}, {"chunkLength", p.chunk}};
          break;
        case net::UpdateProgress::Kind::Finished:
          payload = {{"event", "Finished"}};
          break;
      }
      (void)app.emit_to(label, kProgressEvent, payload.dump());
    };
    Result<void> installed = updater_now.download_and_install(*offer, progress);
    if (!installed) return make_error(installed.error());
    return nlohmann::json(nullptr);
  }
};

NetPlugins::NetPlugins(GtkApp& app, const Context& context, std::optional<std::filesystem::path> data_dir,
                       std::filesystem::path executable)
    : state_(std::make_unique<State>(app, context, std::move(data_dir), std::move(executable))) {}

NetPlugins::~NetPlugins() {
  // The client is moved out under the mutex but destroyed after its release: a completion that
  // runs while the client's thread is being joined locks the same mutex. State itself goes after
  // this body, so such a completion still finds it.
  std::unique_ptr<net::HttpClient> client;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    client = std::move(state_->http);
  }
  client.reset();  // cancels what runs and joins the client's thread; answers go nowhere by then
}

void NetPlugins::enable_http() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  // A second call keeps the client and its running requests. Without a data directory there is no
  // place for the cookie jar, so http stays null and fetches are refused.
  if (state_->http || !state_->data_dir) return;
  net::HttpClientOptions options{net::UrlScope(state_->scope), *state_->data_dir / kCookieJar};
  state_->http = std::make_unique<net::HttpClient>(std::move(options));
}

void NetPlugins::enable_updater(std::vector<std::string> endpoints, std::string pubkey) {
  // A later call replaces the options as a whole, while a check or install already running goes on
  // with its own copy.
  std::lock_guard<std::mutex> lock(state_->mutex);
  net::UpdaterOptions options;
  options.endpoints = std::move(endpoints);
  options.pubkey = std::move(pubkey);
  options.current_version = state_->version;
  options.target = kUpdateTarget;
  options.executable = state_->executable;
  options.installed_by_package = state_->installed;
  state_->updater = std::move(options);
}

void NetPlugins::call(const PageCall& call, const PluginReply& reply) {
  // fetch gets the reply itself because it answers later. The other operations are answered before
  // this returns, so a check or an install keeps the calling worker thread busy until it ends.
  if (call.plugin == "http" && call.op == "fetch") {
    state_->fetch(call, reply);
  } else if (call.plugin == "http" && call.op == "cancel") {
    reply(state_->cancel(call));
  } else if (call.plugin == "updater" && call.op == "check") {
    reply(state_->check());
  } else if (call.plugin == "updater" && call.op == "can_install") {
    reply(state_->can_install());
  } else if (call.plugin == "updater" && call.op == "download_and_install") {
    reply(state_->download_and_install(call.label));
  } else {
    reply(make_error(kNotAvailable));
  }
}

void NetPlugins::page_gone(uint64_t page) { state_->page_gone(page); }


}  // namespace platform::gtk
