#include <spdlog/spdlog.h>

#include <algorithm>
#include <boost/json.hpp>
#include <filesystem>

#include "base/globals.hpp"
#include "logs/logfields.hpp"
#include "platform/crypto/random.hpp"
#include "platform/files/files.hpp"
#include "platform/http/body.hpp"
#include "routes/caller.hpp"
#include "routes/user/user.hpp"

namespace routes::user {

namespace {

bool isAvatarFileTypeInList(std::string_view contentType) {
  return std::ranges::find(base::AcceptedAvatarFileTypes, contentType) != base::AcceptedAvatarFileTypes.end();
}

// A picture that is already gone is no failure.
void removePicture(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

}  // namespace

http::Response UserRoutes::UpdateAvatar(http::Request& request) const {
  http::BodyDecoding decoded = http::DecodeBody(request);
  const http::UploadedFile* file = decoded.ok() ? decoded.body.File("file") : nullptr;
  if (file == nullptr) {
    spdlog::error("User Avatar file error: {}",
                  decoded.ok() ? "no uploaded file in the form field file" : decoded.error);
    return http::Response::Status(400);
  }
  if (file->content.size() > base::MaxAvatarSize) return http::Response::Status(413);
  const std::string& contentType = file->contentType;
  if (!isAvatarFileTypeInList(contentType)) return http::Response::Status(422);

  const std::string& userId = CallerOf<CallingUser>(request).userId;
  std::optional<std::string> uuid = crypto::NewUuid();
  if (!uuid) return http::Response::Status(500);
  // The accepted types all end in a plain word ("png", "jpeg", ...), a safe file extension.
  const std::string fileName = *uuid + "." + contentType.substr(contentType.find('/') + 1);
  const std::string path = avatarFolder_ + fileName;

  // The picture is on disk before anything names it, so a failed write changes nothing.
  if (files::Status written = files::WriteFile(path, file->content, 0666); !written.ok()) {
    logs::Error({{"userId", userId}, {"path", path}}, "Failed to save avatar file, err: {}", written.error);
    return http::Response::Text(500, written.error);
  }
  // Else two uploads could read the same old picture, and the file of one would be named by nothing.
  std::optional<KeyedLocks::Held> changing = avatarChanges_.Acquire(userId);
  if (!changing) {
    spdlog::error("Failed to update user avatar: another upload of the user is still being stored");
    removePicture(path);
    return http::Response::Status(503);
  }
  auto current = users_.FindUser(userId);
  const std::string oldAvatar = current.ok() && *current ? (*current)->Avatar : std::string();
  if (!users_.SetAvatar(userId, fileName, clock_.Now()).LogFailure("Failed to update user avatar")) {
    removePicture(path);
    return http::Response::Status(500);
  }
  delivery_.BroadcastMessage(
      {base::SentCmd::UpdateAllUsersUserAvatar, boost::json::object{{"UserId", userId}, {"Avatar", fileName}}});
  log_.Add(logs::SystemEntry::AvatarChanged, {{"userId", userId}});
  // A stored name becomes part of a path only when it names a file inside the avatar folder.
  if (files::IsSingleName(oldAvatar)) removePicture(avatarFolder_ + oldAvatar);
  return http::Response{};
}

}  // namespace routes::user
