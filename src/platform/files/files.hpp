#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace files {

// Outcome of a file system call: the error text in the form "<op> <path>: <reason>", empty on success.
struct Status {
  std::string error;
  bool opened = true;  // false when the failure came from opening or creating the file
  bool ok() const { return error.empty(); }
};

// Reads the whole file.
Status ReadFile(const std::string& path, std::string& content);

// Creates or truncates the file with the given permission bits (subject to the umask) and writes
// all of the content.
Status WriteFile(const std::string& path, std::string_view content, unsigned mode);

// Reads the whole file like ReadFile, but only a regular file whose last path element is no symbolic
// link: a link, a folder, a FIFO or a device is refused without being read or waited for.
Status ReadRegularFile(const std::string& path, std::string& content);

// Writes the content as a new file with the given permission bits (subject to the umask). Whatever
// had the name before (a file, a symbolic link) is removed first, so nothing is written through a
// link or into another name of an old file.
Status ReplaceFile(const std::string& path, std::string_view content, unsigned mode);

// Names of the entries of a folder (including those beginning with "."), in ascending byte order.
Status ListFolder(const std::string& path, std::vector<std::string>& names);

// Copies the bytes of one file to another, creating or truncating the destination (permission bits
// 0666 subject to the umask).
Status CopyFile(const std::string& source, const std::string& destination);

// Creates the folder and any missing parents with the given permission bits (subject to the umask);
// success when it exists already.
Status MakeFolders(const std::string& path, unsigned mode);

enum class Existence { Missing, Exists, Unknown };

// Asks the file system about a path without following a final symbolic link; Unknown when the
// question itself fails (permission denied, a file in place of a parent folder, ...).
Existence Exists(const std::string& path);

bool IsFolder(const std::string& path);

// True when the name can only mean an entry directly inside a folder: not empty, not "." or "..",
// no "/" and no NUL byte.
bool IsSingleName(std::string_view name);

}  // namespace files
