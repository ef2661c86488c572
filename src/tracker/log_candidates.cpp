#include "tracker/log_candidates.h"

#include <sys/stat.h>

#include <unordered_map>
#include <utility>

namespace tracker {

namespace fs = std::filesystem;

bool CandidateLog::changed() const {
  if (!file) return false;
  return !noted || noted->identity != file->identity || noted->size != file->size;
}

LogCandidates::LogCandidates(fs::path home, std::optional<std::string> user)
    : home_(std::move(home)), user_(std::move(user)) {
  relist();
  for (CandidateLog& candidate : candidates_) look_at_log_of(candidate, /*at_start=*/true);
}

LogCandidates::FolderStamp LogCandidates::stamp_of(const char* dir) {
  ++last_queries_;
  struct stat st {};
  FolderStamp stamp;
  if (::stat(dir, &st) != 0 || !S_ISDIR(st.st_mode)) return stamp;
  stamp.folder = true;
  stamp.identity = FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  stamp.modified = std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec);
  return stamp;
}

void LogCandidates::relist() {
  std::unordered_map<std::string, Listing> listed;
  auto list = [&](const fs::path& dir) -> std::optional<std::vector<std::string>> {
    const FolderStamp stamp = stamp_of(dir.c_str());
    Listing listing;
    listing.stamp = stamp;
    auto known = listings_.find(dir.native());
    if (known != listings_.end() && known->second.stamp == stamp && !known->second.confirm) {
      listing.names = std::move(known->second.names);
      listing.confirm = false;
    } else {
      ++last_listings_;
      listing.names = stamp.folder ? list_subfolders(dir) : std::nullopt;
      // Listed because it changed (or was new): once more next time, in case it changed again within
      // the same tick of the clock that stamps it. Listed for that second look: settled.
      listing.confirm = known == listings_.end() || known->second.stamp != stamp;
    }
    std::optional<std::vector<std::string>> names = listing.names;
    listed.insert_or_assign(dir.native(), std::move(listing));
    return names;
  };
  std::vector<fs::path> folders = candidate_log_folders(home_, user_, list);
  listings_ = std::move(listed);

  // What was seen of a folder that stays a candidate carries over.
  std::unordered_map<std::string, CandidateLog> before;
  for (CandidateLog& candidate : candidates_) before.emplace(candidate.paths.folder.native(), std::move(candidate));
  candidates_.clear();
  candidates_.reserve(folders.size());
  for (fs::path& folder : folders) {
    auto it = before.find(folder.native());
    if (it != before.end()) {
      candidates_.push_back(std::move(it->second));
    } else {
      CandidateLog candidate;
      candidate.paths = log_paths_in(folder);
      candidates_.push_back(std::move(candidate));
    }
  }
}

void LogCandidates::look_at_log_of(CandidateLog& candidate, bool at_start) {
  ++last_queries_;
  std::optional<LogFileInfo> info = look_at(candidate.paths.log);
  if (!info || !info->regular) {
    candidate.file.reset();
    return;
  }
  const bool same_file = candidate.file && candidate.file->identity == info->identity && candidate.file->size <= info->size;
  if (candidate.first && candidate.first->identity != info->identity) candidate.replaced = candidate.first;
  if (!same_file || !candidate.first) candidate.first = LogMark{info->identity, info->size};
  candidate.file = info;
  if (at_start) candidate.noted = candidate.first;
}

void LogCandidates::look() {
  last_queries_ = 0;
  last_listings_ = 0;
  bool changed = false;
  for (auto& [dir, listing] : listings_) {
    if (listing.confirm || stamp_of(dir.c_str()) != listing.stamp) {
      changed = true;
      break;
    }
  }
  if (changed) relist();
  for (CandidateLog& candidate : candidates_) look_at_log_of(candidate, /*at_start=*/false);
}

const CandidateLog* LogCandidates::find(const fs::path& folder) const {
  for (const CandidateLog& candidate : candidates_) {
    if (candidate.paths.folder.native() == folder.native()) return &candidate;
  }
  return nullptr;
}

std::optional<FoundLog> LogCandidates::newest(std::chrono::nanoseconds now) const {
  std::vector<FoundLog> logs;
  for (const CandidateLog& candidate : candidates_) {
    if (candidate.file) logs.push_back(FoundLog{candidate.paths, candidate.file->written});
  }
  return newest_of(logs, now);
}

const CandidateLog* LogCandidates::first_changed_besides(const std::optional<fs::path>& followed) const {
  for (const CandidateLog& candidate : candidates_) {
    if (followed && candidate.paths.folder.native() == followed->native()) continue;
    if (candidate.changed()) return &candidate;
  }
  return nullptr;
}

void LogCandidates::note(const fs::path& folder, std::optional<LogMark> mark) {
  for (CandidateLog& candidate : candidates_) {
    if (candidate.paths.folder.native() == folder.native()) candidate.noted = mark;
  }
}

}  // namespace tracker
