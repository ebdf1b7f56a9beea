#pragma once

// The two message catalogues: for every message id of a log, one text per language. Loaded once
// at start-up, before any reader exists, and only read afterwards (so without a lock).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/log.hpp"

namespace logs {

struct LanguageLogMessagesLanguage {
  std::string Lang;
  std::string Message;
};

struct LanguageLogMessages {
  uint16_t Id = 0;
  std::vector<LanguageLogMessagesLanguage> Languages;
};

using LanguageLogCatalogue = std::vector<LanguageLogMessages>;

struct Catalogues {
  LanguageLogCatalogue system;
  LanguageLogCatalogue groupTasks;
};

// Reads one catalogue file; ends the process with "Could not read language log messages: ..." or
// "Failed to unmarshal: ..." when it is unusable.
LanguageLogCatalogue LoadCatalogue(const std::string& path);

// A catalogue file's text as a list of entries; null gives an empty list. On failure the
// result is empty and error holds the reason.
struct CatalogueParse {
  LanguageLogCatalogue catalogue;
  std::optional<std::string> error;
};
CatalogueParse parseLanguageLogMessages(std::string_view text);

// The entry as readers get it, with the text of the first catalogue entry carrying its id.
records::LogMessageResponse getLogMessage(const LanguageLogCatalogue& catalogue, const records::LogMessage& entry,
                                          std::string_view lang);

// The text in lang exactly; else the last "en" text; else the first text; empty when none exists.
std::string getLogLanguageMessage(const std::vector<LanguageLogMessagesLanguage>& languages, std::string_view lang);

// The catalogue written where none exists: id 0 with the "en" text "Your message".
std::string DefaultLanguageLogMessagesFile();

}  // namespace logs
