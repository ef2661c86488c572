#include "platform/file_modes.h"

#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <stdexcept>
#include <string>

#include "platform/atomic_file.h"

namespace platform {
namespace {

constexpr mode_t kNewFileMode = 0666;
constexpr mode_t kNewFolderMode = 0777;
// What most systems start a session with, for the rare kernel that does not show the umask.
constexpr mode_t kUsualUmask = 022;

// The umask adopt_private_umask replaced; -1 before it ran.
std::atomic<int> ADOPTED_FROM{-1};

// The process's umask without changing it: umask() can only be read by setting it, which would race
// with threads creating files meanwhile; the kernel shows it in the process's status.
mode_t current_umask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) != 0) continue;
    try {
      return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8)) & 0777;
    } catch (const std::exception&) {
      break;
    }
  }
  return kUsualUmask;
}

}  // namespace

void adopt_private_umask() {
  const mode_t before = ::umask(kPrivateUmask);
  int unset = -1;
  ADOPTED_FROM.compare_exchange_strong(unset, static_cast<int>(before));
}

void forget_adopted_umask() {
  const int before = ADOPTED_FROM.exchange(-1);
  if (before >= 0) ::umask(static_cast<mode_t>(before));
}

unsigned user_umask() {
  const int adopted = ADOPTED_FROM.load();
  return adopted >= 0 ? static_cast<unsigned>(adopted) : static_cast<unsigned>(current_umask());
}

unsigned user_file_mode() { return kNewFileMode & ~user_umask(); }

unsigned user_file_mode_for(const std::filesystem::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return static_cast<unsigned>(st.st_mode) & 0777;
  return user_file_mode();
}

Result<void> create_user_dirs(const std::filesystem::path& dir) {
  return create_dirs_with_mode(dir, kNewFolderMode & ~user_umask());
}

void give_user_file_mode(const std::filesystem::path& file) { (void)::chmod(file.c_str(), user_file_mode()); }

}  // namespace platform
