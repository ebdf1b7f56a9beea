/*
 * Reads a role update out of JSON, decides which of its changes apply, and works out the new place
 * of a moved role. ParseRoleUpdate checks the types and reports the outcome in the request's check
 * field. DecideRoleUpdate takes a request that passed and splits it into values to write, changes
 * to announce and an answer for the sender. It touches no database itself: whether a display name
 * is free is asked through the callback.
 */
#include "accounts/rolechanges.hpp"

#include <algorithm>
#include <cmath>

#include "accounts/textlength.hpp"

namespace accounts {

namespace {

// The pointer leads into the object, so it holds only while the object lives unchanged.
const boost::json::value* present(const boost::json::object& object, std::string_view key) {
  const boost::json::value* value = object.if_contains(key);
  return value && !value->is_null() ? value : nullptr;
}

// False means a wrong type only. An absent key returns true and leaves out empty, which lets
// ParseRoleUpdate tell a malformed request from one with nothing to update.
bool readText(const boost::json::object& object, std::string_view key, std::optional<std::string>& out) {
  const boost::json::value* value = present(object, key);
  if (!value) return true;
  if (!value->is_string()) return false;
  out = std::string(value->get_string());
  return true;
}

bool readTexts(const boost::json::object& object, std::string_view key, std::optional<boost::json::array>& out) {
  const boost::json::value* value = present(object, key);
  if (!value) return true;
  if (!value->is_array()) return false;
  const boost::json::array& array = value->get_array();
  // texts() later calls get_string() on each entry, which requires a string. An empty array
  // passes.
  if (!std::ranges::all_of(array, &boost::json::value::is_string)) return false;
  out = array;
  return true;
}

std::vector<std::string> texts(const std::optional<boost::json::array>& array) {
  std::vector<std::string> out;
  if (!array) return out;
  for (const boost::json::value& entry : *array) out.emplace_back(entry.get_string());
  return out;
}

// Starts from a fresh request, so fields read before the fault was found are not handed on.
RoleUpdateRequest rejected(RoleUpdateCheck check) {
  RoleUpdateRequest request;
  request.check = check;
  return request;
}

// A parsed number may be held in any of three forms, so each is tried. 1 and 1.9 give true; 0.5,
// -1 and a value that is no number give false.
bool isTowardsEnd(const boost::json::value& direction) {
  if (const int64_t* i = direction.if_int64()) return *i == 1;
  if (const uint64_t* u = direction.if_uint64()) return *u == 1;
  if (const double* d = direction.if_double()) return std::trunc(*d) == 1.0;
  return false;
}

}  // namespace

RoleUpdateRequest ParseRoleUpdate(const boost::json::object& body) {
  RoleUpdateRequest request;
  const boost::json::value* roleId = present(body, "RoleId");
  if (!roleId) return rejected(RoleUpdateCheck::NoRoleId);
  if (!roleId->is_string()) return rejected(RoleUpdateCheck::Malformed);
  request.roleId = roleId->get_string();

  const boost::json::value* changes = present(body, "Changes");
  if (!changes) return rejected(RoleUpdateCheck::NothingToUpdate);
  if (!changes->is_object()) return rejected(RoleUpdateCheck::Malformed);
  request.changes = changes->get_object();
  if (!readText(request.changes, "DisplayName", request.displayName) ||
      !readText(request.changes, "Description", request.description) ||
      !readTexts(request.changes, "AddedPermissions", request.addedPermissions) ||
      !readTexts(request.changes, "RemovedPermissions", request.removedPermissions))
    return rejected(RoleUpdateCheck::Malformed);
  // Tests for presence, not content: an empty description or an empty array still counts as
  // something to update.
  if (!request.displayName && !request.description && !request.addedPermissions && !request.removedPermissions)
    request.check = RoleUpdateCheck::NothingToUpdate;
  return request;
}

RoleUpdate DecideRoleUpdate(const RoleUpdateRequest& request,
                            const std::function<bool(const std::string& displayName)>& isRoleDisplayNameAvailable) {
  RoleUpdate update;
  // The length is checked first, so the callback runs only for a name that could be used.
  if (request.displayName && isValueLenValid(*request.displayName, MinRoleDisplayName, MaxRoleDisplayName)) {
    if (isRoleDisplayNameAvailable(*request.displayName))
      update.displayName = request.displayName;
    else
      update.result["DisplayName"] = RoleResultDisplayNameTaken;
  }
  update.description = request.description;
  update.addedPermissions = texts(request.addedPermissions);
  update.removedPermissions = texts(request.removedPermissions);

  // Inserted in ascending byte order of the keys, the order in which maps are written.
  if (request.addedPermissions) update.changes["AddedPermissions"] = *request.addedPermissions;
  if (update.description) update.changes["Description"] = *update.description;
  // Taken from update, not from request, so a refused name is left out of the announced changes.
  if (update.displayName) update.changes["DisplayName"] = *update.displayName;
  if (request.removedPermissions) update.changes["RemovedPermissions"] = *request.removedPermissions;
  return update;
}

std::optional<int64_t> MovedSortingOrder(int64_t current, const boost::json::value& direction, int64_t lastOrder) {
  // With lastOrder 4, a role at 2 goes to 3 or 1, while one at 4 cannot go further towards the
  // end, nor one at 0 towards the start.
  if (isTowardsEnd(direction)) {
    if (current + 1 > lastOrder) return std::nullopt;
    return current + 1;
  }
  if (current - 1 < 0) return std::nullopt;
  return current - 1;
}

}  // namespace accounts
