// A scan of TOML's strings and comments, the only places a character beyond ASCII may stand.
#include "toml_text.h"

#include <algorithm>

namespace pravonix {

std::optional<std::size_t> bareNonAscii(const std::string& text) {
  const std::size_t size = text.size();
  const auto at = [&](std::size_t i, const char* token) { return text.compare(i, std::char_traits<char>::length(token), token) == 0; };
  std::size_t i = 0;
  while (i < size) {
    const char c = text[i];
    if (static_cast<unsigned char>(c) >= 0x80) return i;
    if (c == '#') {
      while (i < size && text[i] != '\n') ++i;
    } else if (at(i, "\"\"\"") || at(i, "'''")) {
      // A multi-line string ends at the first closing triple that no backslash escapes
      // (literal strings know no escapes); up to two more quotes belong to its content.
      const std::string close(3, c);
      const bool escapes = c == '"';
      i += 3;
      while (i < size && !at(i, close.c_str())) i += escapes && text[i] == '\\' ? 2 : 1;
      i += 3;
      while (i < size && text[i] == c) ++i;
    } else if (c == '"' || c == '\'') {
      // A single-line string ends at its quote or at the line's end (an error toml++ reports).
      ++i;
      while (i < size && text[i] != c && text[i] != '\n')
        i += c == '"' && text[i] == '\\' && i + 1 < size && text[i + 1] != '\n' ? 2 : 1;
      ++i;
    } else {
      ++i;
    }
  }
  return std::nullopt;
}

int lineAt(const std::string& text, std::size_t offset) {
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(std::min(offset, text.size())), '\n'));
}

}  // namespace pravonix
