#pragma once
// minisign signatures, verified with libsodium. A public key file holds an Ed25519 key and its 8-byte
// key id; a signature file holds the key id, the signature of the file ("Ed": over the file itself,
// "ED": over its BLAKE2b-512 hash), a trusted comment, and a global signature over the file signature
// followed by the trusted comment, so that the comment cannot be changed either.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace platform::net::minisign {

using KeyId = std::array<uint8_t, 8>;

struct PublicKey {
  KeyId key_id{};
  std::array<uint8_t, 32> key{};
};

struct Signature {
  enum class Algorithm { kPlain, kPrehashed };  // "Ed", "ED"
  Algorithm algorithm = Algorithm::kPrehashed;
  KeyId key_id{};
  std::array<uint8_t, 64> file_signature{};
  std::string trusted_comment;  // the text after "trusted comment: "
  std::array<uint8_t, 64> global_signature{};
};

// Decodes standard Base64 (with padding), ignoring line breaks and blanks; anything else is an error.
Result<std::string> decode_base64(std::string_view text);

// Reads a public key file ("untrusted comment: …" then the Base64 key line). The key line alone is
// accepted too.
Result<PublicKey> parse_public_key(std::string_view key_file);

// Reads a signature file of four lines.
Result<Signature> parse_signature(std::string_view signature_file);

// The key id as minisign prints it: the little-endian number in upper-case hexadecimal without
// leading zeros (at most 16 digits).
std::string key_id_text(const KeyId& id);

// Checks that `signature` was made with `key` and that its trusted comment is the one signed. Needs no
// file, so a signature can be judged before anything is downloaded.
Result<void> verify_comment(const PublicKey& key, const Signature& signature);

// Checks everything: the key id, the global signature over the trusted comment and the signature over
// `file`.
Result<void> verify(const PublicKey& key, const Signature& signature, std::string_view file);

}  // namespace platform::net::minisign
