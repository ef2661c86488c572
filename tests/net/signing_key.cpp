/*
 * Makes key pairs and signatures by running the `minisign` program through run_program(), and
 * reads the results back from the files it writes. The constructor must have succeeded before
 * sign() is called, since sign() uses the key.sec it left in the folder.
 */
#include "net/signing_key.h"

#include <sodium.h>

#include <fstream>
#include <sstream>

#include "net/net_lab.h"

namespace net_test {
namespace {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

std::string base64(const std::string& bytes) {
  if (sodium_init() < 0) return "";
  // The length includes a terminating NUL: "hello" needs 9 bytes here and is cut to the 8 of
  // "aGVsbG8=" below.
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

SigningKey::SigningKey(const std::filesystem::path& folder) : folder_(folder) {
  std::filesystem::create_directories(folder_);
  std::string output;
  // "-W" makes a key without a password, so nothing prompts; "-f" overwrites a pair already in the
  // folder.
  int status = run_program(
      {"minisign", "-G", "-W", "-f", "-p", (folder_ / "key.pub").string(), "-s", (folder_ / "key.sec").string()},
      &output);
  if (status != 0) {
    error_ = "minisign -G failed: " + output;
    return;
  }
  public_key_file_ = read_file(folder_ / "key.pub");
}

std::string SigningKey::sign(const std::filesystem::path& file, const std::string& trusted_comment, bool legacy) {
  // The counter gives each signature its own file.
  std::filesystem::path signature = folder_ / ("signature-" + std::to_string(++signatures_) + ".minisig");
  std::vector<std::string> argv = {"minisign", "-S",           "-s", (folder_ / "key.sec").string(),
                                   "-m",       file.string(),  "-x", signature.string(),
                                   "-t",       trusted_comment};
  // Position 2 is right after "-S", ahead of the options that take values.
  if (legacy) argv.insert(argv.begin() + 2, "-l");
  std::string output;
  if (run_program(argv, &output) != 0) {
    error_ = "minisign -S failed: " + output;
    return "";
  }
  return read_file(signature);
}

}  // namespace net_test
