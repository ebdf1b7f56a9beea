/*
 * Feeds a response body to the serializer piece by piece: a text as one buffer, a file part
 * through a single reused buffer. Progress is kept in sent_.
 */
#include "platform/http/responsebody.hpp"

#include "platform/http/openfile.hpp"

#include <boost/beast/http/error.hpp>

#include <algorithm>

namespace http {

namespace {

constexpr std::size_t pieceSize = 64 * 1024;

}  // namespace

boost::optional<std::pair<ResponseBody::writer::const_buffers_type, bool>> ResponseBody::writer::get(
    boost::beast::error_code& error) {
  error = {};
  if (!body_.file) {
    // For a text, sent_ serves as a done mark; an empty text yields no buffer at all.
    if (sent_ != 0 || body_.text.empty()) return boost::none;
    sent_ = body_.text.size();
    return {{boost::asio::buffer(body_.text), false}};
  }
  const FileContent& content = *body_.file;
  if (sent_ == content.length) return boost::none;
  // Allocated at the first file piece, so text answers and empty file parts do without it.
  if (!piece_) piece_ = std::make_unique<char[]>(pieceSize);
  // The minimum is taken in 64 bits before narrowing. A part of 150000 bytes is asked for as
  // 65536, 65536 and 18928.
  std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(pieceSize, content.length - sent_));
  ssize_t read = content.file->ReadAt(content.offset + sent_, piece_.get(), wanted);
  if (read <= 0) {
    // A file that shrank or cannot be read ends the connection: its announced length cannot be kept.
    error = boost::beast::http::error::short_read;
    return boost::none;
  }
  // A short read is fine, as the next call goes on from where this one ended.
  sent_ += static_cast<std::uint64_t>(read);
  // The buffer refers to piece_, which the next call overwrites, so it must be sent before then.
  return {{boost::asio::buffer(piece_.get(), static_cast<std::size_t>(read)), sent_ < content.length}};
}

}  // namespace http
