// The text of a message catalogue file, and the look-up of a message in it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "logs/catalogues.hpp"
#include "require.hpp"

// The input bytes are the catalogue text itself, so no step shapes them before the parser.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  logs::CatalogueParse parsed =
      logs::parseLanguageLogMessages(std::string_view(reinterpret_cast<const char*>(data), size));
  if (parsed.error) {
    fuzz::Require(parsed.catalogue.empty(), "a refused catalogue yields no entries");
    return 0;
  }
  for (const logs::LanguageLogMessages& entry : parsed.catalogue) {
    for (std::string_view lang : {"en", "de", ""}) {
      std::string text = logs::getLogLanguageMessage(entry.Languages, lang);
      // The look-up may answer with another language's message than the one asked for, so the text
      // is compared with every message of the entry.
      bool known = std::ranges::any_of(entry.Languages, [&](const auto& language) { return language.Message == text; });
      fuzz::Require(known || (entry.Languages.empty() && text.empty()), "a message comes from its entry");
    }
    // Only the Id is filled in, and the result is dropped: this call just has to return.
    records::LogMessage logged;
    logged.Id = entry.Id;
    (void)logs::getLogMessage(parsed.catalogue, logged, "en");
  }
  return 0;
}
