/*
 * Keeps one set of labels per operation, so repeated grants merge and both lookups refuse an
 * operation that has no entry.
 */
#include "platform/permissions.h"

namespace platform {

void PermissionTable::grant(const std::string& operation, const std::vector<std::string>& labels) {
  entries_[operation].insert(labels.begin(), labels.end());
}

bool PermissionTable::allows(const std::string& label, const std::string& operation) const {
  auto it = entries_.find(operation);
  return it != entries_.end() && it->second.count(label) != 0;
}

bool PermissionTable::granted(const std::string& operation) const {
  auto it = entries_.find(operation);
  // An empty label list in grant leaves an empty entry, which does not count as granted.
  return it != entries_.end() && !it->second.empty();
}

}  // namespace platform
