/*
 * Loads the texts for log entries from JSON and picks the one to show for an id and a language.
 * Parsing goes from the array to its entries to their languages, and each level hands back an
 * error text or nothing, so the first error stops the whole parse. Absent or null parts are
 * accepted and keep their defaults. Lookups then work on the finished list without changing it.
 */
#include "logs/catalogues.hpp"

#include "base/utils.hpp"
#include "logs/console.hpp"
#include "logs/jsonfields.hpp"
#include "platform/files/files.hpp"
#include "platform/json/parse.hpp"

namespace logs {

namespace {

std::optional<std::string> parseLanguage(const boost::json::value& value, LanguageLogMessagesLanguage& language) {
  if (value.is_null()) return std::nullopt;
  if (!value.is_object()) return "a language is not an object";
  const auto& object = value.get_object();
  if (auto error = readTextMember(object, "Lang", language.Lang)) return error;
  return readTextMember(object, "Message", language.Message);
}

// Fills entry in place. An entry without "Languages" is valid and later yields an empty text.
std::optional<std::string> parseEntry(const boost::json::value& value, LanguageLogMessages& entry) {
  if (value.is_null()) return std::nullopt;
  if (!value.is_object()) return "an entry is not an object";
  const auto& object = value.get_object();
  if (auto error = readUnsignedMember(object, "Id", entry.Id)) return error;
  const boost::json::value* languages = base::FindKey(object, "Languages");
  if (!languages || languages->is_null()) return std::nullopt;
  if (!languages->is_array()) return "\"Languages\" is not an array";
  for (const auto& item : languages->get_array()) {
    // The element is added before it is parsed, so a null language stays in the list with empty
    // texts.
    if (auto error = parseLanguage(item, entry.Languages.emplace_back())) return error;
  }
  return std::nullopt;
}

}  // namespace

CatalogueParse parseLanguageLogMessages(std::string_view text) {
  std::string parseError;
  std::optional<boost::json::value> root = json::Parse(text, parseError);
  if (!root) return {{}, std::move(parseError)};
  if (root->is_null()) return {};
  if (!root->is_array()) return {{}, "the catalogue is not an array"};
  LanguageLogCatalogue catalogue;
  for (const auto& item : root->get_array()) {
    // The new element is already counted when its parse fails, so the number starts at 1: an error
    // in the first item reads "entry 1: ...".
    if (auto error = parseEntry(item, catalogue.emplace_back()))
      return {{}, "entry " + std::to_string(catalogue.size()) + ": " + *error};
  }
  return {std::move(catalogue), std::nullopt};
}

LanguageLogCatalogue LoadCatalogue(const std::string& path) {
  std::string text;
  if (auto status = files::ReadFile(path, text); !status.ok()) {
    // Fatal does not return, so text is complete from here on.
    Fatal("Could not read language log messages: " + status.error);
  }
  CatalogueParse parsed = parseLanguageLogMessages(text);
  if (parsed.error) Fatal("Failed to unmarshal: " + *parsed.error);
  // A member of a local is not moved implicitly on return; without the move the whole list would
  // be copied.
  return std::move(parsed.catalogue);
}

// An id without a catalogue entry still gives a response with its time, type and data, but an
// empty Message.
records::LogMessageResponse getLogMessage(const LanguageLogCatalogue& catalogue, const records::LogMessage& entry,
                                          std::string_view lang) {
  records::LogMessageResponse response{entry.Time, entry.Type, {}, entry.Messages};
  for (const auto& candidate : catalogue) {
    if (candidate.Id == entry.Id) {
      response.Message = getLogLanguageMessage(candidate.Languages, lang);
      break;
    }
  }
  return response;
}

// One pass serves both the exact match and the fallback: for "fr" in a list of "de" and "en", the
// loop ends with english at the second item, whose text is returned.
std::string getLogLanguageMessage(const std::vector<LanguageLogMessagesLanguage>& languages, std::string_view lang) {
  const LanguageLogMessagesLanguage* english = nullptr;
  for (const auto& language : languages) {
    if (language.Lang == lang) return language.Message;
    if (language.Lang == "en") english = &language;
  }
  if (english) return english->Message;
  return languages.empty() ? std::string() : languages.front().Message;
}

std::string DefaultLanguageLogMessagesFile() {
  return "[\n"
         " {\n"
         "  \"Id\": 0,\n"
         "  \"Languages\": [\n"
         "   {\n"
         "    \"Lang\": \"en\",\n"
         "    \"Message\": \"Your message\"\n"
         "   }\n"
         "  ]\n"
         " }\n"
         "]\n";
}

}  // namespace logs
