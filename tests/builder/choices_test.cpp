// The named choices both programs share (launcher/config/choices.h) against what users
// read: docs/configuration.md, the README's limits and the key table's own explanations
// (which `init` prints) must list the same preferences, sources and priority classes.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "config/choices.h"
#include "config_schema.h"
#include "test_files.h"

namespace pravonix {
namespace {


// The section of `text` that begins with `heading`, up to the next heading of any level.
std::string section(const std::string& text, const std::string& heading) {
  const std::size_t start = text.find(heading);
  EXPECT_NE(start, std::string::npos) << "no section " << heading;
  // EXPECT_NE records the failure but goes on, and substr would throw on npos. The fatal ASSERT
  // macros are no choice here, as they need a function that returns void.
  if (start == std::string::npos) return "";
  // The search starts one character on, so the heading does not end its own section. For the last
  // section find gives npos, and the huge count makes substr run to the end of the text.
  return text.substr(start, text.find("\n#", start + 1) - start);
}

// An unknown key is reported and yields an empty text, so the caller's search fails as well
// instead of reading through a null pointer.
std::string meaningOf(const char* table, const char* key) {
  const KeySpec* def = findKey(table, key);
  EXPECT_NE(def, nullptr) << table << "." << key;
  return def ? def->meaning : "";
}

// The number as the texts spell it.
std::string inWords(std::size_t count) {
  static const char* const words[] = {"no", "one", "two", "three", "four", "five", "six", "seven", "eight",
                                      "nine", "ten", "eleven", "twelve"};
  // The table covers 0 to 12. A larger count fails the test but still gives its digits, so the
  // caller can build its message.
  EXPECT_LT(count, sizeof words / sizeof words[0]);
  return count < sizeof words / sizeof words[0] ? words[count] : std::to_string(count);
}

// Punctuation and order are part of the result, because the tests look for it word for word in the
// documentation and in the key's explanation.
std::string preferenceList() {  // "jre-only" (0), "jre-first" (1), ...
  std::string list;
  for (const PreferenceName& n : preferenceNames)
    list += (list.empty() ? "\"" : ", \"") + std::string(n.name) + "\" (" + std::to_string(n.preference) + ")";
  return list;
}

std::string priorityNumbers() {  // 64, 16384, ...
  std::string list;
  for (const PriorityClassName& n : priorityClasses) list += (list.empty() ? "" : ", ") + std::to_string(n.flag);
  return list;
}

TEST(Choices, ThePreferencesAreListedAsTheLauncherNumbersThem) {
  const std::string docs = test::readSourceFile("docs/configuration.md");
  // Built from the first and last constants, so a preference added at either end changes the text
  // that the documentation must hold.
  const std::string range = std::to_string(PreferJreOnly) + " to " + std::to_string(PreferJdkOnly);
  EXPECT_NE(docs.find("| 18 `RuntimePreference` | string or integer | 0 | " + range + " | Which registry keys are "
                      "searched and in which order: " + preferenceList() + "."),
            std::string::npos)
      << "docs/configuration.md's row of runtime.preference should list " << preferenceList();
  EXPECT_NE(docs.find("`runtime.preference` outside " + range), std::string::npos);
  EXPECT_NE(meaningOf("runtime", "preference").find(preferenceList()), std::string::npos)
      << meaningOf("runtime", "preference");
}

TEST(Choices, TheSourcesAreTheLauncherOnesInItsOrder) {
  const std::string docs = test::readSourceFile("docs/configuration.md");
  std::vector<std::string> documented;
  std::stringstream rows(section(docs, "#### The search over installed runtimes"));
  // Only table rows that begin with a backquoted name count. The name runs from index 3 to the
  // next backquote: "| `zulu` | ..." gives zulu.
  for (std::string row; std::getline(rows, row);)
    if (row.rfind("| `", 0) == 0) documented.push_back(row.substr(3, row.find('`', 3) - 3));
  EXPECT_EQ(documented, std::vector<std::string>(std::begin(runtimeSourceNames), std::end(runtimeSourceNames)));

  // The key's explanation names each source in quotes, in the same order.
  const std::string meaning = meaningOf("runtime", "search");
  // Carried from one search to the next, so a name that stands before its predecessor is not
  // found. The quotes in the search keep "javasoft" from matching inside "javasoft-9".
  std::size_t at = 0;
  for (const char* name : runtimeSourceNames) {
    at = meaning.find("\"" + std::string(name) + "\"", at);
    EXPECT_NE(at, std::string::npos) << name << " is missing or out of order in: " << meaning;
    // After a miss `at` is npos, and each later name would be reported as missing too.
    if (at == std::string::npos) break;
  }

  // How much of runtime.search's room the full list takes, as the docs and the README say.
  std::size_t all = 0;
  // Counts the names joined by a one-character separator, with none before the first: javasoft and
  // javasoft-9 together take 8 + 10 + 1 = 19.
  for (const char* name : runtimeSourceNames) all += std::string(name).size() + (all ? 1 : 0);
  const std::string figure = inWords(RuntimeSourceCount) + " names take " + std::to_string(all);
  EXPECT_NE(docs.find("(all " + figure + ")"), std::string::npos) << "docs/configuration.md: " << figure;
  EXPECT_NE(section(test::readSourceFile("README.md"), "### The configuration").find("All " + figure), std::string::npos)
      << "README: " << figure;
}

TEST(Choices, TheMessageIconsAreTheLauncherOnes) {
  std::string names;  // "error", "warning" or "information"
  const std::size_t count = sizeof messageIcons / sizeof messageIcons[0];
  // The first name only opens its quote, the last is preceded by "or" and those between by a
  // comma, which gives the sentence form used in the texts.
  for (std::size_t i = 0; i < count; i++)
    names += std::string(i == 0 ? "\"" : i + 1 == count ? " or \"" : ", \"") + messageIcons[i].name + "\"";
  EXPECT_NE(test::readSourceFile("docs/configuration.md").find("The icon of failure message boxes: " + names + "."),
            std::string::npos)
      << "docs/configuration.md's row of messages.icon should list " << names;
  EXPECT_NE(test::readSourceFile("README.md").find("With `messages.icon` the box shows that icon (" + names + ")"),
            std::string::npos)
      << "the README should list " << names;
  EXPECT_NE(meaningOf("messages", "icon").find(names), std::string::npos) << meaningOf("messages", "icon");
}

// The same table is needed in three spellings: names with numbers for the documentation's row,
// names alone for the key's explanation, and numbers alone for the README and the note.
TEST(Choices, ThePriorityClassesAreTheLauncherOnes) {
  std::string named;  // "idle" (64), "below-normal" (16384), ...
  std::string names;  // "idle", "below-normal", ...
  for (const PriorityClassName& n : priorityClasses) {
    named += (named.empty() ? "\"" : ", \"") + std::string(n.name) + "\" (" + std::to_string(n.flag) + ")";
    names += (names.empty() ? "\"" : ", \"") + std::string(n.name) + "\"";
  }
  const std::string classes = inWords(sizeof priorityClasses / sizeof priorityClasses[0]);
  const std::string docs = test::readSourceFile("docs/configuration.md");
  EXPECT_NE(docs.find("The application's priority: " + named + ", one of those numbers, or 0"), std::string::npos)
      << "docs/configuration.md's row of application.priority should list " << named;
  // The line break and the two blanks belong to the text sought, so wrapping that note differently
  // fails the test even if its numbers are right.
  EXPECT_NE(docs.find("the " + classes + " priority classes\n  (" + priorityNumbers() + ")"), std::string::npos)
      << "docs/configuration.md's note on application.priority should list " << priorityNumbers();
  EXPECT_NE(section(test::readSourceFile("README.md"), "### The configuration")
                .find("| `application.priority` | one of the " + classes + " priority classes: " + priorityNumbers() + " (or 0) |"),
            std::string::npos)
      << "the README's limits should list " << priorityNumbers();
  EXPECT_NE(meaningOf("application", "priority").find(names + ", or their numbers " + priorityNumbers() + ", or 0"),
            std::string::npos)
      << meaningOf("application", "priority");
}

}  // namespace
}  // namespace pravonix
