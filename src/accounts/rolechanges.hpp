#pragma once

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// What the roles administration (commands 8 and 9) may do, apart from the database and the network.
namespace accounts {

inline constexpr size_t MinRoleDisplayName = 3;
inline constexpr size_t MaxRoleDisplayName = 30;

// "Result" code of command 20 for a display name that some role already has.
inline constexpr int RoleResultDisplayNameTaken = 1;

enum class RoleUpdateCheck {
  Ok,
  NoRoleId,         // "RoleId" absent or null
  NothingToUpdate,  // "Changes" holds none of the four known keys
  Malformed,        // a field of another JSON type: the command is dropped
};

// The fields of command 8; a key holding null counts as absent.
struct RoleUpdateRequest {
  RoleUpdateCheck check = RoleUpdateCheck::Ok;
  std::string roleId;
  boost::json::object changes;  // as received, unknown keys included
  std::optional<std::string> displayName;
  std::optional<std::string> description;
  std::optional<boost::json::array> addedPermissions;    // of strings
  std::optional<boost::json::array> removedPermissions;  // of strings
};

RoleUpdateRequest ParseRoleUpdate(const boost::json::object& body);

struct RoleUpdate {
  boost::json::object changes;             // what was applied, keys in ascending byte order
  boost::json::object result;              // {"DisplayName": 1} for a taken display name, else {}
  std::optional<std::string> displayName;  // to write
  std::optional<std::string> description;  // to write
  std::vector<std::string> addedPermissions;
  std::vector<std::string> removedPermissions;
};

// A display name of 3 to 30 bytes is taken when no role has it yet (the edited role included);
// another length is passed over without an answer. The rest is applied as received.
RoleUpdate DecideRoleUpdate(const RoleUpdateRequest& request,
                            const std::function<bool(const std::string& displayName)>& isRoleDisplayNameAvailable);

// The new place of a role moved by one: towards the end when "Direction" is 1 once its fraction
// is dropped, towards the start for any other number. Empty when the role is already at that end;
// lastOrder is the largest order of all roles.
std::optional<int64_t> MovedSortingOrder(int64_t current, const boost::json::value& direction, int64_t lastOrder);

}  // namespace accounts
