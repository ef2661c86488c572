/*
 * Tests the updater against real HTTPS servers and real minisign signatures. A test publishes a
 * build and a feed as files in the lab's folder, passes the feed's URL to an Updater, and calls
 * check() and then download_and_install(), or hands the latter an offer it made itself. Failures
 * are matched by a fragment of the error text, and most failing cases end by confirming that the
 * installed executable and its folder are unchanged. The fixture makes a new folder, key and
 * executable for each test, while the lab and its request log are shared, so published names carry
 * the test's name.
 */
#include "platform/plugins/updater.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "net/net_lab.h"
#include "net/signing_key.h"

namespace platform::net {
namespace {

using net_test::Lab;
using net_test::SigningKey;

// The versions in the tests are chosen around this one. "3.10.0" is newer by number although it
// sorts before "3.9.9" as text.
constexpr const char* kCurrent = "3.9.9";
// An unusual mode, so an update that gave the new file default permissions would show.
constexpr mode_t kOddMode = 0751;

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Sorted because directory iteration has no fixed order. Hidden files are listed too, so a
// leftover temporary file would be seen.
std::vector<std::string> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Names the running test in a form that fits a URL path, such as
// "UpdaterTest-BadFeedsFailClearly". Call it only while a test runs; outside one, GoogleTest has
// no current test info.
std::string token() {
  const auto* info = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "-" + info->name();
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '-';
  }
  return name;
}

// Unmounts a folder when the test leaves, however it leaves.
struct MountedFolder {
  std::filesystem::path folder;
  ~MountedFolder() { ::umount(folder.c_str()); }
};

// Each test gets its own install folder holding one executable, and a key pair that signs its
// builds. The order in SetUp matters: the lab must be up before folders can be made in it, and the
// key must exist before options() or signature_b64() is used.
class UpdaterTest : public testing::Test {
 protected:
  void SetUp() override {
    Lab& lab = Lab::get();
    // A failed assertion here ends SetUp, and GoogleTest then skips the test body, so no test runs
    // against a half-built lab.
    ASSERT_TRUE(lab.error().empty()) << lab.error();
    folder_ = lab.make_folder("updater");
    key_ = std::make_unique<SigningKey>(folder_ / "key");
    ASSERT_TRUE(key_->error().empty()) << key_->error();
    install_dir_ = folder_ / "install";
    std::filesystem::create_directories(install_dir_);
    executable_ = install_dir_ / "marrowlight";
    // Short and unlike the new build, so reading the executable back tells at once which of the
    // two is installed.
    old_build_ = "#!/bin/sh\necho the running build\n";
    write_file(executable_, old_build_);
    ::chmod(executable_.c_str(), kOddMode);
    // Large enough for several progress chunks.
    for (int i = 0; i < 700000; ++i) new_build_ += static_cast<char>((i * 131 + i / 977) % 256);
  }

  // Publishes `bytes` as a file served by the lab; answers its name.
  std::string publish(const std::string& suffix, const std::string& bytes) {
    // The test's name comes first, so a search of the request log finds this test's files and not
    // those of others.
    std::string name = token() + "-" + suffix;
    write_file(Lab::get().files_dir() / name, bytes);
    return name;
  }

  // Writes the bytes to a numbered file, signs that file and encodes the whole signature text as
  // the feed carries it. The comment is covered by the signature, which is what ties a build to a
  // version and target.
  std::string signature_b64(const std::string& bytes, const std::string& comment, bool legacy = false) {
    std::filesystem::path file = folder_ / ("signed-" + std::to_string(++signed_));
    write_file(file, bytes);
    std::string text = key_->sign(file, comment, legacy);
    // EXPECT rather than ASSERT, because ASSERT can only be used in functions that return void.
    EXPECT_FALSE(text.empty()) << key_->error();
    return net_test::base64(text);
  }

  // For "3.10.0" this gives "timestamp:1765000000 version:3.10.0 target:linux-x86_64". The updater
  // compares the version and target in it with the offer.
  static std::string comment_for(const std::string& version, const std::string& target = "linux-x86_64") {
    return "timestamp:1765000000 version:" + version + " target:" + target;
  }

  // A complete feed with one target. Tests that need a broken one change a field of this result,
  // so the rest stays valid.
  static nlohmann::json feed(const std::string& version, const std::string& url, const std::string& minisig) {
    return {{"version", version},
            {"notes", "Faster overlay"},
            {"published", "2026-12-01T10:00:00Z"},
            {"targets", {{"linux-x86_64", {{"url", url}, {"minisig", minisig}}}}}};
  }

  // A feed for version `version` offering the new build, correctly signed; answers its URL.
  std::string good_feed(const std::string& version, bool legacy = false) {
    // Publishes two files: the build, offered from cdn.test, and the feed that points to it, read
    // from site.test. Feed and build therefore come from different hosts.
    std::string artifact = publish("app-" + version, new_build_);
    nlohmann::json doc =
        feed(version, "https://cdn.test/files/" + artifact, signature_b64(new_build_, comment_for(version), legacy));
    return "https://site.test/files/" + publish("feed-" + version + ".json", doc.dump());
  }

  UpdaterOptions options(std::vector<std::string> endpoints) {
    UpdaterOptions opts;
    opts.endpoints = std::move(endpoints);
    // The key of this test alone, so a signature made by any other key must be refused.
    opts.pubkey = key_->public_key_base64();
    opts.current_version = kCurrent;
    opts.executable = executable_;
    opts.stall_timeout = std::chrono::seconds(15);
    return opts;
  }

  // The executable is as it was and nothing else was left beside it.
  void expect_untouched() {
    EXPECT_EQ(read_file(executable_), old_build_);
    // Also catches a partial download or temporary file left next to the executable.
    EXPECT_EQ(names_in(install_dir_), std::vector<std::string>{"marrowlight"});
  }

  std::filesystem::path folder_, install_dir_, executable_;
  std::unique_ptr<SigningKey> key_;
  std::string old_build_, new_build_;
  // Numbers the files signature_b64() writes, so one test can sign several builds.
  int signed_ = 0;
};

// Checks version ordering through complete, correctly signed feeds, so nothing but the version can
// make the difference.
TEST_F(UpdaterTest, OnlyAStrictlyNewerVersionIsAnUpdate) {
  struct VersionCase {
    const char* version;
    bool update;
  };
  // Numbers compare as numbers, so 3.10.0 is above 3.9.9. A pre-release comes before its release:
  // 3.9.9-rc.1 is older than 3.9.9, yet 4.0.0-beta.1 is newer. Build metadata after "+" does not
  // count, so 3.9.9+rebuild is no update. A leading "v" is accepted.
  const VersionCase cases[] = {{"3.10.0", true},      {"4.0.0-beta.1", true},   {"v3.9.10", true},
                               {"3.9.9", false},      {"3.9.9+rebuild", false}, {"3.9.8", false},
                               {"3.9.9-rc.1", false}, {"2.0.0", false}};
  for (const auto& c : cases) {
    Updater updater(options({good_feed(c.version)}));
    Result<std::optional<UpdateOffer>> offer = updater.check();
    // Having nothing newer is a success with an empty offer, not an error.
    ASSERT_TRUE(offer.ok()) << c.version << ": " << offer.error();
    ASSERT_EQ(offer->has_value(), c.update) << c.version;
    if (c.update) {
      // The version is handed on as the feed wrote it, so "v3.9.10" keeps its "v".
      EXPECT_EQ((*offer)->version, c.version);
      EXPECT_EQ((*offer)->notes, "Faster overlay");
      EXPECT_EQ((*offer)->published, "2026-12-01T10:00:00Z");
    }
  }
}

// Each case puts an endpoint that fails in its own way ahead of a good one; check() must move on
// and still find 3.10.0.
TEST_F(UpdaterTest, TriesEndpointsInOrder) {
  std::string good = good_feed("3.10.0");
  std::string not_json = "https://site.test/files/" + publish("broken.json", "<html>maintenance</html>");
  struct EndpointCase {
    const char* what;
    std::vector<std::string> endpoints;
  };
  // The cases cover an HTTP error, a body that is not JSON, a missing file, a plain http URL, a
  // certificate no authority signed, and a body of 1100000 bytes, which is over the feed limit.
  const EndpointCase cases[] = {
      {"primary answers 500", {"https://site.test/status?code=500&t=" + token(), good}},
      {"primary is not JSON", {not_json, good}},
      {"primary is missing", {"https://site.test/files/" + token() + "-none.json", good}},
      {"primary is not https", {"http://site.test/files/x.json", good}},
      {"primary's host does not answer TLS", {"https://untrusted.test/latest.json", good}},
      {"primary's feed is over the size limit", {"https://site.test/bytes?n=1100000", good}},
  };
  for (const auto& c : cases) {
    Updater updater(options(c.endpoints));
    Result<std::optional<UpdateOffer>> offer = updater.check();
    ASSERT_TRUE(offer.ok()) << c.what << ": " << offer.error();
    ASSERT_TRUE(offer->has_value()) << c.what;
    EXPECT_EQ((*offer)->version, "3.10.0");
  }

  // With no good endpoint left the check fails, and its error must give the reason for both
  // endpoints, not just the last.
  Updater none(options({"https://site.test/status?code=500&t=" + token(), not_json}));
  Result<std::optional<UpdateOffer>> failed = none.check();
  ASSERT_FALSE(failed.ok());
  EXPECT_NE(failed.error().find("HTTP 500"), std::string::npos) << failed.error();
  EXPECT_NE(failed.error().find("not a JSON object"), std::string::npos) << failed.error();
}

// Each feed departs from a good one, and check() must refuse it with an error that names the
// problem.
TEST_F(UpdaterTest, BadFeedsFailClearly) {
  // Published so that a download would succeed if one were tried; the request log shows at the end
  // that none was.
  std::string artifact_url = "https://cdn.test/files/" + publish("app", new_build_);
  std::string good_sig = signature_b64(new_build_, comment_for("3.10.0"));
  SigningKey stranger(folder_ / "stranger");
  ASSERT_TRUE(stranger.error().empty());
  write_file(folder_ / "plain", new_build_);
  // The right bytes and the right comment signed by a second key pair, so the key is the only
  // thing wrong.
  std::string stranger_sig = net_test::base64(stranger.sign(folder_ / "plain", comment_for("3.10.0")));

  struct FeedCase {
    const char* what;
    std::string body;
    // A fragment that the error text must contain, not the whole message.
    const char* error;
  };
  nlohmann::json no_target = feed("3.10.0", artifact_url, good_sig);
  // Moves the valid entry under another target's name, so the feed is well formed but has nothing
  // for linux-x86_64.
  no_target["targets"] = {{"windows-x86_64", no_target["targets"]["linux-x86_64"]}};
  nlohmann::json no_url = feed("3.10.0", artifact_url, good_sig);
  no_url["targets"]["linux-x86_64"].erase("url");
  nlohmann::json no_version = feed("3.10.0", artifact_url, good_sig);
  no_version.erase("version");
  nlohmann::json numeric_version = feed("3.10.0", artifact_url, good_sig);
  // A JSON number where text is required.
  numeric_version["version"] = 3.1;
  nlohmann::json no_targets = feed("3.10.0", artifact_url, good_sig);
  no_targets.erase("targets");
  // The later cases are correctly signed but carry a comment that does not fit the feed. The
  // version must appear once and match in full: "version:3.10.0 version:3.9.0" is refused although
  // one of the two fits, and "version:3.10.0-beta" is refused although it begins with the right
  // text.
  const FeedCase cases[] = {
      {"not JSON", "{\"version\": ", "not a JSON object"},
      {"a JSON list", "[1, 2]", "not a JSON object"},
      {"no version", no_version.dump(), "no \"version\""},
      {"version is a number", numeric_version.dump(), "not text"},
      {"version is not semantic", feed("3.10", artifact_url, good_sig).dump(), "not a semantic version"},
      {"no targets", no_targets.dump(), "no \"targets\""},
      {"no entry for this target", no_target.dump(), "no build for linux-x86_64"},
      {"no url", no_url.dump(), "no \"url\""},
      {"http url", feed("3.10.0", "http://cdn.test/files/app", good_sig).dump(), "not an https URL"},
      {"url with an address", feed("3.10.0", "https://127.0.0.2/files/app", good_sig).dump(), "not an https URL"},
      {"signature not Base64", feed("3.10.0", artifact_url, "%%%not base64").dump(), "not valid Base64"},
      {"signature not minisign", feed("3.10.0", artifact_url, net_test::base64("hello")).dump(),
       "signature is not valid"},
      {"signed with another key", feed("3.10.0", artifact_url, stranger_sig).dump(), "another key"},
      {"signed for another version",
       feed("3.10.0", artifact_url, signature_b64(new_build_, comment_for("3.9.5"))).dump(), "not for version 3.10.0"},
      {"signed without a version",
       feed("3.10.0", artifact_url, signature_b64(new_build_, "timestamp:1 target:linux-x86_64")).dump(),
       "not for version 3.10.0"},
      {"signed for two versions",
       feed("3.10.0", artifact_url, signature_b64(new_build_, "version:3.10.0 version:3.9.0 target:linux-x86_64"))
           .dump(),
       "not for version 3.10.0"},
      {"signed for another target",
       feed("3.10.0", artifact_url, signature_b64(new_build_, comment_for("3.10.0", "windows-x86_64"))).dump(),
       "not for linux-x86_64"},
      {"the version only as a prefix",
       feed("3.10.0", artifact_url, signature_b64(new_build_, "version:3.10.0-beta target:linux-x86_64")).dump(),
       "not for version 3.10.0"},
  };
  int n = 0;
  for (const auto& c : cases) {
    // A number per case, as in "feed-1.json", gives each feed its own URL.
    std::string url = "https://site.test/files/" + publish("feed-" + std::to_string(++n) + ".json", c.body);
    Updater updater(options({url}));
    Result<std::optional<UpdateOffer>> offer = updater.check();
    ASSERT_FALSE(offer.ok()) << c.what;
    EXPECT_NE(offer.error().find(c.error), std::string::npos) << c.what << ": " << offer.error();
  }
  // The feeds' names continue with "-feed-" after the test's name, so this search matches requests
  // for the artifact alone.
  EXPECT_TRUE(Lab::get().requests(token() + "-app").empty()) << "no artifact is fetched while checking";
  expect_untouched();
}

// Runs a whole update twice, once for each signature form, with the updater pointed at a symbolic
// link. The file behind the link must be replaced, and the link must stay.
TEST_F(UpdaterTest, GoodUpdateReplacesTheExecutableThroughItsLink) {
  for (bool legacy : {false, true}) {
    SCOPED_TRACE(legacy ? "legacy signature" : "prehashed signature");
    // The first round installed the new build, so the old one and its mode are put back before the
    // second.
    write_file(executable_, old_build_);
    ::chmod(executable_.c_str(), kOddMode);
    std::filesystem::path link = folder_ / "bin-marrowlight";
    // Does nothing in the first round; in the second it clears the way, since create_symlink fails
    // if the name exists.
    std::filesystem::remove(link);
    std::filesystem::create_symlink(executable_, link);

    // A different version per round gives the published files different names.
    UpdaterOptions opts = options({good_feed(legacy ? "3.10.1" : "3.10.0", legacy)});
    opts.executable = link;
    // The text after << is evaluated only when the expectation fails, that is, when there is a
    // block to read the reason from. This must come before `opts` is moved into the updater.
    EXPECT_FALSE(install_block(opts)) << install_block(opts)->reason;
    Updater updater(std::move(opts));
    Result<std::optional<UpdateOffer>> offer = updater.check();
    ASSERT_TRUE(offer.ok()) << offer.error();
    ASSERT_TRUE(offer->has_value());

    std::vector<UpdateProgress> events;
    Result<void> installed =
        updater.download_and_install(**offer, [&](const UpdateProgress& e) { events.push_back(e); });
    ASSERT_TRUE(installed.ok()) << installed.error();
    EXPECT_EQ(read_file(executable_), new_build_);
    EXPECT_TRUE(std::filesystem::is_symlink(link)) << "the link itself stays a link";
    struct stat info {};
    ASSERT_EQ(::stat(executable_.c_str(), &info), 0);
    // The mask drops the file type bits of st_mode and keeps the permissions with setuid, setgid
    // and sticky.
    EXPECT_EQ(info.st_mode & 07777, kOddMode);
    EXPECT_EQ(names_in(install_dir_), std::vector<std::string>{"marrowlight"});

    // At the least a start, one chunk and a finish. The loop below relies on this when it treats
    // the first and last events apart.
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front().kind, UpdateProgress::Kind::Started);
    EXPECT_EQ(events.front().content_length, std::optional<uint64_t>(new_build_.size()));
    EXPECT_EQ(events.back().kind, UpdateProgress::Kind::Finished);
    uint64_t received = 0;
    // Visits what lies between the first and the last event.
    for (size_t i = 1; i + 1 < events.size(); ++i) {
      ASSERT_EQ(events[i].kind, UpdateProgress::Kind::Chunk);
      received += events[i].chunk;
      // The final chunk is exempt because it carries the remainder. With 700000 bytes and at least
      // 262144 in each of the others, there can be no more than three chunks.
      if (i + 2 < events.size()) {
        EXPECT_GE(events[i].chunk, 256u << 10) << "chunks are coalesced";
      }
    }
    EXPECT_EQ(received, new_build_.size());
  }
}

// Covers a response without a content length: the start event must report none, while the chunks
// still add up to the full size.
TEST_F(UpdaterTest, UnknownLengthIsReportedAsUnknown) {
  // The server's "/bytes" pattern, sent chunked: no length is announced.
  std::string pattern;
  // Must match the server's bytes exactly, because the signature is made from this copy and
  // checked against what was downloaded.
  for (int i = 0; i < 600000; ++i) pattern += static_cast<char>(i % 251);
  // Built by hand, without check(): download_and_install() needs just the offer, which is also why
  // the updater below has no endpoints.
  UpdateOffer offer{"3.10.0", "", "", "https://cdn.test/bytes?n=600000&chunked=1",
                    signature_b64(pattern, comment_for("3.10.0"))};
  Updater updater(options({}));
  std::vector<UpdateProgress> events;
  Result<void> installed = updater.download_and_install(offer, [&](const UpdateProgress& e) { events.push_back(e); });
  ASSERT_TRUE(installed.ok()) << installed.error();
  EXPECT_EQ(read_file(executable_), pattern);
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front().kind, UpdateProgress::Kind::Started);
  EXPECT_EQ(events.front().content_length, std::nullopt);
  EXPECT_EQ(events.back().kind, UpdateProgress::Kind::Finished);
  uint64_t received = 0;
  // Adds up all events, so the start and finish events must carry a chunk of 0.
  for (const auto& e : events) received += e.chunk;
  EXPECT_EQ(received, pattern.size());
}

// Each offer must fail with its own error and leave the install folder as it was, whether it is
// refused before the download or after it.
TEST_F(UpdaterTest, BadDownloadsLeaveTheExecutableAlone) {
  std::string sig = signature_b64(new_build_, comment_for("3.10.0"));
  std::string changed = new_build_;
  // Flips one bit and keeps the length, so a size check could not notice; the signature has to.
  changed[123456] = static_cast<char>(changed[123456] ^ 0x40);
  std::string served = publish("app", new_build_);
  std::string tampered = publish("tampered", changed);
  // A genuine build with a genuine signature for 3.9.0, used to try to pass off an old release as
  // a new one.
  std::string older_build = "the old signed build";
  std::string older = publish("older", older_build);

  struct DownloadCase {
    const char* what;
    UpdateOffer offer;
    const char* error;
  };
  auto offer = [&](std::string version, std::string url, std::string minisig) {
    return UpdateOffer{std::move(version), "", "", std::move(url), std::move(minisig)};
  };
  const std::string cdn = "https://cdn.test/files/";
  // In the truncated case the transfer itself fails, while extra bytes are reported as a bad
  // signature. The "not newer" and "older" offers are correctly signed for the versions they name,
  // so the comparison with 3.9.9 is what stops them. "AAA" lacks the padding Base64 needs.
  const DownloadCase cases[] = {
      {"a changed byte", offer("3.10.0", cdn + tampered, sig), "not correctly signed"},
      {"truncated", offer("3.10.0", cdn + served + "?mode=truncate", sig), "could not be downloaded"},
      {"more bytes than announced", offer("3.10.0", cdn + served + "?mode=extra", sig), "not correctly signed"},
      {"missing", offer("3.10.0", cdn + token() + "-nothing", sig), "HTTP 404"},
      {"an old signed build offered as new",
       offer("3.10.0", cdn + older, signature_b64(older_build, comment_for("3.9.0"))), "not for version 3.10.0"},
      {"not newer", offer("3.9.9", cdn + served, signature_b64(new_build_, comment_for("3.9.9"))), "not newer"},
      {"older", offer("3.9.0", cdn + older, signature_b64(older_build, comment_for("3.9.0"))), "not newer"},
      {"http", offer("3.10.0", "http://cdn.test/files/" + served, sig), "not an https URL"},
      {"signature not Base64", offer("3.10.0", cdn + served, "AAA"), "not valid Base64"},
  };
  for (const auto& c : cases) {
    // A client of its own per case: a server that sent more than it announced has spoilt its connection.
    Updater updater(options({"https://site.test/files/unused.json"}));
    std::vector<UpdateProgress> events;
    Result<void> installed =
        updater.download_and_install(c.offer, [&](const UpdateProgress& e) { events.push_back(e); });
    ASSERT_FALSE(installed.ok()) << c.what;
    EXPECT_NE(installed.error().find(c.error), std::string::npos) << c.what << ": " << installed.error();
    expect_untouched();
  }
  // Two cases point at this file, and both must be refused from the signed comment or the version
  // alone.
  EXPECT_TRUE(Lab::get().requests(older).empty()) << "a signature binding another version is refused before download";

  UpdaterOptions capped = options({});
  // Well below the 700000 bytes of the build, whose offer is otherwise good.
  capped.max_artifact_bytes = 100000;
  Updater small(std::move(capped));
  // Passing nullptr also shows that the progress callback may be left out.
  Result<void> too_big = small.download_and_install(offer("3.10.0", cdn + served, sig), nullptr);
  ASSERT_FALSE(too_big.ok());
  EXPECT_NE(too_big.error().find("larger than the limit"), std::string::npos) << too_big.error();
  expect_untouched();
}

TEST_F(UpdaterTest, FullDiskLeavesTheExecutableAlone) {
  // A small file system of its own holds the executable, too small for the new build.
  ASSERT_EQ(::mount("tmpfs", install_dir_.c_str(), "tmpfs", 0, "size=256k,mode=0755"), 0) << std::strerror(errno);
  // Made only once the mount has succeeded, so a failed assertion above does not unmount anything.
  // From here each way out of the test unmounts the folder.
  MountedFolder mounted{install_dir_};
  // The new mount hides the executable SetUp wrote, so it is written again inside it. 256k is
  // 262144 bytes: room for this short script, but not for the 700000 bytes of the new build.
  write_file(executable_, old_build_);
  ::chmod(executable_.c_str(), kOddMode);
  Updater updater(options({good_feed("3.10.0")}));
  Result<std::optional<UpdateOffer>> offer = updater.check();
  ASSERT_TRUE(offer.ok() && offer->has_value()) << (offer.ok() ? "no offer" : offer.error());
  Result<void> installed = updater.download_and_install(**offer, nullptr);
  ASSERT_FALSE(installed.ok());
  // The system's own reason must reach the caller.
  EXPECT_NE(installed.error().find("No space left on device"), std::string::npos) << installed.error();
  // Run while the small file system is still mounted, so it also shows that no partial file was
  // left taking up space there.
  expect_untouched();
}

// Covers two reasons an executable cannot be replaced, one that counts as the package manager's
// and one that does not. In both, check() must fail even though the feed offers a good update.
TEST_F(UpdaterTest, ExecutableThisUserCannotReplaceFailsTheCheck) {
  std::string endpoint = good_feed("3.10.0");
  {
    UpdaterOptions opts = options({endpoint});
    // The path alone decides here: a file under /usr counts as installed by a package.
    opts.executable = "/usr/bin/env";
    std::optional<InstallBlock> block = install_block(opts);
    ASSERT_TRUE(block);
    EXPECT_TRUE(block->by_package);
    Updater updater(std::move(opts));
    Result<std::optional<UpdateOffer>> offer = updater.check();
    ASSERT_FALSE(offer.ok());
    EXPECT_NE(offer.error().find("under /usr"), std::string::npos) << offer.error();
  }
  // A read-only folder (a read-only mount: this test may run as root, which ignores permission bits).
  ASSERT_EQ(::mount(install_dir_.c_str(), install_dir_.c_str(), nullptr, MS_BIND, nullptr), 0) << std::strerror(errno);
  // Guards the bind mount at once, before the remount below, whose assertion could also end the
  // test.
  MountedFolder mounted{install_dir_};
  // Takes two steps because a plain bind mount ignores the read-only flag. Binding the folder to
  // itself makes it a mount of its own, and the remount then makes that mount read-only.
  ASSERT_EQ(::mount(nullptr, install_dir_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0)
      << std::strerror(errno);
  // Told before any feed is read: a copy of its own, which the package manager does not own either.
  std::optional<InstallBlock> block = install_block(options({endpoint}));
  ASSERT_TRUE(block);
  EXPECT_FALSE(block->by_package);
  EXPECT_NE(block->reason.find("not writable"), std::string::npos) << block->reason;
  Updater updater(options({endpoint}));
  Result<std::optional<UpdateOffer>> offer = updater.check();
  ASSERT_FALSE(offer.ok());
  // The check must report the very reason install_block() gives, so a caller can ask either and
  // show the same text.
  EXPECT_EQ(offer.error(), block->reason);
  // An offer that did not come from check(), to show that installing is refused on its own account
  // and does not rely on a check having failed first.
  UpdateOffer known{"3.10.0", "", "", "https://cdn.test/files/x", ""};
  EXPECT_FALSE(updater.download_and_install(known, nullptr).ok());
  expect_untouched();
}

// The executable lies in an ordinary writable folder here, so the installed_by_package flag is the
// one thing that can cause the block.
TEST_F(UpdaterTest, APackagedCopyIsLeftToThePackageManager) {
  UpdaterOptions opts = options({good_feed("3.10.0")});
  opts.installed_by_package = true;
  std::optional<InstallBlock> block = install_block(opts);
  ASSERT_TRUE(block);
  EXPECT_TRUE(block->by_package);
  Updater updater(std::move(opts));
  Result<std::optional<UpdateOffer>> offer = updater.check();
  ASSERT_FALSE(offer.ok());
  EXPECT_NE(offer.error().find("installed as a package"), std::string::npos) << offer.error();
  // As with the read-only folder, installing must fail even when the caller skips check() and
  // brings its own offer.
  UpdateOffer known{"3.10.0", "", "", "https://cdn.test/files/x", ""};
  EXPECT_FALSE(updater.download_and_install(known, nullptr).ok());
  expect_untouched();
}

}  // namespace
}  // namespace platform::net
