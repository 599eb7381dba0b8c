// Problems found in the user's input, reported all at once as
// FILE:LINE: KEY: what is wrong (what is allowed).
#pragma once

#include <string>
#include <vector>

namespace pravonix {

struct Diagnostic {
  std::string file;
  int line = 0;  // 0 when the problem belongs to no line
  std::string key;
  std::string problem;
  std::string allowed;
  bool error = true;  // false for a warning

  std::string format() const;
};

bool hasErrors(const std::vector<Diagnostic>& diagnostics);
std::size_t levenshtein(const std::string& a, const std::string& b);

}  // namespace pravonix
