// Reading the embedded table: request paths, lookups, decompression and the served policy. The table
// is the one built from tests/gtk/pages, so its contents can be compared with the files themselves.

#include <glib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "html_scripts.h"
#include "platform/assets/asset_reader.h"
#include "platform/assets/asset_table.h"

namespace {

namespace assets = platform::assets;

// Binary mode keeps line ends as they are on disk, so comparisons and hashes cover the exact
// bytes. The name is relative to the pages folder, without a leading slash. A file that cannot be
// opened reads as an empty string, not as an error.
std::string read_page_file(const std::string& name) {
  std::ifstream in(std::string(MLG_TEST_PAGES_DIR) + "/" + name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Builds a source expression as a Content-Security-Policy writes it: the base64 of the raw 32-byte
// digest, not of its hex form, with the single quotes as part of the text. The table's hashes are
// compared with this string whole, so prefix and quotes must match too.
std::string policy_hash(const std::string& text) {
  GChecksum* sum = g_checksum_new(G_CHECKSUM_SHA256);
  g_checksum_update(sum, reinterpret_cast<const guchar*>(text.data()), static_cast<gssize>(text.size()));
  guint8 digest[32];
  gsize length = sizeof(digest);
  g_checksum_get_digest(sum, digest, &length);
  g_checksum_free(sum);
  gchar* b64 = g_base64_encode(digest, length);
  std::string out = std::string("'sha256-") + b64 + "'";
  g_free(b64);
  return out;
}

TEST(AssetReader, RequestPathsNameTableKeys) {
  struct Case {
    const char* request;
    std::optional<std::string> key;
  };
  // The query and fragment are cut off, percent escapes are decoded, a missing leading slash is
  // added, and a path ending in a slash gets index.html. A path without that slash stays as it is,
  // because the key alone cannot tell a folder from a file; find_served settles that. An escape
  // that is cut short, is not hexadecimal or decodes to a zero byte gives no key at all.
  const Case cases[] = {
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/?x=1", "/index.html"},
      {"/index.html#/overlay", "/index.html"},
      {"/assets/app.js?v=3#top", "/assets/app.js"},
      {"/data%20file.json", "/data file.json"},
      {"/%E2%80%94", "/\xE2\x80\x94"},
      {"assets/a.css", "/assets/a.css"},
      {"/glimmerfen/", "/glimmerfen/index.html"},
      {"/glimmerfen/?shell=play", "/glimmerfen/index.html"},
      {"/glimmerfen", "/glimmerfen"},
      {"/a%2", std::nullopt},
      {"/a%zz", std::nullopt},
      {"/a%00b", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(assets::request_path(c.request), c.key) << c.request;
}

// Table paths begin with a slash and read_page_file takes names without one, hence the substr(1).
TEST(AssetReader, EveryTableEntryDecompressesToItsFile) {
  ASSERT_GT(platform::kEmbeddedAssetCount, 0u);
  for (size_t i = 0; i < platform::kEmbeddedAssetCount; ++i) {
    const platform::EmbeddedAsset& a = platform::kEmbeddedAssets[i];
    auto bytes = assets::decompress(a);
    ASSERT_TRUE(bytes.ok()) << a.path;
    EXPECT_EQ(bytes.value(), read_page_file(std::string(a.path).substr(1))) << a.path;
  }
  const platform::EmbeddedAsset* html =
      assets::find_asset(platform::kEmbeddedAssets, platform::kEmbeddedAssetCount, "/bridge.html");
  ASSERT_NE(html, nullptr);
  EXPECT_STREQ(html->mime, "text/html");
  // Lookups match the whole key: neither a shortened name nor one without its leading slash finds
  // the page.
  EXPECT_EQ(assets::find_asset(platform::kEmbeddedAssets, platform::kEmbeddedAssetCount, "/bridge.htm"), nullptr);
  EXPECT_EQ(assets::find_asset(platform::kEmbeddedAssets, platform::kEmbeddedAssetCount, "bridge.html"), nullptr);
}

// find_served tries more than find_asset does: "/folder" is no key itself, yet it leads to
// "/folder/index.html". An exact key still answers itself, and nothing is added to a path that
// already ends in a slash.
TEST(AssetReader, AFolderWithoutItsSlashServesItsPage) {
  const auto served = [](const char* path) {
    const platform::EmbeddedAsset* a =
        assets::find_served(platform::kEmbeddedAssets, platform::kEmbeddedAssetCount, path);
    return a == nullptr ? std::string("none") : std::string(a->path);
  };
  EXPECT_EQ(served("/folder"), "/folder/index.html");
  EXPECT_EQ(served("/folder/index.html"), "/folder/index.html");
  EXPECT_EQ(served("/bridge.html"), "/bridge.html");
  EXPECT_EQ(served("/folder/"), "none") << "request_path already names the index of a path with its slash";
  EXPECT_EQ(served("/bridge.html/"), "none");
  EXPECT_EQ(served("/nothing"), "none");
}

TEST(AssetReader, DamagedStreamIsAnError) {
  const platform::EmbeddedAsset* js =
      assets::find_asset(platform::kEmbeddedAssets, platform::kEmbeddedAssetCount, "/bridge.js");
  ASSERT_NE(js, nullptr);
  // The damage is done to copies of the entry, so the shared table stays intact for the other
  // tests.
  platform::EmbeddedAsset truncated = *js;
  truncated.brotli_size /= 2;
  EXPECT_FALSE(assets::decompress(truncated).ok());
  platform::EmbeddedAsset wrong_length = *js;
  // Here the stream itself is whole, but it yields one byte less than the entry declares, which
  // must count as damage as well.
  wrong_length.size += 1;
  EXPECT_FALSE(assets::decompress(wrong_length).ok());
}

TEST(AssetReader, TableHashesScriptFilesForAllAndInlineScriptsPerPage) {
  std::vector<std::string> global(platform::kScriptHashes, platform::kScriptHashes + platform::kScriptHashCount);
  std::vector<std::string> expected;
  // Every script file of the test pages.
  for (const auto& entry : std::filesystem::directory_iterator(MLG_TEST_PAGES_DIR)) {
    // The iterator does not go into subfolders, so a script placed in one would not be expected
    // here.
    if (entry.path().extension() == ".js") expected.push_back(policy_hash(read_page_file(entry.path().filename())));
  }
  // Without this floor, an empty or wrong folder could match an empty table and the test would
  // prove nothing.
  ASSERT_GE(expected.size(), 4u);
  // Directory order is unspecified, so both lists are sorted before comparing. They are compared
  // as whole lists: a missing, extra or repeated hash fails.
  std::sort(global.begin(), global.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(global, expected);

  std::vector<std::string> inline_scripts = embed::inline_scripts(read_page_file("bridge.html"));
  ASSERT_EQ(inline_scripts,
            (std::vector<std::string>{"window.hashedInlineRan = true;", "\nwindow.crlfInlineRan = true;\n"}));
  // Only pages with inline scripts have an entry of their own, which leaves bridge.html as the
  // single one.
  ASSERT_EQ(platform::kPageScriptHashCount, 1u);
  const platform::PageScriptHashes& page = platform::kPageScriptHashes[0];
  EXPECT_STREQ(page.path, "/bridge.html");
  ASSERT_EQ(page.count, 2u);
  EXPECT_EQ(page.hashes[0], policy_hash(inline_scripts[0]));
  EXPECT_EQ(page.hashes[1], policy_hash(inline_scripts[1]));
}

TEST(AssetReader, PageAdmitsGlobalHashesAndOnlyItsOwn) {
  const char* const global[] = {"'g1'", "'g2'"};
  const char* const a_hashes[] = {"'a1'"};
  const char* const b_hashes[] = {"'b1'", "'b2'"};
  const platform::PageScriptHashes pages[] = {{"/a.html", a_hashes, 1}, {"/b/index.html", b_hashes, 2}};
  using List = std::vector<std::string>;
  auto admitted = [&](const char* path) {
    // The result holds plain pointers; copying them into strings makes the comparison go by text
    // and not by address. Order counts too: the global hashes come first, then those of the page.
    std::vector<const char*> raw = assets::hashes_for_page(global, 2, pages, 2, path);
    return List(raw.begin(), raw.end());
  };
  EXPECT_EQ(admitted("/a.html"), (List{"'g1'", "'g2'", "'a1'"}));
  EXPECT_EQ(admitted("/b/index.html"), (List{"'g1'", "'g2'", "'b1'", "'b2'"}));
  // A page without an entry gets the global hashes alone, never those of another page.
  EXPECT_EQ(admitted("/index.html"), (List{"'g1'", "'g2'"}));
}

TEST(AssetReader, InlineScriptsAreFoundAsWritten) {
  struct Case {
    const char* html;
    std::vector<std::string> scripts;
  };
  // A script with a src has no inline text, while data-src is a different attribute and does not
  // count as one. Commented-out scripts and longer tag names are passed over, and an unterminated
  // script runs to the end of the input. In the last case "\r\n" becomes one line feed and "\r\r"
  // becomes two.
  const Case cases[] = {
      {"<script>a()</script><SCRIPT type=\"module\">b()</SCRIPT>", {"a()", "b()"}},
      {"<script src=\"/x.js\"></script><script data-src=1>c()</script>", {"c()"}},
      {"<script type=module src='/m.js'></script>", {}},
      {"<!-- <script>hidden()</script> --><script>\n shown()\n</script>", {"\n shown()\n"}},
      {"<scripts>not()</scripts>", {}},
      {"<script>unterminated()", {"unterminated()"}},
      // Line ends as the browser's parser leaves them, which is the text it hashes.
      {"<script>\r\na();\r\rb();\r</script>", {"\na();\n\nb();\n"}},
  };
  for (const Case& c : cases) EXPECT_EQ(embed::inline_scripts(c.html), c.scripts) << c.html;
}

TEST(AssetReader, PolicyGetsTheHashesInScriptSrc) {
  const char* const hashes[] = {"'sha256-AAA='", "'sha256-BBB='"};
  struct Case {
    const char* policy;
    const char* served;
  };
  // Hashes go to the end of script-src, or into a new script-src at the end of the policy when
  // there is none. Directive names are matched whole, so script-src-elem does not stand in for it.
  // Rebuilding also drops empty directives and doubled spaces, and an empty policy stays empty and
  // gains no directive.
  const Case cases[] = {
      {"default-src 'self'; script-src 'self'; img-src data:",
       "default-src 'self'; script-src 'self' 'sha256-AAA=' 'sha256-BBB='; img-src data:"},
      {"script-src 'self'", "script-src 'self' 'sha256-AAA=' 'sha256-BBB='"},
      {"default-src 'self';  img-src data: ;", "default-src 'self'; img-src data:; script-src 'self' 'sha256-AAA=' 'sha256-BBB='"},
      {"default-src 'self'; script-src-elem 'self'",
       "default-src 'self'; script-src-elem 'self'; script-src 'self' 'sha256-AAA=' 'sha256-BBB='"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(assets::policy_with_hashes(c.policy, hashes, 2), c.served) << c.policy;
}

}  // namespace
