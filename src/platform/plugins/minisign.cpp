/*
 * Turns minisign key and signature texts into fixed-size structures and checks them with
 * libsodium. Both parsers split the text into lines and decode a Base64 line made of a 2-byte
 * algorithm tag, an 8-byte key id and the key or signature. verify_comment compares the key ids
 * and checks the global signature; verify runs it first and then checks the signature over the
 * file or its hash.
 */
#include "platform/plugins/minisign.h"

#include <sodium.h>

#include <cstring>
#include <vector>

namespace platform::net::minisign {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment:";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
constexpr size_t kKeyBytes = 2 + 8 + 32;
constexpr size_t kSignatureBytes = 2 + 8 + 64;

bool sodium_ready() {
  // The static initialiser runs sodium_init once, even when several threads arrive together. It
  // returns 1 when the library was already initialised, so only a negative result is a failure.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// The lines are views into `text`, which must outlive them. A final newline adds no empty line:
// "a\r\nb\n" gives "a" and "b".
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace

Result<std::string> decode_base64(std::string_view text) {
  if (!sodium_ready()) return make_error("libsodium failed to start");
  // Four Base64 characters hold three bytes, and the extra 3 leave room for an incomplete last
  // group. The 56 characters of a 42-byte key get 45 bytes here; `length` cuts the string to size
  // afterwards.
  std::string out(text.size() / 4 * 3 + 3, '\0');
  size_t length = 0;
  const char* end = nullptr;
  int status = sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(),
                                 " \t\r\n", &length, &end, sodium_base64_VARIANT_ORIGINAL);
  // When it is given an end pointer, libsodium reports success even if it stopped at a character
  // it cannot read, so the pointer must also have reached the end of the text.
  if (status != 0 || end != text.data() + text.size()) return make_error("not valid Base64");
  out.resize(length);
  return out;
}

Result<PublicKey> parse_public_key(std::string_view key_file) {
  std::vector<std::string_view> lines = split_lines(key_file);
  size_t at = 0;
  if (!lines.empty() && lines[0].substr(0, kUntrustedPrefix.size()) == kUntrustedPrefix) at = 1;
  if (at >= lines.size()) return make_error("public key file has no key line");
  Result<std::string> raw = decode_base64(lines[at]);
  if (!raw.ok() || raw->size() != kKeyBytes) return make_error("public key is not a minisign key");
  if (raw->compare(0, 2, "Ed") != 0) return make_error("public key is not an Ed25519 minisign key");
  PublicKey key;
  // The tag is in bytes 0 to 1, the key id in 2 to 9 and the key in 10 to 41. The check against
  // kKeyBytes above keeps both copies in range.
  std::memcpy(key.key_id.data(), raw->data() + 2, key.key_id.size());
  std::memcpy(key.key.data(), raw->data() + 10, key.key.size());
  return key;
}

Result<Signature> parse_signature(std::string_view signature_file) {
  std::vector<std::string_view> lines = split_lines(signature_file);
  if (lines.size() < 4 || lines[0].substr(0, kUntrustedPrefix.size()) != kUntrustedPrefix ||
      lines[2].substr(0, kTrustedPrefix.size()) != kTrustedPrefix) {
    return make_error("signature file is not in minisign's format");
  }
  // Empty lines after the fourth are accepted; other text there rejects the file.
  for (size_t i = 4; i < lines.size(); ++i) {
    if (!lines[i].empty()) return make_error("signature file is not in minisign's format");
  }
  Result<std::string> raw = decode_base64(lines[1]);
  if (!raw.ok() || raw->size() != kSignatureBytes) return make_error("signature line is not a minisign signature");
  Signature signature;
  if (raw->compare(0, 2, "ED") == 0) {
    signature.algorithm = Signature::Algorithm::kPrehashed;
  } else if (raw->compare(0, 2, "Ed") == 0) {
    signature.algorithm = Signature::Algorithm::kPlain;
  } else {
    return make_error("signature algorithm is not supported");
  }
  std::memcpy(signature.key_id.data(), raw->data() + 2, signature.key_id.size());
  std::memcpy(signature.file_signature.data(), raw->data() + 10, signature.file_signature.size());
  signature.trusted_comment = std::string(lines[2].substr(kTrustedPrefix.size()));
  Result<std::string> global = decode_base64(lines[3]);
  if (!global.ok() || global->size() != signature.global_signature.size()) {
    return make_error("global signature line is not a minisign signature");
  }
  std::memcpy(signature.global_signature.data(), global->data(), signature.global_signature.size());
  return signature;
}

std::string key_id_text(const KeyId& id) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  // minisign prints the id as a little-endian number without leading zeros ("%" PRIX64), so an id
  // whose top nibble is zero reads with fewer than 16 digits in its files and messages.
  for (size_t i = id.size(); i-- > 0;) {
    for (uint8_t digit : {static_cast<uint8_t>(id[i] >> 4), static_cast<uint8_t>(id[i] & 0xf)}) {
      // Zero digits are written only after a non-zero one. A last byte of 0x0A with zeros before
      // it reads "A00000000000000", and an id of zeros leaves the text empty, which becomes "0".
      if (text.empty() && digit == 0) continue;
      text += kDigits[digit];
    }
  }
  return text.empty() ? "0" : text;
}

Result<void> verify_comment(const PublicKey& key, const Signature& signature) {
  if (!sodium_ready()) return make_error("libsodium failed to start");
  if (signature.key_id != key.key_id) {
    return make_error("signed with another key (key id " + key_id_text(signature.key_id) + ", expected " +
                      key_id_text(key.key_id) + ")");
  }
  // The global signature covers the 64 signature bytes directly followed by the comment without
  // its "trusted comment: " prefix. Another order or a separator would make valid signatures fail.
  std::string signed_text(reinterpret_cast<const char*>(signature.file_signature.data()),
                          signature.file_signature.size());
  signed_text += signature.trusted_comment;
  if (crypto_sign_verify_detached(signature.global_signature.data(),
                                  reinterpret_cast<const unsigned char*>(signed_text.data()), signed_text.size(),
                                  key.key.data()) != 0) {
    return make_error("trusted comment signature is not valid");
  }
  return ok();
}

Result<void> verify(const PublicKey& key, const Signature& signature, std::string_view file) {
  // This also compares the key ids, so a signature by another key is reported as such and not as a
  // damaged file.
  if (Result<void> comment = verify_comment(key, signature); !comment.ok()) return comment;
  const auto* message = reinterpret_cast<const unsigned char*>(file.data());
  size_t message_length = file.size();
  std::array<unsigned char, crypto_generichash_BYTES_MAX> digest{};
  if (signature.algorithm == Signature::Algorithm::kPrehashed) {
    // Without a key and at the maximum output size of 64 bytes this is BLAKE2b-512. The signature
    // check below then runs over the digest instead of the file.
    crypto_generichash(digest.data(), digest.size(), message, message_length, nullptr, 0);
    message = digest.data();
    message_length = digest.size();
  }
  if (crypto_sign_verify_detached(signature.file_signature.data(), message, message_length, key.key.data()) != 0) {
    return make_error("signature does not match the file");
  }
  return ok();
}

}  // namespace platform::net::minisign
