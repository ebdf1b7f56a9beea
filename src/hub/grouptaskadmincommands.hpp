#pragma once

#include <array>

#include "hub/command.hpp"
#include "workflows/changedetection.hpp"
#include "workflows/pythonpackages.hpp"
#include "workflows/reload.hpp"

// Dashboard commands that reload group definitions and install their Python packages.
namespace hub {

// Command 4: reload one category.
inline constexpr std::array<BodyField, 1> ReloadGroupTasksFields = {{{"category", FieldType::String}}};

// Command 21: install one group's requirements.
inline constexpr std::array<BodyField, 2> InstallPythonPackagesFields = {
    {{"category", FieldType::String}, {"groupId", FieldType::String}}};

void HandleReloadGroupTasks(const workflows::Reload& reload, const Sender& sender, const boost::json::object& body);
void HandleInstallPythonPackages(const workflows::PythonPackages& packages, const Sender& sender,
                                 const boost::json::object& body);

}  // namespace hub
