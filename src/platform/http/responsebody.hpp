#pragma once

#include "platform/http/response.hpp"

#include <boost/asio/buffer.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/optional/optional.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace http {

// The body of an answer as the serializer sees it: a text given at once, or a part of an open
// file read in pieces of at most 64 KiB as the connection takes them, so that neither the file's
// size nor the number of downloads decides the memory a response holds.
struct ResponseBody {
  struct value_type {
    std::string text;
    std::optional<FileContent> file;
  };

  static std::uint64_t size(const value_type& body) { return body.file ? body.file->length : body.text.size(); }

  class writer {
   public:
    using const_buffers_type = boost::asio::const_buffer;

    template <bool isRequest, class Fields>
    writer(const boost::beast::http::header<isRequest, Fields>&, const value_type& body) : body_(body) {}

    void init(boost::beast::error_code& error) { error = {}; }
    // The next piece and whether more follow. Reads the file on the connection's network thread:
    // a piece is small and public files are few and mostly cached.
    boost::optional<std::pair<const_buffers_type, bool>> get(boost::beast::error_code& error);

   private:
    const value_type& body_;
    std::uint64_t sent_ = 0;
    std::unique_ptr<char[]> piece_;
  };
};

}  // namespace http
