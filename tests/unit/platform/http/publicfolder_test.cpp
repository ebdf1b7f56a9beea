#include "platform/http/publicfolder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// public/ with files, an index, a folder without one and links in and out; secret.txt beside it.
class PublicFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = fs::temp_directory_path() / ("stepdeck-public-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(base_);
    root_ = base_ / "public";
    fs::create_directories(root_ / "avatars");
    fs::create_directories(root_ / "sounds");
    fs::create_directories(root_ / "docs");
    write(root_ / "index.html", "<h1>home</h1>");
    write(root_ / "avatars" / "a b.png", "png");
    write(root_ / "docs" / "index.html", "docs");
    write(base_ / "secret.txt", "secret");
    fs::create_symlink(base_ / "secret.txt", root_ / "leak.txt");
    fs::create_symlink(base_, root_ / "outside");
    fs::create_symlink(root_ / "avatars" / "a b.png", root_ / "inside.png");
    fs::create_symlink(base_ / "secret.txt", root_ / "sounds" / "index.html");
  }
  void TearDown() override { fs::remove_all(base_); }

  static void write(const fs::path& path, const std::string& content) { std::ofstream(path) << content; }
  std::string folder() const { return root_.string() + "/"; }
  std::optional<std::string> resolve(std::string_view path) const { return http::ResolvePublicFile(folder(), path); }
  std::string real(const fs::path& path) const { return fs::canonical(path).string(); }

  fs::path base_, root_;
};

TEST_F(PublicFolder, ResolvesFilesAndFolderIndexes) {
  EXPECT_EQ(resolve("/avatars/a b.png"), real(root_ / "avatars" / "a b.png"));
  EXPECT_EQ(resolve("/"), real(root_ / "index.html"));
  EXPECT_EQ(resolve("/docs"), real(root_ / "docs" / "index.html"));
  EXPECT_EQ(resolve("/docs/"), real(root_ / "docs" / "index.html"));
  EXPECT_EQ(resolve("/inside.png"), real(root_ / "avatars" / "a b.png"));
  EXPECT_EQ(resolve("/./avatars/./a b.png"), real(root_ / "avatars" / "a b.png"));
}

TEST_F(PublicFolder, RefusesEverythingElse) {
  for (const std::string& path : {
           std::string("/../secret.txt"), std::string("/avatars/../../secret.txt"),
           std::string("/avatars/../index.html"),  // any ".." segment, even one that stays inside
           std::string("/.."), std::string("/avatars\\..\\..\\secret.txt"), std::string("/index.html\0.png", 16),
           std::string("/leak.txt"), std::string("/outside/secret.txt"),
           std::string("/sounds/"),   // its index.html leads outside
           std::string("/avatars/"),  // a folder without index.html is never listed
           std::string("/missing.png"),
           std::string("/Avatars/a b.png"),  // file names are exact
       }) {
    EXPECT_EQ(resolve(path), std::nullopt) << path;
  }
}

TEST_F(PublicFolder, EncodedDotsAreDecodedBeforeTheyGetHere) {
  // The server decodes "%2e%2e" to ".." before resolving; the refusal is on the decoded form.
  EXPECT_EQ(resolve("/%2e%2e/secret.txt"), std::nullopt);
  EXPECT_EQ(resolve("/../secret.txt"), std::nullopt);
}

TEST_F(PublicFolder, ServesTheWholeFileWithItsType) {
  std::optional<http::Response> response = http::ServePublicFile(folder(), "/avatars/a b.png");
  ASSERT_TRUE(response);
  EXPECT_EQ(response->status, 200u);
  EXPECT_EQ(response->body, "png");
  EXPECT_EQ(response->headers, (decltype(response->headers){{"Content-Type", "image/png"}}));
  EXPECT_FALSE(http::ServePublicFile(folder(), "/leak.txt"));
  EXPECT_FALSE(http::ServePublicFile(base_.string() + "/no-such-folder/", "/index.html"));
}

TEST(ContentTypeFor, ChoosesByExtensionInAnyCase) {
  EXPECT_EQ(http::ContentTypeFor("index.html"), "text/html; charset=utf-8");
  EXPECT_EQ(http::ContentTypeFor("/a/PHOTO.JPG"), "image/jpeg");
  EXPECT_EQ(http::ContentTypeFor("sound.mp3"), "audio/mpeg");
  EXPECT_EQ(http::ContentTypeFor("font.woff2"), "font/woff2");
  EXPECT_EQ(http::ContentTypeFor("api.yaml"), "application/yaml");
  EXPECT_EQ(http::ContentTypeFor("archive.tar.unknown"), "application/octet-stream");
  EXPECT_EQ(http::ContentTypeFor("/folder.png/README"), "application/octet-stream");
  EXPECT_EQ(http::ContentTypeFor("noextension"), "application/octet-stream");
}

}  // namespace
