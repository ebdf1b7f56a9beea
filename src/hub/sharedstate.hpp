#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace hub {

// What the initial states of one burst of registrations share, read once for the burst: the text
// of what every dashboard is shown alike, and the permissions of each role, read for the first of
// the burst's users that has it. Any thread.
class SharedState {
 public:
  using PermissionsReader = std::function<std::vector<std::string>(const std::string& roleId)>;

  explicit SharedState(std::string text) : text_(std::move(text)) {}

  // Empty when it could not be made (logged).
  const std::string& Text() const { return text_; }
  // The role's permissions as `read` gives them; two users of the role read at the same moment
  // may both read, and both get the first read.
  std::vector<std::string> PermissionsOf(const std::string& roleId, const PermissionsReader& read) const;

 private:
  const std::string text_;
  mutable std::mutex mutex_;  // guards permissions_; never held while reading
  mutable std::unordered_map<std::string, std::vector<std::string>> permissions_;
};

}  // namespace hub
