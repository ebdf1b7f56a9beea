/*
 * Wires the group-task area into one object that owns its parts. The database and folder settings
 * feed the repository and folder objects, these feed the records and the runner, and the objects
 * for commands, recovery, reloading and snapshots are built on top of the same instances. Since
 * waitingSteps refers to the groupTasks and runner members, an instance has to stay where it was
 * built.
 */
#pragma once

#include "accounts/systempermissions.hpp"
#include "base/clock.hpp"
#include "logs/activitylog.hpp"
#include "platform/metrics/metrics.hpp"
#include "realtime/delivery.hpp"
#include "settings/settings.hpp"
#include "store/database.hpp"
#include "store/grouptasksrepository.hpp"
#include "workflows/categorygroup.hpp"
#include "workflows/changedetection.hpp"
#include "workflows/definitions.hpp"
#include "workflows/grouptaskrecords.hpp"
#include "workflows/grouptaskstepsinput.hpp"
#include "workflows/lockedgrouptasksteps.hpp"
#include "workflows/pythonpackages.hpp"
#include "workflows/recovery.hpp"
#include "workflows/reload.hpp"
#include "workflows/runner.hpp"
#include "workflows/stepsnapshot.hpp"
#include "workflows/taskfolder.hpp"
#include "workflows/useractions.hpp"
#include "workflows/waitingsteps.hpp"

namespace workflows {

// The objects of the group-task area, each handed what it uses, with the shared parts they were
// built from. The step-lock ticker is not among them: it needs the HTTP server.
struct Workflows {
  // The list leaves out categoryGroups, stepInputs and stepLocks: they are default-constructed at
  // their place among the members, before records, runner and stepSnapshot are handed them.
  Workflows(store::Database& db, const settings::FolderPaths& folders, const realtime::Delivery& delivery,
            const accounts::PermissionCatalogue& catalogue, const logs::ActivityLog& activityLog,
            const base::Clock& clock, metrics::Metrics& metrics, RunnerOptions runnerOptions = {},
            PackageInstallOptions packageOptions = {})
      : delivery(delivery),
        activityLog(activityLog),
        clock(clock),
        groupTasks(db),
        groupsFolder(folders),
        taskFolders(folders),
        processGroups(folders.GroupTasksRunningTasks),
        liveOutputs(delivery, metrics.stepDurations),
        records(groupTasks, delivery, activityLog, taskFolders, stepInputs, clock),
        runner(categoryGroups, records, taskFolders, processGroups, liveOutputs, activityLog, clock,
               std::move(runnerOptions)),
        waitingSteps(groupTasks, runner),
        userActions(waitingSteps, categoryGroups, records, runner, activityLog),
        recovery(groupTasks, records, processGroups, activityLog, clock),
        reload(groupsFolder, categoryGroups, delivery, catalogue, activityLog),
        changeDetection(groupsFolder, categoryGroups, delivery, catalogue, activityLog),
        pythonPackages(folders, delivery, activityLog, std::move(packageOptions)),
        stepSnapshot(groupTasks, stepLocks, stepInputs, liveOutputs) {}

  // Held by reference, so whoever builds this object keeps these three alive for as long as it
  // exists.
  const realtime::Delivery& delivery;
  const logs::ActivityLog& activityLog;
  const base::Clock& clock;

  // Members are initialised in this order, whatever the order of the constructor's list, so a part
  // stays below those it is handed: records before runner, runner before waitingSteps,
  // waitingSteps before userActions. Destruction runs in reverse.
  store::GroupTasksRepository groupTasks;
  CategoryGroups categoryGroups;
  StepInputs stepInputs;
  StepLocks stepLocks;
  GroupsFolder groupsFolder;
  TaskFolders taskFolders;
  StepProcessGroups processGroups;
  LiveOutputs liveOutputs;
  GroupTaskRecords records;
  Runner runner;
  WaitingSteps waitingSteps;
  UserActions userActions;
  Recovery recovery;
  Reload reload;
  ChangeDetection changeDetection;
  PythonPackages pythonPackages;
  StepSnapshot stepSnapshot;
};

}  // namespace workflows
