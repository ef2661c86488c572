/*
 * Checks minisign parsing and verification with key pairs made afresh for each MinisignTest, and
 * with hand-written text for the format rules, then the ordering of semantic versions. In the
 * signed cases SigningKey signs a file on disk, parse_signature reads the resulting text, and
 * verify judges it against a public key and bytes held in memory. Parsing looks only at form, so
 * an altered signature may parse and must then fail in verify.
 */
#include "platform/plugins/minisign.h"

#include <gtest/gtest.h>

#include <fstream>

#include "build_settings.h"
#include "net/net_lab.h"
#include "net/signing_key.h"
#include "platform/plugins/semantic_version.h"

namespace platform::net {
namespace {

using net_test::SigningKey;

// Returns an empty folder that exists. The process id keeps test processes running side by side
// apart, and the removal clears what an earlier process with the same id may have left.
std::filesystem::path scratch(const std::string& name) {
  const char* base = std::getenv("MLG_TEST_TMP");
  std::filesystem::path folder =
      std::filesystem::path(base != nullptr ? base : "/tmp") / ("minisign-" + name + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
  // The temporary stream is flushed and closed at the end of this statement, so the signer that
  // reads the file next finds all of it.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class MinisignTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = scratch(testing::UnitTest::GetInstance()->current_test_info()->name());
    key_ = std::make_unique<SigningKey>(folder_ / "key");
    other_ = std::make_unique<SigningKey>(folder_ / "other");
    ASSERT_TRUE(key_->error().empty()) << key_->error();
    ASSERT_TRUE(other_->error().empty()) << other_->error();
    // As 7919 is odd, each run of 256 bytes holds every byte value once, starting 0, 239, 222. NUL
    // and line ends are therefore part of what is signed. The largest product, 4999 * 7919, still
    // fits in an int.
    for (int i = 0; i < 5000; ++i) artifact_ += static_cast<char>((i * 7919) % 256);
    write_file(folder_ / "artifact", artifact_);
  }
  // GoogleTest calls this even after a fatal failure in SetUp, so the folder with the keys is
  // removed in that case too.
  void TearDown() override { std::filesystem::remove_all(folder_); }

  minisign::PublicKey public_key(const SigningKey& key) {
    Result<minisign::PublicKey> parsed = minisign::parse_public_key(key.public_key_file());
    EXPECT_TRUE(parsed.ok()) << parsed.error();
    return parsed.ok() ? *parsed : minisign::PublicKey{};
  }

  std::filesystem::path folder_;
  std::unique_ptr<SigningKey> key_;
  std::unique_ptr<SigningKey> other_;
  std::string artifact_;
};

TEST_F(MinisignTest, VerifiesWhatMinisignSigned) {
  struct SignatureCase {
    const char* what;
    bool legacy;
    bool other_key;
    std::string file;   // the bytes checked
    const char* error;  // nullptr: valid
  };
  std::string changed = artifact_;
  // Flips the lowest bit of one byte in the middle, 252 to 253, and leaves the length alone.
  changed[2500] = static_cast<char>(changed[2500] ^ 1);
  // What gets signed is always the unchanged artifact on disk; file is what verify is given. In
  // the last case the bytes are intact and the signature is genuine, so the key is the only thing
  // that can be wrong, and the error has to say so.
  const SignatureCase cases[] = {
      {"prehashed", false, false, artifact_, nullptr},
      {"legacy", true, false, artifact_, nullptr},
      {"prehashed, one byte changed", false, false, changed, "does not match"},
      {"legacy, one byte changed", true, false, changed, "does not match"},
      {"prehashed, truncated", false, false, artifact_.substr(0, 4999), "does not match"},
      {"legacy, one byte more", true, false, artifact_ + "x", "does not match"},
      {"another key", false, true, artifact_, "another key"},
  };
  minisign::PublicKey trusted = public_key(*key_);
  for (const auto& c : cases) {
    SigningKey& signer = c.other_key ? *other_ : *key_;
    std::string text = signer.sign(folder_ / "artifact", "version:3.10.0 target:linux-x86_64", c.legacy);
    ASSERT_FALSE(text.empty()) << signer.error();
    Result<minisign::Signature> signature = minisign::parse_signature(text);
    ASSERT_TRUE(signature.ok()) << c.what << ": " << signature.error();
    EXPECT_EQ(signature->algorithm,
              c.legacy ? minisign::Signature::Algorithm::kPlain : minisign::Signature::Algorithm::kPrehashed);
    EXPECT_EQ(signature->trusted_comment, "version:3.10.0 target:linux-x86_64");
    Result<void> verified = minisign::verify(trusted, *signature, c.file);
    if (c.error == nullptr) {
      EXPECT_TRUE(verified.ok()) << c.what << ": " << verified.error();
    } else {
      ASSERT_FALSE(verified.ok()) << c.what;
      EXPECT_NE(verified.error().find(c.error), std::string::npos) << c.what << ": " << verified.error();
    }
  }
}

TEST_F(MinisignTest, TrustedCommentCannotBeChanged) {
  minisign::PublicKey trusted = public_key(*key_);
  std::string text = key_->sign(folder_ / "artifact", "version:3.9.0 target:linux-x86_64");
  ASSERT_FALSE(text.empty());
  std::string forged = text;
  // Both texts are 13 characters long, so only the version changes. The file signature still
  // matches the artifact, which leaves the global signature as the one thing that can expose the
  // edit.
  forged.replace(forged.find("version:3.9.0"), 13, "version:9.9.9");
  Result<minisign::Signature> signature = minisign::parse_signature(forged);
  // Parsing succeeds on purpose here: it does not check signatures, so a parsed trusted comment
  // must not be relied on before verify or verify_comment has accepted it.
  ASSERT_TRUE(signature.ok()) << signature.error();
  Result<void> verified = minisign::verify(trusted, *signature, artifact_);
  ASSERT_FALSE(verified.ok());
  EXPECT_NE(verified.error().find("trusted comment"), std::string::npos) << verified.error();
  EXPECT_FALSE(minisign::verify_comment(trusted, *signature).ok()) << "the comment is judged without the file";

  // The comment and global signature of another file's signature do not carry over. (Signatures are
  // deterministic: the same file signed twice gives the same file signature.)
  write_file(folder_ / "older", "an older build");
  std::string other_text = key_->sign(folder_ / "older", "version:9.9.9 target:linux-x86_64");
  auto lines_of = [](const std::string& t) {
    std::vector<std::string> lines;
    std::istringstream in(t);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  };
  std::vector<std::string> mine = lines_of(text);
  std::vector<std::string> theirs = lines_of(other_text);
  std::string spliced = mine[0] + "\n" + mine[1] + "\n" + theirs[2] + "\n" + theirs[3] + "\n";
  Result<minisign::Signature> mixed = minisign::parse_signature(spliced);
  ASSERT_TRUE(mixed.ok());
  EXPECT_FALSE(minisign::verify(trusted, *mixed, artifact_).ok());
}

TEST_F(MinisignTest, KeyIdReadsAsMinisignPrintsIt) {
  minisign::PublicKey key = public_key(*key_);
  const std::string& file = key_->public_key_file();
  EXPECT_NE(file.find("minisign public key " + minisign::key_id_text(key.key_id)), std::string::npos) << file;
  // Drops the comment line, since a key is often passed around as the bare Base64 line.
  std::string key_line = file.substr(file.find('\n') + 1);
  Result<minisign::PublicKey> bare = minisign::parse_public_key(key_line);
  ASSERT_TRUE(bare.ok()) << "the key line alone is a key: " << bare.error();
  EXPECT_EQ(bare->key, key.key);
}

TEST(MinisignFormat, KeyIdPrintsAsALittleEndianNumberWithoutLeadingZeros) {
  struct IdCase {
    minisign::KeyId id;  // as stored in the key line
    const char* text;    // as minisign prints it
  };
  // The last stored byte is the most significant one, so the digits come out in reverse byte
  // order. Zeros are dropped by digit, not by byte: a final 0x0e gives a leading E. An id of zero
  // must still print one digit rather than nothing.
  const IdCase cases[] = {
      {{0x2f, 0xb7, 0xa0, 0x44, 0xe4, 0xb9, 0xaa, 0xac}, "ACAAB9E444A0B72F"},
      // From a key the tool made: the top nibble is zero and the comment reads 15 digits.
      {{0x43, 0xc2, 0xaf, 0xd8, 0x9a, 0x7d, 0x8d, 0x0e}, "E8D7D9AD8AFC243"},
      {{0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, "1"},
      {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10}, "1000000000000000"},
      {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, "0"},
  };
  for (const auto& c : cases) EXPECT_EQ(minisign::key_id_text(c.id), c.text);
}

TEST(MinisignFormat, MalformedInputIsRefused) {
  // Placeholder signatures of the right form and size. They need not be valid, as parsing does not
  // verify them.
  const std::string sig_line =
      "RUQAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=";
  const std::string global = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA==";
  struct FormatCase {
    const char* what;
    std::string text;
  };
  // Each text departs from the accepted form in one respect. The CR LF case further down uses the
  // same two constants and must parse, which shows that the refusals come from the named defect
  // and not from the constants.
  const FormatCase cases[] = {
      {"empty", ""},
      {"three lines", "untrusted comment: x\n" + sig_line + "\ntrusted comment: y\n"},
      {"no untrusted comment", "comment: x\n" + sig_line + "\ntrusted comment: y\n" + global + "\n"},
      {"no trusted comment", "untrusted comment: x\n" + sig_line + "\ncomment: y\n" + global + "\n"},
      {"signature not Base64", "untrusted comment: x\n!!!!\ntrusted comment: y\n" + global + "\n"},
      {"signature too short", "untrusted comment: x\nRUQAAAAA\ntrusted comment: y\n" + global + "\n"},
      {"unknown algorithm",
       "untrusted comment: x\n" + std::string("WFg") + sig_line.substr(3) + "\ntrusted comment: y\n" + global + "\n"},
      {"global signature short", "untrusted comment: x\n" + sig_line + "\ntrusted comment: y\nAAAA\n"},
      {"trailing lines", "untrusted comment: x\n" + sig_line + "\ntrusted comment: y\n" + global + "\nmore\n"},
  };
  for (const auto& c : cases) EXPECT_FALSE(minisign::parse_signature(c.text).ok()) << c.what;
  EXPECT_TRUE(
      minisign::parse_signature("untrusted comment: x\r\n" + sig_line + "\r\ntrusted comment: y\r\n" + global + "\r\n")
          .ok())
      << "CR LF line ends are read";

  for (const char* key : {"", "untrusted comment: x\n", "untrusted comment: x\nRWQ=\n",
                          "untrusted comment: x\nRUQAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\n"}) {
    EXPECT_FALSE(minisign::parse_public_key(key).ok()) << key;
  }
}

TEST(MinisignFormat, ConfiguredUpdateKeyIsAMinisignKey) {
  // The setting is a whole key file wrapped in Base64 once more, so it is decoded here before
  // parse_public_key reads the key line inside.
  Result<std::string> file = minisign::decode_base64(build_settings::kUpdatePubkey);
  ASSERT_TRUE(file.ok());
  Result<minisign::PublicKey> key = minisign::parse_public_key(*file);
  ASSERT_TRUE(key.ok()) << key.error();
  // The key's id must also appear in the file's own comment, so a comment left over from a
  // different key fails here.
  EXPECT_NE(file->find(minisign::key_id_text(key->key_id)), std::string::npos);
}

TEST(SemanticVersion, OrdersByPrecedence) {
  struct OrderCase {
    const char* a;
    const char* b;
    int order;
  };
  // Numbers compare as numbers, so 3.10.0 is above 3.9.9 and beta.2 below beta.11, the reverse of
  // text order. A pre-release ranks below its release, a numeric identifier below a word, and a
  // shorter list below a longer one with the same start. Build metadata does not count, and one
  // leading v is accepted.
  const OrderCase cases[] = {
      {"3.10.0", "3.9.9", 1},
      {"3.9.9", "3.9.9", 0},
      {"3.9.8", "3.9.9", -1},
      {"4.0.0", "3.99.99", 1},
      {"v3.9.10", "3.9.9", 1},
      {"3.9.9+build.7", "3.9.9", 0},
      {"4.0.0-beta.1", "3.9.9", 1},
      {"4.0.0-beta.1", "4.0.0", -1},
      {"4.0.0-beta.2", "4.0.0-beta.11", -1},
      {"4.0.0-alpha", "4.0.0-beta", -1},
      {"4.0.0-1", "4.0.0-alpha", -1},
      {"4.0.0-beta", "4.0.0-beta.1", -1},
  };
  for (const auto& c : cases) {
    auto a = parse_semantic_version(c.a);
    auto b = parse_semantic_version(c.b);
    ASSERT_TRUE(a && b) << c.a << " " << c.b;
    int order = compare(*a, *b);
    // Only the sign of compare matters, so it is reduced to -1, 0 or 1 first: a result of 5 would
    // give 1 - 0 = 1, and -3 would give 0 - 1 = -1.
    EXPECT_EQ((order > 0) - (order < 0), c.order) << c.a << " vs " << c.b;
  }
  // Parsing is strict: blanks are not trimmed, a second v is refused, and so are leading zeros, in
  // the core as in a numeric pre-release identifier, and empty parts after - or +.
  for (const char* bad : {"", "3.9", "3.9.9.9", "03.9.9", "3.9.x", "3.9.9-", "3.9.9-beta..1", "3.9.9-01", "vv3.9.9",
                          " 3.9.9", "3.9.9 ", "-1.0.0", "3.9.9+"}) {
    EXPECT_FALSE(parse_semantic_version(bad)) << bad;
  }
}

}  // namespace
}  // namespace platform::net
