/*
 * Checks how request paths turn into files of one public folder and how those files are answered.
 * The fixture builds a real tree on disk with links pointing in and out, so path resolution, link
 * checks and serving run against the actual file system. Serve opens a file and leaves it for
 * ServeKept, which is then tried again after the disk has been changed underneath it. The tests
 * without the fixture cover the helpers that need no disk: range choice, HTTP dates and content
 * types.
 */
#include "platform/http/publicfolder.hpp"

#include "platform/http/byterange.hpp"
#include "platform/http/httpdate.hpp"
#include "platform/http/openfile.hpp"
#include "platform/http/publicfiles.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// public/ with files, an index, a folder without one and links in and out; secret.txt beside it.
class PublicFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep tests that run side by side in separate folders. The
    // remove_all below clears what an aborted run with the same id may have left.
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
    // The links cover four cases: a file outside, a folder outside, a file inside, and a folder
    // index that leads outside.
    fs::create_symlink(base_ / "secret.txt", root_ / "leak.txt");
    fs::create_symlink(base_, root_ / "outside");
    fs::create_symlink(root_ / "avatars" / "a b.png", root_ / "inside.png");
    fs::create_symlink(base_ / "secret.txt", root_ / "sounds" / "index.html");
  }
  void TearDown() override { fs::remove_all(base_); }

  static void write(const fs::path& path, const std::string& content) { std::ofstream(path) << content; }
  std::string folder() const { return root_.string() + "/"; }
  std::optional<std::string> resolve(std::string_view path) const { return http::ResolvePublicFile(folder(), path); }
  // The temporary folder may itself lie behind a link, so expected paths are made canonical before
  // they are compared. canonical throws if the file is missing.
  std::string real(const fs::path& path) const { return fs::canonical(path).string(); }

  fs::path base_, root_;
};

TEST_F(PublicFolder, ResolvesFilesAndFolderIndexes) {
  EXPECT_EQ(resolve("/avatars/a b.png"), real(root_ / "avatars" / "a b.png"));
  EXPECT_EQ(resolve("/"), real(root_ / "index.html"));
  EXPECT_EQ(resolve("/docs"), real(root_ / "docs" / "index.html"));
  EXPECT_EQ(resolve("/docs/"), real(root_ / "docs" / "index.html"));
  // A link that stays inside the folder is followed, and the result is the path of its target, not
  // of the link.
  EXPECT_EQ(resolve("/inside.png"), real(root_ / "avatars" / "a b.png"));
  EXPECT_EQ(resolve("/./avatars/./a b.png"), real(root_ / "avatars" / "a b.png"));
}

TEST_F(PublicFolder, RefusesEverythingElse) {
  for (const std::string& path : {
           // These are std::string because one path holds a NUL byte. Its length is given as 16:
           // 11 characters of "/index.html", the NUL and 4 of ".png". Without the length the path
           // would end at the NUL and name a file that exists.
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

// This is stricter than ResolvePublicFile: "/inside.png" resolves in the test above, yet gets no
// identity here because a link lies on the way. "/sounds/" fails in the same way through its
// linked index.
TEST_F(PublicFolder, VouchesOnlyForPathsWithoutLinks) {
  auto identity = [](const fs::path& path) { return http::FileIdentity::Of(path.string()); };
  EXPECT_EQ(http::IdentityWithoutLinks(folder(), "/avatars/a b.png"), identity(root_ / "avatars" / "a b.png"));
  EXPECT_EQ(http::IdentityWithoutLinks(folder(), "/"), identity(root_ / "index.html"));
  EXPECT_EQ(http::IdentityWithoutLinks(folder(), "/./docs"), identity(root_ / "docs" / "index.html"));
  for (std::string_view path : {"/inside.png", "/leak.txt", "/outside/secret.txt", "/sounds/", "/avatars/",
                                "/../secret.txt", "/avatars/../index.html", "/missing.png", "/index.html/"}) {
    EXPECT_EQ(http::IdentityWithoutLinks(folder(), path), std::nullopt) << path;
  }
  // The rule covers the folder itself too: index.html is a plain file here, but the root is
  // reached through a link.
  fs::create_symlink(root_, base_ / "linked");
  EXPECT_EQ(http::IdentityWithoutLinks((base_ / "linked").string(), "/index.html"), std::nullopt);
  EXPECT_EQ(http::IdentityWithoutLinks("", root_.string() + "/index.html"), std::nullopt);
}

// Still encoded, the segment is taken literally and names a folder that does not exist. Decoded,
// it is refused as a ".." segment.
TEST_F(PublicFolder, EncodedDotsAreDecodedBeforeTheyGetHere) {
  // The server decodes "%2e%2e" to ".." before resolving; the refusal is on the decoded form.
  EXPECT_EQ(resolve("/%2e%2e/secret.txt"), std::nullopt);
  EXPECT_EQ(resolve("/../secret.txt"), std::nullopt);
}

// Sets the path directly, as if the target had already been decoded, so the file tests do not
// depend on target parsing.
http::Request get(std::string path, std::vector<std::pair<std::string, std::string>> headers = {}) {
  http::Request request;
  request.method = "GET";
  request.path = std::move(path);
  request.headers = std::move(headers);
  return request;
}

// The bytes the response's file part sends, through a pipe (the tests' files fit in its buffer).
std::string contentOf(const http::Response& response) {
  // A response without a file part counts as empty content, so a test can compare the result
  // without looking at the file part first.
  if (!response.file) return {};
  int ends[2];
  // This text matches no expected content, so a failed pipe shows up in the comparison.
  if (::pipe(ends) != 0) return "no pipe";
  // All bytes are sent before the first is read, on one thread. Content larger than the pipe's
  // buffer could block here with nobody reading.
  ssize_t sent = response.file->file->SendTo(ends[1], response.file->offset, response.file->length);
  ::close(ends[1]);
  // A failed send gives an empty string. One read is enough for the rest, because the bytes are
  // already in the pipe and its writing end is closed.
  std::string bytes(sent < 0 ? 0 : static_cast<size_t>(sent), '\0');
  ssize_t read = bytes.empty() ? 0 : ::read(ends[0], bytes.data(), bytes.size());
  ::close(ends[0]);
  bytes.resize(read < 0 ? 0 : static_cast<size_t>(read));
  return bytes;
}

TEST_F(PublicFolder, ServesTheOpenFileWithItsTypeAndDate) {
  write(root_ / "ten.txt", "0123456789");
  // A fixed time makes Last-Modified predictable. The file clock may count from another epoch than
  // the system clock, so the seconds go through from_sys.
  fs::last_write_time(root_ / "ten.txt", fs::file_time_type::clock::from_sys(std::chrono::sys_seconds{784111777s}));
  std::optional<http::Response> response = http::PublicFiles(folder()).Serve(get("/ten.txt"));
  ASSERT_TRUE(response);
  EXPECT_EQ(response->status, 200u);
  // The content travels in the file part and the body stays empty. A caller that sends the body
  // alone would send nothing.
  EXPECT_EQ(response->body, "");
  EXPECT_EQ(contentOf(*response), "0123456789");
  // The whole list is compared, so the order of the headers counts and an extra header fails the
  // test.
  EXPECT_EQ(response->headers, (decltype(response->headers){{"Last-Modified", "Sun, 06 Nov 1994 08:49:37 GMT"},
                                                            {"Content-Type", "text/plain; charset=utf-8"},
                                                            {"Accept-Ranges", "bytes"}}));
  EXPECT_FALSE(http::PublicFiles(folder()).Serve(get("/leak.txt")));
  // A folder that does not exist is no error at construction; its files are just not found.
  EXPECT_FALSE(http::PublicFiles(base_.string() + "/no-such-folder/").Serve(get("/index.html")));
}

TEST_F(PublicFolder, AnswersRangesAndConditions) {
  write(root_ / "ten.txt", "0123456789");
  fs::last_write_time(root_ / "ten.txt", fs::file_time_type::clock::from_sys(std::chrono::sys_seconds{784111777s}));
  struct Case {
    std::string header, value;
    unsigned status;
    std::string contentRange, content;
  };
  http::PublicFiles files(folder());
  // The file has 10 bytes, at offsets 0 to 9, and both ends of a range are included: "2-4" gives 3
  // bytes. "-3" means the last three, so it starts at 10 - 3 = 7. An end of 100 is cut to 9, while
  // a start of 10 lies past the last byte and gives 416. A reversed range, another unit or an
  // unreadable date is ignored and the whole file is sent. A date equal to or later than the
  // file's gives 304, one second earlier gives 200.
  for (const Case& c : std::vector<Case>{
           {"Range", "bytes=2-4", 206, "bytes 2-4/10", "234"},
           {"Range", "bytes=7-", 206, "bytes 7-9/10", "789"},
           {"Range", "bytes=-3", 206, "bytes 7-9/10", "789"},
           {"Range", "bytes=8-100", 206, "bytes 8-9/10", "89"},
           {"Range", "bytes=10-", 416, "bytes */10", ""},
           {"Range", "bytes=0-1,4-5", 200, "", "0123456789"},  // several ranges: the whole file
           {"Range", "bytes=5-2", 200, "", "0123456789"},
           {"Range", "lines=1-2", 200, "", "0123456789"},
           {"If-Modified-Since", "Sun, 06 Nov 1994 08:49:37 GMT", 304, "", ""},
           {"If-Modified-Since", "Mon, 07 Nov 1994 08:49:37 GMT", 304, "", ""},
           {"If-Modified-Since", "Sun, 06 Nov 1994 08:49:36 GMT", 200, "", "0123456789"},
           {"If-Modified-Since", "yesterday", 200, "", "0123456789"},
       }) {
    std::optional<http::Response> response = files.Serve(get("/ten.txt", {{c.header, c.value}}));
    ASSERT_TRUE(response);
    // Stays empty when the header is missing, which is what the 200 and 304 cases expect.
    std::string contentRange;
    for (const auto& [name, value] : response->headers) {
      if (name == "Content-Range") contentRange = value;
    }
    EXPECT_EQ(response->status, c.status) << c.value;
    EXPECT_EQ(contentRange, c.contentRange) << c.value;
    EXPECT_EQ(contentOf(*response), c.content) << c.value;
  }
}

// Serve keeps the file it opened under the request's path, and ServeKept answers from what was
// kept. An empty result from ServeKept means that the kept file no longer holds, so each change
// below is followed by a check that it is noticed. Calling Serve in between renews the kept file,
// so that every step starts from a valid one.
TEST_F(PublicFolder, KeptFilesAnswerOnlyWhileThePathStillLeadsToThemUnchanged) {
  write(root_ / "ten.txt", "0123456789");
  http::PublicFiles files(folder());
  EXPECT_FALSE(files.ServeKept(get("/ten.txt"))) << "nothing is kept before it was served";
  ASSERT_TRUE(files.Serve(get("/ten.txt")));
  ASSERT_TRUE(files.Serve(get("/docs/")));
  // The file was kept by a request without a range. The range belongs to the single request and is
  // worked out again for a kept file.
  std::optional<http::Response> kept = files.ServeKept(get("/ten.txt", {{"Range", "bytes=2-4"}}));
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->status, 206u);
  EXPECT_EQ(contentOf(*kept), "234");
  std::optional<http::Response> index = files.ServeKept(get("/docs/"));
  ASSERT_TRUE(index);
  EXPECT_EQ(contentOf(*index), "docs");

  // The size grows from 10 to 12 bytes, so the change can be seen even if both writes fall into
  // the same step of the file system's clock.
  write(root_ / "ten.txt", "0123456789ab");  // changed in place
  EXPECT_FALSE(files.ServeKept(get("/ten.txt")));
  ASSERT_TRUE(files.Serve(get("/ten.txt")));
  write(root_ / "new.txt", "other");
  // The rename puts a different file under the same name in one step, so there is no moment in
  // which the path is missing.
  fs::rename(root_ / "new.txt", root_ / "ten.txt");  // replaced by another file
  EXPECT_FALSE(files.ServeKept(get("/ten.txt")));
  ASSERT_TRUE(files.Serve(get("/ten.txt")));
  fs::remove(root_ / "ten.txt");
  fs::create_symlink(base_ / "secret.txt", root_ / "ten.txt");  // now leads outside
  EXPECT_FALSE(files.ServeKept(get("/ten.txt")));
  EXPECT_FALSE(files.Serve(get("/ten.txt")));

  // Reached through a link inside the folder, until the link leads elsewhere.
  ASSERT_TRUE(files.Serve(get("/inside.png")));
  EXPECT_TRUE(files.ServeKept(get("/inside.png")));
  fs::remove(root_ / "inside.png");
  fs::create_symlink(base_ / "secret.txt", root_ / "inside.png");
  EXPECT_FALSE(files.ServeKept(get("/inside.png")));

  // The same file, unchanged, but reached through a link that leads out of the folder now.
  fs::rename(root_ / "docs", base_ / "docs");
  // The move leaves the index file itself as it was. A check of the open file alone would pass, so
  // the path has to be looked at again.
  fs::create_symlink(base_ / "docs", root_ / "docs");
  EXPECT_FALSE(files.ServeKept(get("/docs/")));
}

TEST(ChooseRange, ReadsOneByteRangeAgainstTheSize) {
  using Kind = http::RangeChoice::Kind;
  struct Case {
    std::string_view header;
    std::uint64_t size;
    Kind kind;
    std::uint64_t first, length;
  };
  // "0-0" is one byte, since the length is last - first + 1. "0-9" and "-20" cover all 10 bytes
  // and still count as a part. With size 0 no byte can be asked for, so both readable forms are
  // unsatisfiable. The twenty nines do not fit in 64 bits; like the other unreadable headers this
  // falls back to the whole file rather than to unsatisfiable.
  for (const Case& c : std::vector<Case>{
           {"", 10, Kind::Whole, 0, 0},
           {"bytes=0-0", 10, Kind::Part, 0, 1},
           {"BYTES=0-9", 10, Kind::Part, 0, 10},
           {"bytes=-20", 10, Kind::Part, 0, 10},
           {"bytes=-0", 10, Kind::Unsatisfiable, 0, 0},
           {"bytes=0-", 0, Kind::Unsatisfiable, 0, 0},
           {"bytes=-1", 0, Kind::Unsatisfiable, 0, 0},
           {"bytes=", 10, Kind::Whole, 0, 0},
           {"bytes=-", 10, Kind::Whole, 0, 0},
           {"bytes=a-b", 10, Kind::Whole, 0, 0},
           {"bytes= 1-2", 10, Kind::Whole, 0, 0},
           {"bytes=99999999999999999999-", 10, Kind::Whole, 0, 0},
       }) {
    http::RangeChoice choice = http::ChooseRange(c.header, c.size);
    EXPECT_EQ(choice.kind, c.kind) << c.header;
    // Offset and length are compared for a part alone; the zeros in the other rows are fillers.
    if (c.kind == Kind::Part) {
      EXPECT_EQ(choice.first, c.first) << c.header;
      EXPECT_EQ(choice.length, c.length) << c.header;
    }
  }
}

TEST(HttpDate, FormatsAndParsesThePreferredForm) {
  EXPECT_EQ(http::FormatHttpDate(784111777), "Sun, 06 Nov 1994 08:49:37 GMT");
  EXPECT_EQ(http::FormatHttpDate(0), "Thu, 01 Jan 1970 00:00:00 GMT");
  EXPECT_EQ(http::ParseHttpDate("Sun, 06 Nov 1994 08:49:37 GMT"), 784111777);
  // The second and third are the two older date forms of HTTP, which the parser does not take. The
  // rest break one field each: the zone, the month name, day 32 and hour 24.
  for (std::string_view bad :
       {"", "Sunday, 06-Nov-94 08:49:37 GMT", "Sun Nov  6 08:49:37 1994", "Sun, 06 Nov 1994 08:49:37 UTC",
        "Sun, 06 Abc 1994 08:49:37 GMT", "Sun, 32 Nov 1994 08:49:37 GMT", "Sun, 06 Nov 1994 24:49:37 GMT"}) {
    EXPECT_EQ(http::ParseHttpDate(bad), std::nullopt) << bad;
  }
}

TEST(ContentTypeFor, ChoosesByExtensionInAnyCase) {
  EXPECT_EQ(http::ContentTypeFor("index.html"), "text/html; charset=utf-8");
  EXPECT_EQ(http::ContentTypeFor("/a/PHOTO.JPG"), "image/jpeg");
  EXPECT_EQ(http::ContentTypeFor("sound.mp3"), "audio/mpeg");
  EXPECT_EQ(http::ContentTypeFor("font.woff2"), "font/woff2");
  EXPECT_EQ(http::ContentTypeFor("api.yaml"), "application/yaml");
  // The last extension decides, so ".tar" does not matter here. A dot in a folder name, as in the
  // next line, does not count as an extension.
  EXPECT_EQ(http::ContentTypeFor("archive.tar.unknown"), "application/octet-stream");
  EXPECT_EQ(http::ContentTypeFor("/folder.png/README"), "application/octet-stream");
  EXPECT_EQ(http::ContentTypeFor("noextension"), "application/octet-stream");
}

}  // namespace
