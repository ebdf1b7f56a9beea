#pragma once

#include <boost/json/value.hpp>
#include <cstdint>
#include <string>
#include <string_view>

namespace base {

// Compact JSON text written piece by piece into one growing buffer, in exactly the form of
// MarshalJson (which writes through it), so a large document need not become a tree first.
// The writer places the commas; the caller opens and closes every object and array it starts.
class JsonWriter {
 public:
  JsonWriter() = default;
  // Room for a document of about this size, so that a large one is not copied over as it grows.
  explicit JsonWriter(size_t expectedSize) { out_.reserve(expectedSize); }

  JsonWriter& BeginObject();
  JsonWriter& EndObject();
  JsonWriter& BeginArray();
  JsonWriter& EndArray();
  JsonWriter& Key(std::string_view key);
  JsonWriter& String(std::string_view text);
  JsonWriter& Uint(uint64_t number);
  JsonWriter& Null();
  // A whole value; throws std::invalid_argument for a number JSON cannot hold.
  JsonWriter& Value(const boost::json::value& value);

  std::string Take() { return std::move(out_); }

  // Where the text stands, to go back to when a part cannot be completed.
  struct Mark {
    size_t size = 0;
    bool afterValue = false;
  };
  Mark Position() const { return {out_.size(), afterValue_}; }
  // Drops what was written since the mark.
  void Rewind(Mark mark) {
    out_.resize(mark.size);
    afterValue_ = mark.afterValue;
  }

 private:
  void separate();
  JsonWriter& open(char bracket);
  JsonWriter& close(char bracket);

  std::string out_;
  bool afterValue_ = false;  // the next value or key needs a comma before it
};

}  // namespace base
