#pragma once

#include <string>

namespace workflows {

// Where the process group of a running step is noted (beside the group task's folder, in the
// running-tasks folder), so that after a crash or kill the next start can end what the script
// left behind. A note holds the boot it was written in, so a group id from before a reboot is
// never signalled.
class StepProcessGroups {
 public:
  explicit StepProcessGroups(std::string runningTasksFolder);

  void Record(const std::string& groupTaskId, int processGroup) const;
  void Forget(const std::string& groupTaskId) const;

  // Kills the noted group when it still runs in this boot with a member working in the group
  // task's folder, waits a few seconds at most for it to go, and forgets the note.
  void EndLeftover(const std::string& groupTaskId) const;

 private:
  std::string notePath(const std::string& groupTaskId) const;

  const std::string folder_;
  const std::string boot_;  // read once: it cannot change while the server runs
};

}  // namespace workflows
