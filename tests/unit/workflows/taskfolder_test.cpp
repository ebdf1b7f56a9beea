#include "workflows/taskfolder.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/json/parse.hpp>
#include <filesystem>
#include <fstream>
#include <regex>

namespace workflows {
namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), {}};
}

void writeText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

// Groups, running tasks and public folders under one temporary root.
class TaskFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("taskfolder_test_" + std::to_string(::getpid()));
    fs::remove_all(root);
    folders.GroupTasksGroups = (root / "groups").string() + "/";
    folders.GroupTasksRunningTasks = (root / "running").string() + "/";
    folders.PublicStatic = (root / "public").string() + "/";
    fs::create_directories(root / "running");
  }
  void TearDown() override { fs::remove_all(root); }

  fs::path taskFolder() const { return taskFolders.Folder("gt1"); }

  fs::path root;
  settings::FolderPaths folders;
  TaskFolders taskFolders{folders};
};

TEST(Extension, FromTheLastDotOfTheLastElement) {
  EXPECT_EQ(Extension("report.pdf"), ".pdf");
  EXPECT_EQ(Extension("a.tar.gz"), ".gz");
  EXPECT_EQ(Extension("README"), "");
  EXPECT_EQ(Extension("dir.d/README"), "");
  EXPECT_EQ(Extension("x.PY"), ".PY");
}

TEST_F(TaskFolderTest, PrepareCopiesScriptsFlatOnlyTheFirstTime) {
  writeText(root / "groups/g/index.json", "{}");
  writeText(root / "groups/g/requirements.txt", "");
  writeText(root / "groups/g/a.py", "top");
  writeText(root / "groups/g/sub/b.py", "nested");
  writeText(root / "groups/g/sub/notes.PY", "no script");

  taskFolders.Prepare("gt1", "g");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(taskFolder())) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.py", "b.py"}));
  EXPECT_EQ(readText(taskFolder() / "b.py"), "nested");

  writeText(root / "groups/g/a.py", "changed");
  taskFolders.Prepare("gt1", "g");
  EXPECT_EQ(readText(taskFolder() / "a.py"), "top");
}

TEST_F(TaskFolderTest, FindsCreatedFilesButNoScriptsAndNoOldFiles) {
  writeText(taskFolder() / "run.py", "");
  writeText(taskFolder() / "made.py", "");
  writeText(taskFolder() / "b.txt", "");
  writeText(taskFolder() / "a.pdf", "");
  writeText(taskFolder() / "oldFiles/a.pdf", "");
  writeText(taskFolder() / "out/c", "");

  std::vector<std::string> found;
  for (const FoundFile& file : FindCreatedFiles(taskFolder())) found.push_back(file.FileName);
  EXPECT_EQ(found, (std::vector<std::string>{"a.pdf", "b.txt", "c"}));
}

TEST_F(TaskFolderTest, PublishMovesFilesOutAndListsThem) {
  writeText(taskFolder() / "run.py", "script");
  writeText(taskFolder() / "report.pdf", "pdf bytes");
  writeText(taskFolder() / "out/plain", "nested bytes");

  boost::json::value files = boost::json::parse(taskFolders.PublishCreatedFiles("gt1"));
  ASSERT_EQ(files.as_array().size(), 2u);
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
    EXPECT_TRUE(std::regex_match(systemName.substr(0, systemName.size() - expected[i].extension.size()), uuid));
    EXPECT_EQ(readText(root / "public/grouptasks/gt1" / systemName), expected[i].content);
    EXPECT_EQ(readText(taskFolder() / "oldFiles" / expected[i].original), expected[i].content);
  }
  EXPECT_FALSE(fs::exists(taskFolder() / "report.pdf"));
  EXPECT_FALSE(fs::exists(taskFolder() / "out/plain"));
  EXPECT_TRUE(fs::exists(taskFolder() / "run.py"));

  // Everything was moved out: the next step publishes nothing.
  EXPECT_EQ(taskFolders.PublishCreatedFiles("gt1"), "");
}

TEST_F(TaskFolderTest, RemoveTakesTheWholeFolderAndToleratesAMissingOne) {
  writeText(taskFolder() / "oldFiles/x", "");
  taskFolders.Remove("gt1");
  EXPECT_FALSE(fs::exists(taskFolder()));
  taskFolders.Remove("gt1");
}

}  // namespace
}  // namespace workflows
