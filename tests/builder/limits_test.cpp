// The launcher's accepted lengths (launcher/config/limits.h) against what users read: the
// README's limits section and docs/configuration.md must give the same figures, and every
// configuration key of the tool must have its line in the table.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <sstream>

#include "config/limits.h"
#include "config_schema.h"
#include "test_files.h"

namespace pravonix {
namespace {


std::string trimmed(const std::string& text) {
  const std::size_t start = text.find_first_not_of(' ');
  return start == std::string::npos ? "" : text.substr(start, text.find_last_not_of(' ') - start + 1);
}

std::vector<std::string> cellsOf(const std::string& row) {
  std::vector<std::string> cells;
  std::stringstream in(row);
  std::string cell;
  while (std::getline(in, cell, '|')) cells.push_back(trimmed(cell));
  return cells;  // cells[0] is the empty text before the first "|"
}

bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// The number the text begins with, or -1.
int leadingNumber(const std::string& text) {
  std::size_t end = 0;
  while (end < text.size() && isDigit(text[end])) ++end;
  return end ? std::stoi(text.substr(0, end)) : -1;
}

// The ids a "(4, 5, 7)" or "(25 to 28)" list names; none when `list` is not such a list.
std::vector<int> idsOf(const std::string& list) {
  std::vector<int> ids;
  std::stringstream in(list);
  for (std::string part; std::getline(in, part, ',');) {
    part = trimmed(part);
    const std::size_t to = part.find(" to ");
    const std::string first = part.substr(0, to), last = to == std::string::npos ? first : part.substr(to + 4);
    if (first.empty() || last.empty() || leadingNumber(first) < 0 || std::to_string(leadingNumber(first)) != first ||
        std::to_string(leadingNumber(last)) != last)
      return {};
    for (int id = leadingNumber(first); id <= leadingNumber(last); ++id) ids.push_back(id);
  }
  return ids;
}

// Id -> limit from the table of "### The configuration" in the README: the first cell names
// the ids in parentheses ("(4, 5, 7)", "(25 to 28)"), the second begins with the limit.
std::map<int, int> readmeLimits() {
  const std::string readme = test::readSourceFile("README.md");
  const std::size_t start = readme.find("### The configuration");
  const std::size_t end = readme.find("\n### ", start + 1);
  EXPECT_NE(start, std::string::npos) << "the README has no \"### The configuration\" section";
  std::map<int, int> limits;
  std::stringstream rows(readme.substr(start, end - start));
  for (std::string row; std::getline(rows, row);) {
    if (row.rfind("| ", 0) != 0) continue;
    const std::vector<std::string> cells = cellsOf(row);
    if (cells.size() < 3) continue;
    for (std::size_t open = cells[1].find('('); open != std::string::npos; open = cells[1].find('(', open + 1)) {
      const std::size_t close = cells[1].find(')', open);
      if (close == std::string::npos) break;
      for (int id : idsOf(cells[1].substr(open + 1, close - open - 1))) limits[id] = leadingNumber(cells[2]);
    }
  }
  return limits;
}

bool isNumeric(const KeySpec& def) {
  return def.kind == ValueKind::Flag || def.kind == ValueKind::Number || def.kind == ValueKind::Preference ||
         def.kind == ValueKind::Priority || def.kind == ValueKind::SplashTimeout;
}

TEST(Limits, EveryConfigurationKeyHasItsAcceptedLength) {
  for (const KeySpec& def : allKeys()) {
    if (def.id == 0) continue;
    SCOPED_TRACE(fullName(def));
    EXPECT_NE(findConfigLimit(def.id), nullptr) << "no line in launcher/config/limits.h";
  }
  for (const ConfigLimit& limit : configLimits) EXPECT_NE(keyForId(static_cast<std::uint16_t>(limit.id)), nullptr) << limit.id;
}

TEST(Limits, TheReadmeGivesTheLauncherTableFigures) {
  const std::map<int, int> readme = readmeLimits();
  for (const ConfigLimit& limit : configLimits) {
    SCOPED_TRACE("configuration id " + std::to_string(limit.id));
    ASSERT_EQ(readme.count(limit.id), 1u) << "the README's configuration table has no row for it";
    EXPECT_EQ(readme.at(limit.id), limit.maxLength);
  }
}

TEST(Limits, TheKeyReferenceGivesTheLauncherTableFigures) {
  const std::string docs = test::readSourceFile("docs/configuration.md");
  for (const KeySpec& def : allKeys()) {
    if (def.id == 0 || isNumeric(def)) continue;
    SCOPED_TRACE(fullName(def));
    const std::string start = "| `" + std::string(def.key) + "` | " + std::to_string(def.id) + " `" + def.member + "` |";
    const std::size_t at = docs.find(start);
    ASSERT_NE(at, std::string::npos) << "docs/configuration.md has no row " << start;
    const std::vector<std::string> cells = cellsOf(docs.substr(at, docs.find('\n', at) - at));
    ASSERT_GT(cells.size(), 5u);
    EXPECT_EQ(leadingNumber(cells[5]), findConfigLimit(def.id)->maxLength) << "its Limit column: " << cells[5];
  }
  // Flags and numbers have ranges there; their text lengths are in the table of checks.
  EXPECT_NE(docs.find("a flag or number longer than " + std::to_string(NumberLength) + " characters"),
            std::string::npos);
  EXPECT_NE(docs.find("`splash.timeout` longer than " + std::to_string(configMaxLength(SplashTimeoutSeconds))),
            std::string::npos);
}

}  // namespace
}  // namespace pravonix
