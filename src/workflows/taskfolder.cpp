#include "workflows/taskfolder.hpp"

#include <spdlog/spdlog.h>

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <filesystem>
#include <functional>

#include "base/utils.hpp"
#include "platform/crypto/random.hpp"
#include "platform/files/files.hpp"

namespace workflows {

namespace {

constexpr unsigned folderMode = 0777;
constexpr unsigned fileMode = 0644;

namespace fs = std::filesystem;

// Visits every entry below folder depth first, names of each folder in ascending byte order, with
// its type as the entry itself has it: a symbolic link is visited as a link, never followed nor
// descended into. The first unreadable folder ends the walk: its error is returned.
std::string walk(const std::string& folder, const std::function<void(const std::string& path, fs::file_type)>& visit) {
  std::vector<std::string> names;
  if (auto listed = files::ListFolder(folder, names); !listed.ok()) {
    spdlog::error("Error walk {}", listed.error);
    return listed.error;
  }
  for (const std::string& name : names) {
    std::string path = folder + (folder.ends_with('/') ? "" : "/") + name;
    std::error_code ec;
    fs::file_type type = fs::symlink_status(path, ec).type();
    visit(path, type);
    if (type == fs::file_type::directory) {
      if (std::string error = walk(path, visit); !error.empty()) return error;
    }
  }
  return {};
}

bool isSymlink(const std::string& path) {
  std::error_code ec;
  return fs::is_symlink(fs::symlink_status(path, ec));
}

std::string baseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

bool isScript(std::string_view name) { return Extension(name) == ".py"; }

// Creates the folder when it is missing. A symbolic link in its place (a step may leave one) is
// removed first, so that the copies written into the folder cannot land where the link points.
void ensureFolder(const std::string& path, std::string_view failure) {
  if (std::error_code ec; isSymlink(path) && !fs::remove(path, ec)) {
    spdlog::error("{} remove {}: {}", failure, path, ec.message());
  }
  if (files::Exists(path) != files::Existence::Missing) return;
  if (auto made = files::MakeFolders(path, folderMode); !made.ok()) spdlog::error("{} {}", failure, made.error);
}

// Writes content as a new file at every destination; a link found there is replaced, not
// written through.
void writeCopies(const std::string& content, std::initializer_list<std::string> destinations) {
  for (const std::string& destination : destinations) {
    if (auto written = files::ReplaceFile(destination, content, fileMode); !written.ok()) {
      spdlog::error("Error writing file {}", written.error);
    }
  }
}

}  // namespace

std::string TaskFolders::Folder(const std::string& groupTaskId) const {
  return folders_.GroupTasksRunningTasks + groupTaskId;
}

std::string Extension(std::string_view name) {
  std::string_view last = name.substr(name.rfind('/') + 1);
  size_t dot = last.rfind('.');
  return dot == std::string_view::npos ? std::string() : std::string(last.substr(dot));
}

void TaskFolders::Prepare(const std::string& groupTaskId, const std::string& groupId) const {
  std::string folder = Folder(groupTaskId);
  if (files::Exists(folder) != files::Existence::Missing) return;
  if (auto made = files::MakeFolders(folder, folderMode); !made.ok()) {
    spdlog::error("Error creating running tasks folder {}", made.error);
  }
  std::string error = walk(folders_.GroupTasksGroups + groupId, [&](const std::string& path, fs::file_type type) {
    if (type == fs::file_type::directory || !isScript(path)) return;
    // The group's own folder is the operator's: a script there may be a link to one kept elsewhere.
    std::string content;
    if (auto read = files::ReadFile(path, content); !read.ok()) spdlog::error("Error reading file {}", read.error);
    writeCopies(content, {folder + "/" + baseName(path)});
  });
  if (!error.empty()) spdlog::error("Failed to walk through task folder {}", error);
}

std::vector<FoundFile> FindCreatedFiles(const std::string& folder) {
  std::vector<FoundFile> found;
  // With its trailing "/" the walk would follow a link put in place of the folder itself.
  if (isSymlink(folder)) return found;
  std::string error = walk(folder + "/", [&](const std::string& path, fs::file_type type) {
    // Only regular files: what a link points to is not the step's to publish, wherever it is.
    if (type != fs::file_type::regular || isScript(path) || path.find("/oldFiles/") != std::string::npos) return;
    found.push_back({.Path = path, .FileName = baseName(path)});
  });
  if (!error.empty()) spdlog::error("Failed look for created files {}", error);
  return found;
}

std::string TaskFolders::PublishCreatedFiles(const std::string& groupTaskId) const {
  std::string folder = Folder(groupTaskId);
  std::vector<FoundFile> found = FindCreatedFiles(folder);
  if (found.empty()) return {};

  std::string publicFolder = folders_.PublicStatic + "grouptasks/" + groupTaskId;
  ensureFolder(folder + "/oldFiles", "Error creating old files folder");
  ensureFolder(publicFolder, "Error creating task public folder");

  boost::json::array list;
  for (const FoundFile& file : found) {
    std::string systemFileName = crypto::NewUuid().value_or("") + Extension(file.FileName);
    std::string content;
    if (auto read = files::ReadRegularFile(file.Path, content); !read.ok()) {
      spdlog::error("Error reading file {}", read.error);
    }
    writeCopies(content, {folder + "/oldFiles/" + file.FileName, publicFolder + "/" + systemFileName});
    // Removed from where it was found, so a file in a sub-folder is not published again by the
    // next step.
    std::error_code ec;
    if (!fs::remove(file.Path, ec)) {
      spdlog::error("Failed to delete created file by task remove {}: {}", file.Path,
                    ec ? ec.message() : "no such file or directory");
    }
    list.push_back(boost::json::object{{"OriginalFileName", file.FileName}, {"SystemFileName", systemFileName}});
  }
  return base::MarshalJson(list);
}

void TaskFolders::Remove(const std::string& groupTaskId) const {
  // Without a trailing "/", so that a link in place of the folder is removed, not emptied;
  // remove_all removes links inside it as links too.
  std::string folder = Folder(groupTaskId);
  std::error_code ec;
  fs::remove_all(folder, ec);
  if (ec) spdlog::error("Failed to delete running task folder remove {}/: {}", folder, ec.message());
}

}  // namespace workflows
