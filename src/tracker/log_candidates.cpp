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
  relist(/*at_start=*/true);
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

void LogCandidates::relist(bool at_start) {
  std::unordered_map<std::string, Listing*> known;
  for (Listing& listing : listings_) known.emplace(listing.dir, &listing);
  std::vector<Listing> listed;
  auto list = [&](const fs::path& dir) -> std::optional<std::vector<std::string>> {
    Listing listing;
    listing.dir = dir.native();
    listing.stamp = stamp_of(dir.c_str());
    auto it = known.find(listing.dir);
    const Listing* before = it == known.end() ? nullptr : it->second;
    if (before && before->stamp == listing.stamp && !before->confirm) {
      listing.names = std::move(it->second->names);
      listing.confirm = false;
    } else {
      ++last_listings_;
      listing.names = listing.stamp.folder ? list_subfolders(dir) : std::nullopt;
      // Listed because it changed (or was new): once more next time, in case it changed again within
      // the same tick of the clock that stamps it. Listed for that second look: settled.
      listing.confirm = !before || before->stamp != listing.stamp;
    }
    listed.push_back(std::move(listing));
    return listed.back().names;
  };
  std::vector<fs::path> folders = candidate_log_folders(home_, user_, list);
  listings_ = std::move(listed);

  // What was seen of a folder that stays a candidate carries over; a new one is looked at now.
  std::vector<CandidateLog> before = std::move(candidates_);
  candidates_.clear();
  candidates_.reserve(folders.size());
  std::unordered_map<std::string, size_t> index;
  for (fs::path& folder : folders) {
    auto it = index_.find(folder.native());
    if (it != index_.end()) {
      candidates_.push_back(std::move(before[it->second]));
    } else {
      CandidateLog candidate;
      candidate.paths = log_paths_in(folder);
      look_at_log_of(candidate, at_start);
      candidates_.push_back(std::move(candidate));
    }
    index.emplace(folder.native(), candidates_.size() - 1);
  }
  index_ = std::move(index);
  turn_ = 0;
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

bool LogCandidates::sweep(size_t at) {
  if (at < listings_.size()) {
    const Listing& listing = listings_[at];
    return listing.confirm || stamp_of(listing.dir.c_str()) != listing.stamp;
  }
  CandidateLog& candidate = candidates_[at - listings_.size()];
  if (!candidate.first) look_at_log_of(candidate, /*at_start=*/false);
  return false;
}

void LogCandidates::look() {
  last_queries_ = 0;
  last_listings_ = 0;
  bool relisting = false;
  // A folder listed at the last look is looked at again at once.
  for (const Listing& listing : listings_) relisting = relisting || listing.confirm;
  const size_t turns = listings_.size() + candidates_.size();
  for (size_t n = 0; n < turns && !relisting && last_queries_ < kSweepQueriesPerLook; ++n) {
    relisting = sweep(turn_);
    turn_ = (turn_ + 1) % turns;
  }
  if (relisting) {
    relist(/*at_start=*/false);
    // A listing looks at the candidates it adds, not at those it kept without a log; they are looked at
    // still, within the look's share, so that a log created in one of them is found as at any look.
    for (CandidateLog& candidate : candidates_) {
      if (last_queries_ >= kSweepQueriesPerLook) break;
      if (!candidate.first) look_at_log_of(candidate, /*at_start=*/false);
    }
  }
  for (CandidateLog& candidate : candidates_) {
    if (candidate.first) look_at_log_of(candidate, /*at_start=*/false);
  }
}

const CandidateLog* LogCandidates::find(const fs::path& folder) const {
  auto it = index_.find(folder.native());
  return it == index_.end() ? nullptr : &candidates_[it->second];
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
    if (candidate.changed() && !(followed && candidate.paths.folder.native() == followed->native())) return &candidate;
  }
  return nullptr;
}

void LogCandidates::note(const fs::path& folder, std::optional<LogMark> mark) {
  auto it = index_.find(folder.native());
  if (it != index_.end()) candidates_[it->second].noted = mark;
}

}  // namespace tracker
