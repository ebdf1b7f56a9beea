#pragma once

#include <boost/json/object.hpp>
#include <string>

// The roles administration: create, edit, reorder and delete roles. userId is the acting user
// (the connection's); bodies that are echoed to the dashboards are written as they are given, so
// the caller hands them over with their keys in ascending byte order.
namespace accounts {

// Command 7: a role without permissions at the end of the role list.
void AdminAreaCreateNewRole(const std::string& userId);

// Command 8: body {"RoleId", "Changes"}, checked here. sessionId (stored form) is the sender's.
void AdminAreaUpdateRole(const std::string& userId, const std::string& sessionId, const boost::json::object& body);

// Command 9: body with "RoleId" a string and "Direction" a number.
void AdminAreaMoveRoleToSortingOrder(const std::string& userId, const boost::json::object& body);

// Command 10: body with "RoleId" a string. Users of the role keep its id and so hold no permission.
void AdminAreaDeleteRole(const std::string& userId, const boost::json::object& body);

}  // namespace accounts
