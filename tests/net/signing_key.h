#pragma once
// A minisign key pair made by the real `minisign` tool for one test, and signatures made with it.

#include <filesystem>
#include <string>

namespace net_test {

// Standard Base64 with padding.
std::string base64(const std::string& bytes);

class SigningKey {
 public:
  // Generates an unencrypted key pair in `folder`. Check error() before use.
  explicit SigningKey(const std::filesystem::path& folder);

  const std::string& error() const { return error_; }
  // The public key file's text and its Base64 (the form the updater is configured with).
  const std::string& public_key_file() const { return public_key_file_; }
  std::string public_key_base64() const { return base64(public_key_file_); }

  // The text of a signature file for `file`, "ED" (BLAKE2b prehash) or with `legacy` "Ed". Empty when
  // minisign failed (the reason goes to error()).
  std::string sign(const std::filesystem::path& file, const std::string& trusted_comment, bool legacy = false);

 private:
  std::filesystem::path folder_;
  std::string error_;
  std::string public_key_file_;
  int signatures_ = 0;
};

}  // namespace net_test
