// Formatting of diagnostics, and the edit distance used to suggest a known key.
#include "diagnostics.h"

#include <algorithm>

namespace pravonix {

std::string Diagnostic::format() const {
  std::string text = file + ":";
  if (line > 0) text += std::to_string(line) + ":";
  text += " " + key + ": ";
  if (!error) text += "warning: ";
  text += problem;
  if (!allowed.empty()) text += " (" + allowed + ")";
  return text;
}

bool hasErrors(const std::vector<Diagnostic>& diagnostics) {
  return std::any_of(diagnostics.begin(), diagnostics.end(), [](const Diagnostic& d) { return d.error; });
}

// A single row is enough: before pass i it holds the distances from the first i - 1 characters of
// `a`. "ab" against "b" gives 1.
std::size_t levenshtein(const std::string& a, const std::string& b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // Saved before the overwrite, since the next column needs it as its diagonal.
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace pravonix
