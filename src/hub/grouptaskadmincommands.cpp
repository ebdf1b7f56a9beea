#include "hub/grouptaskadmincommands.hpp"

namespace hub {

namespace {

std::string text(const boost::json::object& body, std::string_view key) {
  return std::string(body.at(key).get_string());
}

}  // namespace

void HandleReloadGroupTasks(const workflows::Reload& reload, const Sender& sender, const boost::json::object& body) {
  reload.ReloadCategory(sender.userId, text(body, "category"));
}

void HandleInstallPythonPackages(const workflows::PythonPackages& packages, const Sender& sender,
                                 const boost::json::object& body) {
  packages.InstallGroup(sender.userId, text(body, "category"), text(body, "groupId"));
}

}  // namespace hub
