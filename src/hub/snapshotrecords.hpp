#pragma once

#include <boost/json/fwd.hpp>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/time.hpp"
#include "realtime/socket.hpp"
#include "records/grouptasks.hpp"
#include "records/roles.hpp"
#include "records/scanner.hpp"
#include "records/user.hpp"

// The records of a dashboard's initial state. Lists read whole by one query are optional:
// absent when the query failed (null on the wire), else written as an array, [] included.
// Lists built element by element are written as null when empty.
namespace hub {

// The connection's own account; no password hash, avatar, flag or time stamps.
struct UserData {
  std::string Id;
  std::string RoleId;
  std::string Username;
  std::string Email;
  std::vector<realtime::UserSessionSocket> Sessions;
  std::vector<std::string> Permissions;
  std::optional<std::vector<records::UserApiKey>> ApiKeys;
};

// One user as every dashboard lists it; no e-mail address or password hash.
struct AllUsers {
  std::string Id;
  std::string RoleId;
  std::string Avatar;
  std::string Username;
  uint8_t ConnectionStatus = 0;
  bool Deactivated = false;
  base::Time LastOnline = base::ZeroTime;
};

struct RolePermissions {
  std::string RoleId;
  std::vector<std::string> Permissions;
};

// Hands every step to its argument as it is read; false when the read failed. The steps are most
// of a busy server's state: they go from their rows straight to text, and are never all held.
using StepReader = std::function<bool(const std::function<void(const records::GroupTaskSteps&)>&)>;

// Every part of a dashboard's initial state but the user's own account: the same for every
// dashboard, so a burst of registrations reads and writes it once. Written as the state writes
// it, "AdminArea" as {"RolesPermissions": ...} with the key left out when there is none.
struct SharedInitialState {
  std::vector<records::CategoryGroup> CategoryGroups;
  std::optional<std::vector<records::GroupTasks>> GroupTasks;
  StepReader GroupTasksSteps;  // read while the state is written; none writes null
  std::vector<hub::AllUsers> AllUsers;
  std::vector<records::Scanner> Scanners;
  std::optional<std::vector<records::Role>> AllRoles;
  std::vector<RolePermissions> RolesPermissions;
};

void tag_invoke(boost::json::value_from_tag, boost::json::value& out, const UserData& value);
void tag_invoke(boost::json::value_from_tag, boost::json::value& out, const AllUsers& value);
void tag_invoke(boost::json::value_from_tag, boost::json::value& out, const RolePermissions& value);
// The shared part as one JSON object, {"CategoryGroups": ..., "AdminArea": ...}, written in one
// pass: the lists of runs and steps, most of a busy server's state, go straight from their
// records to text without a tree in between. A step read that fails, even after some steps,
// writes null for the list. expectedSize, the size the text is likely to have, is reserved up
// front. Empty when a value cannot be written (logged).
std::string MarshalSharedInitialState(const SharedInitialState& value, size_t expectedSize = 0);
// The frame of the whole state (InitUserSocketConnection): {"User": ...} followed by the shared
// part's fields, which are copied once, straight into the frame. Null when the shared part is
// empty or the user's part cannot be written (logged).
realtime::EncodedFrame EncodeInitialState(const UserData& user, std::string_view sharedState);

}  // namespace hub
