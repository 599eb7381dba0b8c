// Quoting one command-line argument the way Windows programs split their command line.
#include "command_line.h"

namespace pravonix {

std::string quoteArgument(const std::string& item) {
  if (!item.empty() && item.find_first_of(" \t\"%") == std::string::npos) return item;
  std::string quoted = "\"";
  std::size_t backslashes = 0;  // the run of backslashes just copied
  for (char c : item) {
    if (c == '\\') {
      ++backslashes;
    } else {
      // Backslashes count only before a quote: there 2n of them give n.
      if (c == '"') quoted.append(backslashes + 1, '\\');
      backslashes = 0;
    }
    quoted += c;
  }
  quoted.append(backslashes, '\\');  // before the closing quote
  return quoted + "\"";
}

}  // namespace pravonix
