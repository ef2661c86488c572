// The web part of the built-in configuration: the policy's directives, the permission table and the
// scopes, as the framework applies them.

#include "shell/web_config.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "shell/config.h"

namespace {

using ::testing::ElementsAre;

// Cuts `text` at each `sep` and keeps empty pieces, so the result holds at least one element, even
// for an empty `text`; callers can read `words[0]` without a check. `sep` must not be empty, since
// the search would then match at `start` again and again without moving on.
std::vector<std::string> split(const std::string& text, const std::string& sep) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t end = text.find(sep, start);
    // For the last piece `end` is npos and the count is far too large, but substr stops at the end
    // of the text. With "a; b" and "; ", `end` is 1 and `start` becomes 3; the next search finds
    // nothing and substr(3, ...) gives "b".
    out.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return out;
    start = end + sep.size();
  }
}

TEST(WebConfig, PolicyHasEightDirectivesOfHttpsSources) {
  const std::string policy = shell::content_security_policy();
  std::vector<std::string> names;
  // A trailing "; " in the policy would yield an empty directive here, and its empty name would
  // fail the list of names below.
  for (const std::string& d : split(policy, "; ")) {
    std::vector<std::string> words = split(d, " ");
    names.push_back(words[0]);
    for (size_t i = 1; i < words.size(); ++i) {
      const std::string& s = words[i];
      bool keyword = s.front() == '\'' || s == "data:" || s == "blob:" || s == "asset:";
      EXPECT_TRUE(keyword || s.rfind("https://", 0) == 0) << d;
    }
  }
  // The order matters as well as the names: the indexes into `directives` below rely on it.
  EXPECT_THAT(names, ElementsAre("default-src", "connect-src", "img-src", "style-src", "script-src", "frame-src",
                                 "media-src", "child-src"));
  // child-src repeats frame-src; the hosted backend is reachable by the pages' own fetch only.
  std::vector<std::string> directives = split(policy, "; ");
  // Cutting at the first space drops the directive's name, so only the source lists are compared.
  EXPECT_EQ(directives[7].substr(directives[7].find(' ')), directives[5].substr(directives[5].find(' ')));
  EXPECT_NE(directives[1].find("https://marrowlight.supabase.co"), std::string::npos);
  // One search covers both hosts, so they must stand side by side in this order.
  EXPECT_NE(directives[1].find("https://api.scryfall.com https://*.scryfall.io"), std::string::npos);
  EXPECT_EQ(directives[2].find("https://marrowlight.supabase.co"), std::string::npos);
  // The whole directive is compared, so one more script source of any kind fails here.
  EXPECT_EQ(directives[4], "script-src 'self'");
}

TEST(WebConfig, ScopesHoldTheEightHttpHostsAndTheFourOpenerPatterns) {
  EXPECT_THAT(shell::http_allow_list(),
              ElementsAre("https://api.scryfall.com/**", "https://*.scryfall.io/**", "https://cards.scryfall.io/**",
                          "https://img.scryfall.com/**", "https://c1.scryfall.com/**", "https://marrowlight.app/**",
                          "https://www.marrowlight.app/**", "https://marrowlight.pages.dev/**"));
  EXPECT_THAT(shell::opener_scope(), ElementsAre("mailto:*", "tel:*", "http://*", "https://*"));
  platform::Context ctx = shell::build_context(nullptr, 0);
  // The context must carry the same list as the function, so the literal hosts checked above hold
  // for it too.
  EXPECT_EQ(ctx.http_scope, shell::http_allow_list());
  EXPECT_EQ(ctx.content_security_policy, shell::content_security_policy());
}

TEST(WebConfig, PermissionTableGrantsEveryOperationToTheFiveWindowsOnly) {
  const platform::PermissionTable table = shell::permission_table();
  const std::vector<std::string> operations = {
      "store.load",      "store.save",        "store.entries",   "http.fetch",     "http.cancel",
      "opener.open_url", "opener.reveal_item_in_dir",            "process.exit",   "process.restart",
      "updater.check",   "updater.download_and_install",         "updater.can_install",         "autostart.enable", "deep-link.get_current",
      "app.version",     "event.emit",        "event.emit_to",   "window.hide",    "window.set_fullscreen",
      "window.start_resize_dragging",         "window.primary_monitor",            "window.composited", "menu.new",
      "tray.set_tooltip", "path.join"};
  for (const std::string& op : operations) {
    for (const char* label : {"main", "overlay", "presence", "presence-menu", "toast"}) {
      EXPECT_TRUE(table.allows(label, op)) << label << " " << op;
    }
    // Near misses of granted labels: different case, a trailing space, an empty label and a longer
    // name starting with "presence-menu". Labels must match whole and exactly.
    for (const char* label : {"settings", "Main", "main ", "", "presence-menu2"}) {
      EXPECT_FALSE(table.allows(label, op)) << label << " " << op;
    }
  }
  // Operations that are not granted: creating windows, the other setters, the window-state plugin,
  // scheme registration, opening a local path.
  for (const char* op : {"window.create", "window.set_title", "window.minimize", "window.set_decorations",
                         "webview.create_webview", "window-state.save_window_state", "deep-link.register",
                         "opener.open_path", "store.drop", "process.kill"}) {
    EXPECT_FALSE(table.granted(op)) << op;
  }
}

}  // namespace
