// A decoded request path resolved in the public folder. The folder holds files, a sub-folder
// with an index, and symbolic links both inside and out of it; beside it lies a file that no
// path may reach.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/http/publicfolder.hpp"
#include "require.hpp"

namespace {

namespace fs = std::filesystem;

// Set once before the first input and shared by all of them. It is a global because the exit
// handler captures nothing and still has to find the folder.
fs::path publicFolder;

void writeFile(const fs::path& path) { std::ofstream(path) << path.filename().string(); }

}  // namespace

// libFuzzer calls this once before the first input, so the tree is built a single time.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string pattern = (fs::temp_directory_path() / "stepdeck-fuzz-public.XXXXXX").string();
  // mkdtemp replaces the X's in place, so afterwards the pattern holds the real name of the new
  // folder.
  if (!mkdtemp(pattern.data())) std::abort();
  fs::path base = pattern;
  std::atexit([] {
    std::error_code ignored;
    // The parent is the temporary folder itself, so the secret file goes too. Links are removed,
    // not followed.
    fs::remove_all(publicFolder.parent_path(), ignored);
  });
  publicFolder = base / "public";
  fs::create_directories(publicFolder / "docs" / "deep");
  fs::create_directories(publicFolder / "empty");
  writeFile(base / "secret.txt");
  writeFile(publicFolder / "index.html");
  writeFile(publicFolder / "app.js");
  writeFile(publicFolder / "docs" / "index.html");
  writeFile(publicFolder / "docs" / "deep" / "a b.txt");
  fs::create_symlink(base / "secret.txt", publicFolder / "leak.txt");
  // This link leads back to the parent, so up/secret.txt names the outside file and
  // up/public/app.js comes back in.
  fs::create_directory_symlink(base, publicFolder / "up");
  fs::create_symlink(publicFolder / "app.js", publicFolder / "docs" / "alias.js");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view path(reinterpret_cast<const char*>(data), size);
  std::optional<std::string> file = http::ResolvePublicFile(publicFolder.string(), path);
  if (!file) return 0;
  fs::path resolved = *file;
  // The added slash keeps a sibling whose name merely starts with "public" from matching.
  fuzz::Require(resolved.string().starts_with(publicFolder.string() + "/"), "a resolved file lies in the folder");
  fuzz::Require(fs::is_regular_file(resolved), "a resolved file is a regular file");
  fuzz::Require(resolved.filename() != "secret.txt", "the file beside the folder stays out of reach");
  (void)http::ContentTypeFor(*file);
  return 0;
}
