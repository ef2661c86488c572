// embed_assets <web-folder> <output.cpp> [<catalogue-folder>]
//
// Writes a C++ source that defines the embedded file table (platform/assets/asset_table.h) for every
// regular file below <web-folder>, and, given a catalogue folder, the card galaxy's star catalogue from
// it as "/glimmerfen/data/universe-meta.json" and "/glimmerfen/data/universe.bin": its absolute path, its MIME type, its Brotli-compressed
// bytes, the policy hashes of every script file, and per HTML page the hashes of its inline scripts. Files with
// identical content share one byte array. The output is rewritten only when its text changes, so an
// unchanged web build does not recompile the table.

#include <brotli/encode.h>
#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "html_scripts.h"
#include "mime_types.h"

namespace fs = std::filesystem;

namespace {

constexpr int kBrotliQuality = 11;
constexpr int kBrotliQualityLarge = 9;  // the best quality is too slow for big data files
constexpr size_t kLargeFileBytes = size_t{1} << 20;
constexpr int kBrotliWindowBits = 22;

struct File {
  std::string path;  // "/index.html"
  std::string mime;
  std::string content;
};

bool read_file(const fs::path& p, std::string& out) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return static_cast<bool>(in) || in.eof();
}

std::string compress(const std::string& data) {
  size_t size = BrotliEncoderMaxCompressedSize(data.size());
  if (size == 0) size = data.size() + 1024;
  std::string out(size, '\0');
  int quality = data.size() >= kLargeFileBytes ? kBrotliQualityLarge : kBrotliQuality;
  if (!BrotliEncoderCompress(quality, kBrotliWindowBits, BROTLI_MODE_GENERIC, data.size(),
                             reinterpret_cast<const uint8_t*>(data.data()), &size,
                             reinterpret_cast<uint8_t*>(out.data()))) {
    return {};
  }
  out.resize(size);
  return out;
}

// "'sha256-<base64>'" of `text`.
std::string policy_hash(const std::string& text) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  char b64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(b64, sizeof(b64), digest, sizeof(digest), sodium_base64_VARIANT_ORIGINAL);
  return std::string("'sha256-") + b64 + "'";
}

// A C++ string literal for `s` (paths and types: printable ASCII is kept, anything else escaped).
std::string literal(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c >= 0x20 && c < 0x7f && c != '?') {
      out.push_back(static_cast<char>(c));
    } else {
      char buf[8];
      std::snprintf(buf, sizeof(buf), "\\%03o", c);
      out += buf;
    }
  }
  return out + "\"";
}

bool is_script(const File& f) { return f.mime == "text/javascript"; }

// The galaxy's catalogue is a build input of its own, never part of the web build: only its two files
// are taken from the folder (a bulk card file left beside them stays out).
constexpr const char* kCatalogueFiles[] = {"universe-meta.json", "universe.bin"};
constexpr const char* kCatalogueTablePath = "/glimmerfen/data/";

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::cerr << "usage: embed_assets <web-folder> <output.cpp> [<catalogue-folder>]\n";
    return 2;
  }
  if (sodium_init() < 0) {
    std::cerr << "embed_assets: libsodium failed to initialise\n";
    return 1;
  }
  const fs::path root = argv[1];
  const fs::path output = argv[2];
  std::error_code ec;
  if (!fs::is_directory(root, ec)) {
    std::cerr << "embed_assets: " << root << " is not a folder\n";
    return 1;
  }

  std::vector<File> files;
  for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::follow_directory_symlink, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    File f;
    f.path = "/" + fs::relative(it->path(), root).generic_string();
    if (!read_file(it->path(), f.content)) {
      std::cerr << "embed_assets: cannot read " << it->path() << "\n";
      return 1;
    }
    f.mime = embed::mime_type(f.path, f.content);
    files.push_back(std::move(f));
  }
  if (ec) {
    std::cerr << "embed_assets: cannot walk " << root << ": " << ec.message() << "\n";
    return 1;
  }
  if (argc == 4) {
    for (const char* name : kCatalogueFiles) {
      File f;
      f.path = std::string(kCatalogueTablePath) + name;
      const fs::path source = fs::path(argv[3]) / name;
      if (!read_file(source, f.content)) {
        std::cerr << "embed_assets: the star catalogue folder has no readable " << source << "\n";
        return 1;
      }
      f.mime = embed::mime_type(f.path, f.content);
      std::erase_if(files, [&](const File& other) { return other.path == f.path; });
      files.push_back(std::move(f));
    }
  }
  std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.path < b.path; });

  auto add_unique = [](std::vector<std::string>& list, const std::string& h) {
    if (std::find(list.begin(), list.end(), h) == list.end()) list.push_back(h);
  };
  std::vector<std::string> hashes;  // of the script files: every page admits them
  for (const File& f : files) {
    if (is_script(f)) add_unique(hashes, policy_hash(f.content));
  }
  std::vector<std::pair<std::string, std::vector<std::string>>> page_hashes;  // page -> its inline scripts
  for (const File& f : files) {
    if (f.mime != "text/html") continue;
    std::vector<std::string> own;
    for (const std::string& script : embed::inline_scripts(f.content)) add_unique(own, policy_hash(script));
    if (!own.empty()) page_hashes.emplace_back(f.path, std::move(own));
  }

  std::ostringstream out;
  out << "// Generated by tools/embed_assets from the web build. Do not edit.\n"
      << "#include \"platform/assets/asset_table.h\"\n\n"
      << "namespace platform {\nnamespace {\n\n";
  // Compress every distinct content once, on all cores.
  std::map<std::string, std::string> packed_by_content;
  for (const File& f : files) packed_by_content.emplace(f.content, std::string());
  {
    std::vector<std::map<std::string, std::string>::iterator> work;
    for (auto it = packed_by_content.begin(); it != packed_by_content.end(); ++it) work.push_back(it);
    std::atomic<size_t> next{0};
    unsigned workers = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < workers; ++t) {
      pool.emplace_back([&] {
        for (size_t i = next++; i < work.size(); i = next++) work[i]->second = compress(work[i]->first);
      });
    }
    for (std::thread& t : pool) t.join();
  }

  std::map<std::string, std::string> array_by_content;  // content -> array name
  std::vector<std::string> array_of_file;
  for (const File& f : files) {
    auto found = array_by_content.find(f.content);
    if (found != array_by_content.end()) {
      array_of_file.push_back(found->second);
      continue;
    }
    const std::string& packed = packed_by_content[f.content];
    if (packed.empty()) {
      std::cerr << "embed_assets: cannot compress " << f.path << "\n";
      return 1;
    }
    std::string name = "kData" + std::to_string(array_by_content.size());
    array_by_content.emplace(f.content, name);
    array_of_file.push_back(name);
    out << "// " << f.path << "\nconst uint8_t " << name << "[] = {";
    for (size_t i = 0; i < packed.size(); ++i) {
      if (i % 24 == 0) out << "\n";
      out << static_cast<unsigned>(static_cast<unsigned char>(packed[i])) << ",";
    }
    out << "\n};\n\n";
  }
  out << "}  // namespace\n\n";

  out << "const EmbeddedAsset kEmbeddedAssets[] = {\n";
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string& a = array_of_file[i];
    out << "    {" << literal(files[i].path) << ", " << literal(files[i].mime) << ", " << a << ", sizeof(" << a
        << "), " << files[i].content.size() << "u},\n";
  }
  if (files.empty()) out << "    {\"\", \"\", nullptr, 0, 0},\n";
  out << "};\nconst size_t kEmbeddedAssetCount = " << files.size() << ";\n\n";

  out << "const char* const kScriptHashes[] = {\n";
  for (const std::string& h : hashes) out << "    " << literal(h) << ",\n";
  if (hashes.empty()) out << "    nullptr,\n";
  out << "};\nconst size_t kScriptHashCount = " << hashes.size() << ";\n\n";

  out << "namespace {\n";
  for (size_t i = 0; i < page_hashes.size(); ++i) {
    out << "const char* const kPageHashes" << i << "[] = {";
    for (const std::string& h : page_hashes[i].second) out << literal(h) << ", ";
    out << "};\n";
  }
  out << "}  // namespace\n\nconst PageScriptHashes kPageScriptHashes[] = {\n";
  for (size_t i = 0; i < page_hashes.size(); ++i) {
    out << "    {" << literal(page_hashes[i].first) << ", kPageHashes" << i << ", " << page_hashes[i].second.size()
        << "},\n";
  }
  if (page_hashes.empty()) out << "    {nullptr, nullptr, 0},\n";
  out << "};\nconst size_t kPageScriptHashCount = " << page_hashes.size() << ";\n\n}  // namespace platform\n";

  std::string text = out.str();
  std::string existing;
  if (fs::exists(output, ec) && read_file(output, existing) && existing == text) return 0;
  fs::create_directories(output.parent_path(), ec);
  fs::path tmp = output;
  tmp += ".tmp";
  {
    std::ofstream o(tmp, std::ios::binary | std::ios::trunc);
    o << text;
    if (!o) {
      std::cerr << "embed_assets: cannot write " << tmp << "\n";
      return 1;
    }
  }
  fs::rename(tmp, output, ec);
  if (ec) {
    std::cerr << "embed_assets: cannot write " << output << ": " << ec.message() << "\n";
    return 1;
  }
  return 0;
}
