/*
 * Checks the working folder of a group task through its life: scripts are copied in, files made by
 * a step are found and published, and the folder is removed. Publishing moves a file out of the
 * folder, leaving one copy under a new name in the public folder and one under its old name in
 * oldFiles. Several tests plant symbolic links where a step could leave them and check that
 * nothing outside the folder is read, changed or deleted through them. The tests work on real
 * files under a temporary root.
 */
#include "workflows/taskfolder.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/json/parse.hpp>
#include <filesystem>
#include <fstream>
#include <regex>

namespace workflows {
namespace {

namespace fs = std::filesystem;

// A file that is missing or cannot be opened reads as empty text.
std::string readText(const fs::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), {}};
}

void writeText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  // The temporary stream closes at the end of the statement, so the text is on disk when the
  // function returns.
  std::ofstream(path) << text;
}

// Groups, running tasks and public folders under one temporary root.
class TaskFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time apart; the removal clears what
    // an earlier process with the same id may have left.
    root = fs::temp_directory_path() / ("taskfolder_test_" + std::to_string(::getpid()));
    fs::remove_all(root);
    // The paths are set with a closing slash.
    folders.GroupTasksGroups = (root / "groups").string() + "/";
    folders.GroupTasksRunningTasks = (root / "running").string() + "/";
    folders.PublicStatic = (root / "public").string() + "/";
    // Only this folder is made up front: writeText creates the group folders, and publishing has
    // to create the public one itself.
    fs::create_directories(root / "running");
  }
  void TearDown() override { fs::remove_all(root); }

  fs::path taskFolder() const { return taskFolders.Folder("gt1"); }

  // A file and a folder holding one outside every folder of the server, for links to point at.
  void makeOutsideTargets() {
    writeText(root / "outside/secret.txt", "secret");
    writeText(root / "outside/dir/inner.txt", "inner");
  }
  void expectOutsideTargetsUntouched() const {
    std::vector<std::string> entries;
    // The walk covers the whole tree, so an added file shows up as well as a missing one. Its
    // order is unspecified, hence the sort.
    for (const auto& entry : fs::recursive_directory_iterator(root / "outside"))
      entries.push_back(fs::relative(entry.path(), root / "outside"));
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"dir", "dir/inner.txt", "secret.txt"}));
    EXPECT_EQ(readText(root / "outside/secret.txt"), "secret");
    EXPECT_EQ(readText(root / "outside/dir/inner.txt"), "inner");
  }

  fs::path root;
  settings::FolderPaths folders;
  // Constructed before SetUp fills the paths, so the tests count on them being read from folders
  // at the time of use.
  TaskFolders taskFolders{folders};
};

// A dot in a folder name does not count, so "dir.d/README" has no extension. Upper and lower case
// are kept as they are.
TEST(Extension, FromTheLastDotOfTheLastElement) {
  EXPECT_EQ(Extension("report.pdf"), ".pdf");
  EXPECT_EQ(Extension("a.tar.gz"), ".gz");
  EXPECT_EQ(Extension("README"), "");
  EXPECT_EQ(Extension("dir.d/README"), "");
  EXPECT_EQ(Extension("x.PY"), ".PY");
}

TEST_F(TaskFolderTest, PrepareCopiesScriptsFlatOnlyTheFirstTime) {
  // Only names ending in ".py" are copied, which leaves out the two group files and "notes.PY".
  // The folder "sub" is searched too, but its script lands directly beside a.py.
  writeText(root / "groups/g/index.json", "{}");
  writeText(root / "groups/g/requirements.txt", "");
  writeText(root / "groups/g/a.py", "top");
  writeText(root / "groups/g/sub/b.py", "nested");
  writeText(root / "groups/g/sub/notes.PY", "no script");
  // The group folder is the operator's: a linked script there is copied by its content.
  writeText(root / "kept/c.py", "linked");
  fs::create_symlink(root / "kept/c.py", root / "groups/g/c.py");

  taskFolders.Prepare("gt1", "g");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(taskFolder())) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.py", "b.py", "c.py"}));
  EXPECT_EQ(readText(taskFolder() / "b.py"), "nested");
  // symlink_status looks at the entry itself; reading the text alone would not tell a copy from a
  // link.
  EXPECT_EQ(fs::symlink_status(taskFolder() / "c.py").type(), fs::file_type::regular);
  EXPECT_EQ(readText(taskFolder() / "c.py"), "linked");

  // Once the task folder exists, a later Prepare leaves its scripts alone, so the change in the
  // group does not reach a task already under way.
  writeText(root / "groups/g/a.py", "changed");
  taskFolders.Prepare("gt1", "g");
  EXPECT_EQ(readText(taskFolder() / "a.py"), "top");
}

TEST_F(TaskFolderTest, FindsCreatedFilesButNoScriptsAndNoOldFiles) {
  writeText(taskFolder() / "run.py", "");
  // Skipped like run.py: the extension decides, not who made the file.
  writeText(taskFolder() / "made.py", "");
  writeText(taskFolder() / "b.txt", "");
  writeText(taskFolder() / "a.pdf", "");
  writeText(taskFolder() / "oldFiles/a.pdf", "");
  writeText(taskFolder() / "out/c", "");

  std::vector<std::string> found;
  for (const FoundFile& file : FindCreatedFiles(taskFolder())) found.push_back(file.FileName);
  // A nested file is reported by its bare name. "c" comes last because the walk goes by the names
  // on the top level, where "out" follows "b.txt".
  EXPECT_EQ(found, (std::vector<std::string>{"a.pdf", "b.txt", "c"}));
}

TEST_F(TaskFolderTest, PublishMovesFilesOutAndListsThem) {
  writeText(taskFolder() / "run.py", "script");
  writeText(taskFolder() / "report.pdf", "pdf bytes");
  writeText(taskFolder() / "out/plain", "nested bytes");

  boost::json::value files = boost::json::parse(taskFolders.PublishCreatedFiles("gt1"));
  ASSERT_EQ(files.as_array().size(), 2u);
  // The form of a random UUID: version digit 4, then a variant digit of 8, 9, a or b.
  const std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  struct Expected {
    std::string original, extension, content;
  } expected[] = {{"plain", "", "nested bytes"}, {"report.pdf", ".pdf", "pdf bytes"}};
  // The walk visits "out" before "report.pdf".
  for (size_t i = 0; i < 2; ++i) {
    const auto& file = files.as_array()[i].as_object();
    EXPECT_EQ(file.at("OriginalFileName").as_string(), expected[i].original);
    std::string systemName(file.at("SystemFileName").as_string());
    ASSERT_TRUE(systemName.ends_with(expected[i].extension));
    // The system name is a UUID followed by the original extension. For "plain" the extension is
    // empty, so the whole name must match.
    EXPECT_TRUE(std::regex_match(systemName.substr(0, systemName.size() - expected[i].extension.size()), uuid));
    // The public copy has the system name, while the one in oldFiles keeps the original name and
    // drops the subfolder: out/plain becomes oldFiles/plain.
    EXPECT_EQ(readText(root / "public/grouptasks/gt1" / systemName), expected[i].content);
    EXPECT_EQ(readText(taskFolder() / "oldFiles" / expected[i].original), expected[i].content);
  }
  EXPECT_FALSE(fs::exists(taskFolder() / "report.pdf"));
  EXPECT_FALSE(fs::exists(taskFolder() / "out/plain"));
  EXPECT_TRUE(fs::exists(taskFolder() / "run.py"));

  // Everything was moved out: the next step publishes nothing.
  EXPECT_EQ(taskFolders.PublishCreatedFiles("gt1"), "");
}

TEST_F(TaskFolderTest, PublishesOnlyRegularFilesAndNothingThroughALink) {
  makeOutsideTargets();
  writeText(taskFolder() / "report.txt", "mine");
  // Four kinds of link: absolute, relative, to a folder, and to a file of the task folder itself.
  // Even the last is skipped, so report.txt is published once. A relative target is resolved from
  // the folder that holds the link.
  fs::create_symlink(root / "outside/secret.txt", taskFolder() / "leak.txt");
  fs::create_symlink("../../outside/secret.txt", taskFolder() / "relative.txt");
  fs::create_symlink(root / "outside/dir", taskFolder() / "linked");
  fs::create_symlink("report.txt", taskFolder() / "inside.txt");
  ASSERT_EQ(::mkfifo((taskFolder() / "pipe").c_str(), 0600), 0);  // would block a reader

  std::vector<std::string> found;
  for (const FoundFile& file : FindCreatedFiles(taskFolder())) found.push_back(file.FileName);
  EXPECT_EQ(found, std::vector<std::string>{"report.txt"});

  boost::json::value files = boost::json::parse(taskFolders.PublishCreatedFiles("gt1"));
  ASSERT_EQ(files.as_array().size(), 1u);
  EXPECT_EQ(files.as_array()[0].at("OriginalFileName").as_string(), "report.txt");
  std::vector<fs::path> published(fs::directory_iterator(root / "public/grouptasks/gt1"), {});
  ASSERT_EQ(published.size(), 1u);
  EXPECT_EQ(readText(published[0]), "mine");
  std::vector<fs::path> copies(fs::directory_iterator(taskFolder() / "oldFiles"), {});
  EXPECT_EQ(copies, std::vector<fs::path>{taskFolder() / "oldFiles/report.txt"});
  // The links stay where the step left them, and so does what they point to.
  for (const char* link : {"leak.txt", "relative.txt", "linked", "inside.txt"}) {
    // is_symlink checks the link itself, not its target.
    EXPECT_TRUE(fs::is_symlink(taskFolder() / link)) << link;
  }
  expectOutsideTargetsUntouched();
}

TEST_F(TaskFolderTest, CopiesAreNotWrittenThroughLinksTheStepPutInTheirWay) {
  makeOutsideTargets();
  writeText(taskFolder() / "a.txt", "a");
  writeText(taskFolder() / "sub/b.txt", "b");
  // If the copies followed this link, a.txt and b.txt would land in outside/dir. Publishing has to
  // put a real folder in its place first.
  fs::create_symlink(root / "outside/dir", taskFolder() / "oldFiles");
  ASSERT_EQ(taskFolders.PublishCreatedFiles("gt1").empty(), false);
  EXPECT_EQ(fs::symlink_status(taskFolder() / "oldFiles").type(), fs::file_type::directory);
  EXPECT_EQ(readText(taskFolder() / "oldFiles/a.txt"), "a");
  expectOutsideTargetsUntouched();

  // A link in place of an earlier copy is replaced by the new copy.
  fs::create_symlink(root / "outside/secret.txt", taskFolder() / "oldFiles/c.txt");
  // Writing to the old copy's path without removing the link would overwrite secret.txt with "c".
  writeText(taskFolder() / "c.txt", "c");
  ASSERT_EQ(taskFolders.PublishCreatedFiles("gt1").empty(), false);
  EXPECT_EQ(fs::symlink_status(taskFolder() / "oldFiles/c.txt").type(), fs::file_type::regular);
  EXPECT_EQ(readText(taskFolder() / "oldFiles/c.txt"), "c");
  expectOutsideTargetsUntouched();
}

TEST_F(TaskFolderTest, ALinkInPlaceOfTheTaskFolderIsNeitherWalkedNorEmptied) {
  makeOutsideTargets();
  // Here the task folder itself is the link. Walking it would find the outside files, and emptying
  // it would delete them; Remove may take away only the link.
  fs::create_symlink(root / "outside", taskFolder());
  EXPECT_TRUE(FindCreatedFiles(taskFolder()).empty());
  EXPECT_EQ(taskFolders.PublishCreatedFiles("gt1"), "");
  taskFolders.Remove("gt1");
  // The status is taken without following links, so a link left behind would be noticed even if
  // its target were gone.
  EXPECT_FALSE(fs::exists(fs::symlink_status(taskFolder())));
  expectOutsideTargetsUntouched();
}

TEST_F(TaskFolderTest, RemoveTakesLinksInsideButNotWhatTheyPointTo) {
  makeOutsideTargets();
  writeText(taskFolder() / "sub/x", "");
  // One link lies at the top and one in a subfolder, so the removal has to spare targets at both
  // depths.
  fs::create_symlink(root / "outside/secret.txt", taskFolder() / "leak.txt");
  fs::create_symlink(root / "outside/dir", taskFolder() / "sub/linked");
  taskFolders.Remove("gt1");
  EXPECT_FALSE(fs::exists(fs::symlink_status(taskFolder())));
  expectOutsideTargetsUntouched();
}

TEST_F(TaskFolderTest, RemoveTakesTheWholeFolderAndToleratesAMissingOne) {
  writeText(taskFolder() / "oldFiles/x", "");
  taskFolders.Remove("gt1");
  EXPECT_FALSE(fs::exists(taskFolder()));
  // The folder is already gone: the call passes by not throwing.
  taskFolders.Remove("gt1");
}

}  // namespace
}  // namespace workflows
