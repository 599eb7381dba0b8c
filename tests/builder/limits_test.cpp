// The launcher's accepted lengths (launcher/config/limits.h) against what users read: the
// README's limits section and docs/configuration.md must give the same figures, and every
// configuration key of the tool must have its line in the table.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "config/limits.h"
#include "config_schema.h"

namespace pravonix {
namespace {

std::string sourceFile(const std::string& name) {
  std::ifstream in(std::string(SOURCE_DIR) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in) << "cannot read " << name;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> cellsOf(const std::string& row) {
  std::vector<std::string> cells;
  std::stringstream in(row);
  std::string cell;
  while (std::getline(in, cell, '|')) cells.push_back(std::regex_replace(cell, std::regex("^ +| +$"), ""));
  return cells;  // cells[0] is the empty text before the first "|"
}

int leadingNumber(const std::string& text) {
  std::smatch match;
  return std::regex_search(text, match, std::regex("^([0-9]+)")) ? std::stoi(match[1]) : -1;
}

// Id -> limit from the table of "### The configuration" in the README: the first cell names
// the ids in parentheses ("(4, 5, 7)", "(25 to 28)"), the second begins with the limit.
std::map<int, int> readmeLimits() {
  const std::string readme = sourceFile("README.md");
  const std::size_t start = readme.find("### The configuration");
  const std::size_t end = readme.find("\n### ", start + 1);
  EXPECT_NE(start, std::string::npos) << "the README has no \"### The configuration\" section";
  std::map<int, int> limits;
  std::stringstream rows(readme.substr(start, end - start));
  const std::regex idList("\\(([0-9]+(?:(?:, | to )[0-9]+)*)\\)");
  for (std::string row; std::getline(rows, row);) {
    if (row.rfind("| ", 0) != 0) continue;
    const std::vector<std::string> cells = cellsOf(row);
    if (cells.size() < 3) continue;
    for (std::sregex_iterator it(cells[1].begin(), cells[1].end(), idList), done; it != done; ++it) {
      const std::string list = (*it)[1];
      std::smatch part;
      for (std::string rest = list; std::regex_search(rest, part, std::regex("([0-9]+)( to ([0-9]+))?"));
           rest = part.suffix()) {
        const int first = std::stoi(part[1]);
        const int last = part[3].matched ? std::stoi(part[3]) : first;
        for (int id = first; id <= last; ++id) limits[id] = leadingNumber(cells[2]);
      }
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
  const std::string docs = sourceFile("docs/configuration.md");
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
