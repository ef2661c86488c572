/*
 * Turns the host names of the build settings and a fixed table of operation names into what limits
 * the pages: a policy string, a permission table and two lists of URL patterns. Each public
 * function takes no input and builds its result anew, so they can be called in any order. The
 * policy and the HTTP allow-list name their hosts separately: a host added to one does not reach
 * the other.
 */
#include "shell/web_config.h"

#include "build_settings.h"

namespace shell {
namespace {

std::string https(const char* host) { return std::string("https://") + host; }
// The wildcard stands for at least one label: in a content security policy, "cards.example" given
// here covers "a.cards.example" but not "cards.example" itself, which needs its own `https` entry.
std::string https_any_below(const char* domain) { return std::string("https://*.") + domain; }

// Sources are copied as they are, so keywords must bring their own single quotes, as "'self'"
// does; without them the policy would read a host name. An empty list would leave the bare name,
// which browsers take as allowing nothing.
std::string directive(const char* name, const std::vector<std::string>& sources) {
  std::string out = name;
  for (const std::string& s : sources) out += " " + s;
  return out;
}

// The framework's operations by family, as the pages' messages name them.
struct Family {
  const char* name;
  std::vector<const char*> operations;
};

// Built on the first call and kept for the life of the program, so the reference stays valid. The
// same operation name may stand in several families, as "close" does under "window" and
// "resources"; the family name keeps the grants apart.
const std::vector<Family>& granted_families() {
  static const std::vector<Family> kFamilies = {
      {"app", {"name", "version", "identifier", "framework_version", "bundle_type", "supports_multiple_windows",
               "register_listener", "remove_listener"}},
      {"event", {"emit", "emit_to", "listen", "unlisten"}},
      {"window",
       {"close", "hide", "show", "set_always_on_top", "set_focus", "set_fullscreen", "set_position", "set_size",
        "start_dragging", "start_resize_dragging", "unminimize", "internal_toggle_maximize", "activity_name",
        "available_monitors", "current_monitor", "cursor_position", "get_all_windows", "inner_position",
        "inner_size", "is_always_on_top", "is_closable", "is_decorated", "is_enabled", "is_focused",
        "is_fullscreen", "is_maximizable", "is_maximized", "is_minimizable", "is_minimized", "is_resizable",
        "is_visible", "monitor_from_point", "outer_position", "outer_size", "primary_monitor", "scale_factor",
        "scene_identifier", "theme", "title", "composited"}},
      {"webview", {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"}},
      {"image", {"new", "from_bytes", "from_path", "rgba", "size"}},
      {"menu",
       {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new", "popup",
        "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu", "set_as_help_menu",
        "set_as_window_menu", "set_as_windows_menu", "set_checked", "set_enabled", "set_icon",
        "set_text", "text"}},
      {"tray",
       {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_icon_with_as_template",
        "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip",
        "set_visible"}},
      {"path", {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
                "resolve_directory"}},
      {"resources", {"close"}},
      {"autostart", {"enable", "disable", "is_enabled"}},
      {"deep-link", {"get_current"}},
      {"http", {"fetch", "fetch_send", "fetch_read_body", "fetch_cancel", "fetch_cancel_body", "cancel"}},
      {"opener", {"open_url", "reveal_item_in_dir"}},
      {"process", {"exit", "restart"}},
      {"store", {"load", "get_store", "get", "set", "has", "delete", "clear", "reset", "keys", "values",
                 "entries", "length", "reload", "save"}},
      {"updater", {"check", "can_install", "download", "install", "download_and_install"}},
  };
  return kFamilies;
}

}  // namespace

std::string content_security_policy() {
  using namespace build_settings;
  const std::vector<std::string> site = {https(kSiteHost), https(kSiteWwwHost), https(kSiteMirrorHost)};
  const std::vector<std::string> video = {https(kVideoEmbedHost), https(kVideoHost)};
  const std::vector<std::string> card_images = {https(kCardApiHost), https_any_below(kCardImageDomain),
                                                https(kCardImageHost)};

  // The image hosts are repeated here because img-src covers only images loaded as images; a page
  // that fetches the same address by script is held to connect-src.
  std::vector<std::string> connect = {"'self'"};
  connect.insert(connect.end(), card_images.begin(), card_images.end());
  connect.insert(connect.end(), site.begin(), site.end());
  connect.push_back(https(kBackendHost));
  connect.insert(connect.end(), video.begin(), video.end());

  // "'self'" does not cover the data: and blob: schemes, so images made in the page need them
  // listed.
  std::vector<std::string> img = {"'self'", "data:", "blob:", "asset:", "https://asset.localhost"};
  img.insert(img.end(), card_images.begin(), card_images.end());
  img.push_back(https(kCardLegacyImageHost1));
  img.push_back(https(kCardLegacyImageHost2));
  img.insert(img.end(), site.begin(), site.end());
  // The spoiler hosts are listed for images alone: pages can show their pictures but not connect
  // to them or frame them.
  img.push_back(https(kSpoilerHost));
  img.push_back(https(kSpoilerWwwHost));
  img.push_back(https(kVideoThumbHost));
  img.push_back(https_any_below(kVideoThumbDomain));

  std::vector<std::string> frame = {"'self'"};
  frame.insert(frame.end(), site.begin(), site.end());
  frame.insert(frame.end(), video.begin(), video.end());

  std::vector<std::string> media = {"'self'"};
  media.insert(media.end(), video.begin(), video.end());
  media.push_back(https_any_below(kVideoStreamDomain));

  // A kind of resource without a directive of its own, such as fonts, falls back to default-src
  // and so to the page's own origin. Inline styles are allowed while script-src has no such
  // keyword. child-src takes the same list as frame-src, so a change to `frame` reaches both.
  const std::vector<std::string> directives = {
      directive("default-src", {"'self'"}),
      directive("connect-src", connect),
      directive("img-src", img),
      directive("style-src", {"'self'", "'unsafe-inline'"}),
      directive("script-src", {"'self'"}),
      directive("frame-src", frame),
      directive("media-src", media),
      directive("child-src", frame),
  };
  std::string out;
  for (const std::string& d : directives) {
    if (!out.empty()) out += "; ";
    out += d;
  }
  return out;
}

platform::PermissionTable permission_table() {
  platform::PermissionTable table;
  for (const Family& family : granted_families()) {
    // The key is family, dot, operation: "window" and "close" give "window.close". Pages must ask
    // by exactly this text, so renaming a family changes the key of each operation in it.
    for (const char* op : family.operations) table.grant(std::string(family.name) + "." + op, kPageWindowLabels);
  }
  return table;
}

std::vector<std::string> http_allow_list() {
  using namespace build_settings;
  std::vector<std::string> out;
  for (const std::string& origin :
       {https(kCardApiHost), https_any_below(kCardImageDomain), https(kCardImageHost), https(kCardLegacyImageHost1),
        https(kCardLegacyImageHost2), https(kSiteHost), https(kSiteWwwHost), https(kSiteMirrorHost)}) {
    // The suffix widens an origin to the paths below it, since these patterns describe whole URLs
    // where the policy's sources name only origins.
    out.push_back(origin + "/**");
  }
  return out;
}

// The scheme decides here, not the host: any web address matches, while a scheme without an entry,
// such as file:, matches none of the patterns.
std::vector<std::string> opener_scope() { return {"mailto:*", "tel:*", "http://*", "https://*"}; }

}  // namespace shell
