/*
 * Builds one Workflows for the whole process on first use and serves the namespace's free
 * functions from it, so they all work on the same category groups and step state.
 */
#include "workflows/workflows.hpp"

namespace workflows {

Workflows& ProcessWorkflows() {
  // Both are declared before workflows, which keeps references to them: statics are destroyed in
  // reverse order, so they outlive it.
  static const base::SystemClock clock;
  static const logs::ActivityLog activityLog = logs::ProcessActivityLog();
  static Workflows workflows(store::DB, settings::Cfg.FolderPaths, realtime::ProcessDelivery(),
                             accounts::ProcessPermissionCatalogue(), activityLog, clock);
  return workflows;
}

std::vector<records::CategoryGroup> GetCategoryGroupsSorted() { return ProcessWorkflows().categoryGroups.Sorted(); }

std::vector<records::CategoryGroup> GetCategoryGroups() { return ProcessWorkflows().categoryGroups.All(); }

void InitLoadCategoryGroups() {
  Workflows& workflows = ProcessWorkflows();
  workflows.groupsFolder.LoadInto(workflows.categoryGroups);
}

std::optional<std::vector<records::GroupTaskSteps>> GetAllGroupTasksSteps() {
  return ProcessWorkflows().stepSnapshot.AllSteps();
}

}  // namespace workflows
