#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "settings/settings.hpp"

// The working folder of a group task (running-tasks folder + group task id): the group's scripts
// are copied in before its first step, so later edits of the group do not change a running
// task; files the scripts leave there are published under the public folder.
namespace workflows {

// A file a step created: its path as found and its base name.
struct FoundFile {
  std::string Path;
  std::string FileName;
};

// The part of the last path element from its last "." on, or empty.
std::string Extension(std::string_view name);

// Every regular file below the folder that is neither a script nor inside an "oldFiles" folder, in
// lexical walk order. Symbolic links are never followed: a link is not collected, a linked folder
// not entered, and a link in place of the folder gives nothing.
std::vector<FoundFile> FindCreatedFiles(const std::string& folder);

// The working folders under the running-tasks folder and what they publish in the public folder.
class TaskFolders {
 public:
  explicit TaskFolders(const settings::FolderPaths& folders) : folders_(folders) {}

  // Running-tasks folder + group task id (no trailing "/").
  std::string Folder(const std::string& groupTaskId) const;

  // Creates the folder with flat copies of the group's .py scripts, unless it exists already. A
  // copy replaces whatever has its name, a link included, and is never written through one.
  void Prepare(const std::string& groupTaskId, const std::string& groupId) const;

  // Moves the created files out: a copy in oldFiles/, one published as
  // "grouptasks/<id>/<uuid><extension>" in the public folder. Returns the JSON list of
  // {OriginalFileName, SystemFileName} for the step's Files, or empty when there was nothing.
  std::string PublishCreatedFiles(const std::string& groupTaskId) const;

  // Removes the folder with everything in it; a missing folder is no error. Links are removed
  // themselves, never what they point to.
  void Remove(const std::string& groupTaskId) const;

 private:
  const settings::FolderPaths& folders_;
};

}  // namespace workflows
