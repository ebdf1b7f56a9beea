/*
 * Looks a role up under the lock, reads it unlocked on a miss, then stores the result.
 */
#include "hub/sharedstate.hpp"

namespace hub {

std::vector<std::string> SharedState::PermissionsOf(const std::string& roleId, const PermissionsReader& read) const {
  {
    std::lock_guard lock(mutex_);
    if (auto it = permissions_.find(roleId); it != permissions_.end()) return it->second;
  }
  // If this throws, nothing is stored and the next caller reads again.
  std::vector<std::string> permissions = read(roleId);
  std::lock_guard lock(mutex_);
  return permissions_.try_emplace(roleId, std::move(permissions)).first->second;
}

}  // namespace hub
