#include <spdlog/spdlog.h>

#include <algorithm>
#include <boost/json.hpp>
#include <filesystem>

#include "base/globals.hpp"
#include "logs/activitylog.hpp"
#include "platform/crypto/random.hpp"
#include "platform/files/files.hpp"
#include "platform/http/body.hpp"
#include "realtime/delivery.hpp"
#include "routes/auth.hpp"
#include "routes/user/user.hpp"
#include "settings/settings.hpp"
#include "store/database.hpp"

namespace routes::user {

namespace {

bool isAvatarFileTypeInList(std::string_view contentType) {
  return std::ranges::find(base::AcceptedAvatarFileTypes, contentType) != base::AcceptedAvatarFileTypes.end();
}

std::string avatarFolder() { return settings::Cfg.FolderPaths.PublicStatic + "avatars/"; }

std::string currentAvatar(const std::string& userId) {
  store::Result found = store::DB.Query("SELECT avatar FROM users WHERE id = ? LIMIT 1", {userId});
  return found.ok() && !found.rows.empty() ? found.rows.front().Text(0) : std::string();
}

}  // namespace

http::Response UpdateAvatar(http::Request& request) {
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

  const std::string& userId = request.locals.at(routes::LocalUserId);
  std::optional<std::string> uuid = crypto::NewUuid();
  if (!uuid) return http::Response::Status(500);
  // The accepted types all end in a plain word ("png", "jpeg", ...), a safe file extension.
  const std::string fileName = *uuid + "." + contentType.substr(contentType.find('/') + 1);
  const std::string path = avatarFolder() + fileName;

  // The picture is on disk before anything names it, so a failed write changes nothing.
  if (files::Status written = files::WriteFile(path, file->content, 0666); !written.ok()) {
    spdlog::error("Failed to save avatar file, err: {}", written.error);
    return http::Response::Text(500, written.error);
  }
  const std::string oldAvatar = currentAvatar(userId);
  if (store::Result updated =
          store::DB.Exec("UPDATE users SET avatar = ?, updated_at = ? WHERE id = ?", {fileName, base::Now(), userId});
      !updated.ok()) {
    spdlog::error("Failed to update user avatar, err: {}", updated.error);
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return http::Response::Status(500);
  }
  realtime::BroadcastMessage(
      {base::SentCmd::UpdateAllUsersUserAvatar, boost::json::object{{"UserId", userId}, {"Avatar", fileName}}});
  logs::AddSystemLog(21, {{"userId", userId}});
  // A stored name becomes part of a path only when it names a file inside the avatar folder.
  if (files::IsSingleName(oldAvatar)) {
    std::error_code ignored;  // a picture that is already gone is no failure
    std::filesystem::remove(avatarFolder() + oldAvatar, ignored);
  }
  return http::Response{};
}

}  // namespace routes::user
