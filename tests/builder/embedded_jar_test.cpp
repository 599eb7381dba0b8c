// The manifest reading behind application.embed_jar: attributes of the main section, with
// every line end, folded lines, names in any case, and what does not count.
#include <gtest/gtest.h>

#include "embedded_jar.h"

namespace pravonix {
namespace {

TEST(EmbeddedJar, ManifestAttributes) {
  // An empty mainClass means the attribute is there without a value, while nullopt means the main
  // section has no such attribute. The two must stay apart, as the rows "empty value" and "absent"
  // show.
  struct Row {
    const char* name;
    std::string manifest;
    std::optional<std::string> mainClass;
  };
  // A line that begins with a blank continues the one before it: the line end and exactly one
  // blank are taken out. So "a", then two blanks and "B", gives "a B", since the second blank
  // belongs to the value.
  const std::vector<Row> table = {
      {"CR LF", "Manifest-Version: 1.0\r\nMain-Class: a.B\r\n\r\n", "a.B"},
      {"LF", "Manifest-Version: 1.0\nMain-Class: a.B\n", "a.B"},
      {"CR", "Manifest-Version: 1.0\rMain-Class: a.B\r", "a.B"},
      {"no line end at the end", "Main-Class: a.B", "a.B"},
      {"folded over three lines", "Main-Class: com.exa\r\n mple.Lo\r\n ng\r\n", "com.example.Long"},
      {"folded with a blank kept", "Main-Class: a\n  B\n", "a B"},
      {"name in another case", "MAIN-CLASS: a.B\n", "a.B"},
      {"blanks and tabs around", "Main-Class:\t a.B \t\n", "a.B"},
      {"empty value", "Main-Class: \n", ""},
      {"absent", "Manifest-Version: 1.0\n", std::nullopt},
      {"only in an entry section", "Manifest-Version: 1.0\n\nName: a/B.class\nMain-Class: a.B\n", std::nullopt},
      {"empty line first ends the main section", "\nMain-Class: a.B\n", std::nullopt},
      {"a longer name is another attribute", "Main-Class-X: a.C\nMain-Class: a.B\n", "a.B"},
      {"a line without a colon is passed over", "garbage\nMain-Class: a.B\n", "a.B"},
      {"the last of two counts, as in Java's reader", "Main-Class: a.B\nMain-Class: a.C\n", "a.C"},
  };
  for (const Row& row : table) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(manifestAttribute(row.manifest, "Main-Class"), row.mainClass);
  }
  // The fold joins without a separator, so the two paths run together. A manifest that wants them
  // apart needs a second blank. The name asked for is in lower case here, so case is ignored on
  // both sides.
  EXPECT_EQ(manifestAttribute("Main-Class: a.B\nClass-Path: lib/a.jar\n lib/b.jar\n", "class-path"),
            std::optional<std::string>("lib/a.jarlib/b.jar"));
}

}  // namespace
}  // namespace pravonix
