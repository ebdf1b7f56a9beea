#pragma once

#include <array>

#include "hub/command.hpp"

// Dashboard commands that reload group definitions and install their Python packages.
namespace hub {

// Command 4: reload one category.
inline constexpr std::array<BodyField, 1> ReloadGroupTasksFields = {{{"category", FieldType::String}}};

// Command 21: install one group's requirements.
inline constexpr std::array<BodyField, 2> InstallPythonPackagesFields = {
    {{"category", FieldType::String}, {"groupId", FieldType::String}}};

void HandleReloadGroupTasks(const Sender& sender, const boost::json::object& body);
void HandleCheckingForCategoryGroupChanges(const Sender& sender, const boost::json::object& body);
void HandleInstallPythonPackages(const Sender& sender, const boost::json::object& body);
void HandleInstallGlobalPythonPackages(const Sender& sender, const boost::json::object& body);

}  // namespace hub
