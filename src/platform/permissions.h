#pragma once
// Which operations the pages of which windows may call: one table keyed by operation
// ("<family>.<operation>", as "store.get", "window.hide", "event.emit"), each entry naming the window
// labels whose pages may call it. Nothing outside the table is allowed. The program's own commands are
// not governed by it.

#include <map>
#include <set>
#include <string>
#include <vector>

namespace platform {

class PermissionTable {
 public:
  // Allows `operation` for pages of windows labelled exactly one of `labels` (added to earlier grants).
  void grant(const std::string& operation, const std::vector<std::string>& labels);
  // Whether a page of the window labelled `label` may call `operation`. Labels compare exactly.
  bool allows(const std::string& label, const std::string& operation) const;
  // Whether `operation` is granted to any window.
  bool granted(const std::string& operation) const;
  // Every granted operation with its labels, in operation order.
  const std::map<std::string, std::set<std::string>>& entries() const { return entries_; }

 private:
  std::map<std::string, std::set<std::string>> entries_;  // operation -> labels
};

}  // namespace platform
