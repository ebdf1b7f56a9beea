#pragma once

#include <string>
#include <utility>

namespace workflows {

// The note of one run: each of its scripts' process groups in turn, written in place over the one
// before, so a step costs one write. A new file and its removal for every step cost ext4 more
// than the rest of the step's file work, and both lay between one script's end and the next
// one's start. Between two steps the note names the group of the step before: a start after a
// crash finds none of its processes in the group task's folder (or only what that step left
// running) and forgets it. Removed when the run ends; used by the run's thread only.
class ProcessGroupNote {
 public:
  ProcessGroupNote(std::string path, std::string boot) : path_(std::move(path)), boot_(std::move(boot)) {}
  ~ProcessGroupNote();
  ProcessGroupNote(const ProcessGroupNote&) = delete;
  ProcessGroupNote& operator=(const ProcessGroupNote&) = delete;

  // Creates the note on the run's first script.
  void Record(int processGroup);

 private:
  const std::string path_;
  const std::string boot_;
  int fd_ = -1;
};

// Where the process group of a running step is noted (beside the group task's folder, in the
// running-tasks folder), so that after a crash or kill the next start can end what the script
// left behind. A note holds the boot it was written in, so a group id from before a reboot is
// never signalled.
class StepProcessGroups {
 public:
  explicit StepProcessGroups(std::string runningTasksFolder);

  // The note of a run of the group task, written from its first script on.
  ProcessGroupNote NoteOfRun(const std::string& groupTaskId) const { return {notePath(groupTaskId), boot_}; }

  // Kills the noted group when it still runs in this boot with a member working in the group
  // task's folder, waits a few seconds at most for it to go, and forgets the note.
  void EndLeftover(const std::string& groupTaskId) const;

 private:
  std::string notePath(const std::string& groupTaskId) const;
  void forget(const std::string& groupTaskId) const;

  const std::string folder_;
  const std::string boot_;  // read once: it cannot change while the server runs
};

}  // namespace workflows
