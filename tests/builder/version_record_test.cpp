// The version record: its number forms, a build and read round trip, a record made by
// another tool, and damaged records.
#include <gtest/gtest.h>

#include "resource_tree.h"
#include "test_files.h"
#include "version_record.h"

namespace pravonix {
namespace {

// Checks the version record code from four sides: text to numbers and back, a built record read
// again, a record taken from the fixture program's resources, and records that are cut short or
// renamed. The build and damage tests make their input with buildVersionRecord, while the fixture
// test does not depend on that builder.
TEST(VersionRecord, NumberForms) {
  using V = std::array<std::uint16_t, 4>;
  // Absent parts become 0, reading stops at trailing text, and a fifth part is dropped. A text
  // that does not start with a digit, or a part above 65535, gives no value.
  const std::vector<std::pair<std::string, std::optional<V>>> table = {
      {"1.2.3.4", V{1, 2, 3, 4}}, {"1", V{1, 0, 0, 0}},        {"1.2", V{1, 2, 0, 0}},
      {"65535.0.0.65535", V{65535, 0, 0, 65535}},              {"2.5 beta", V{2, 5, 0, 0}},
      {"1.2.3-rc1", V{1, 2, 3, 0}}, {"1.2.3.4.5", V{1, 2, 3, 4}}, {"1.", V{1, 0, 0, 0}},
      {"65536", std::nullopt},      {"v1", std::nullopt},      {"", std::nullopt}, {".1", std::nullopt},
  };
  for (const auto& [text, expected] : table) {
    SCOPED_TRACE(text);
    EXPECT_EQ(parseVersionNumbers(text), expected);
  }
  EXPECT_EQ(formatVersionNumbers({1, 20, 300, 4000}), "1.20.300.4000");
}

TEST(VersionRecord, BuildsAndReadsBack) {
  VersionRecord record;
  record.fileVersion = {1, 2, 3, 4};
  record.productVersion = {5, 6, 0, 0};
  // The strings cover an empty value, accented and Chinese letters, and U+1F600, which needs a
  // surrogate pair in UTF-16.
  record.strings = {{"FileVersion", "1.2.3.4"}, {"ProductName", "Caf\u00E9 \u4E2D\U0001F600"}, {"CompanyName", ""},
                    {"LegalCopyright", "(c) x"}};
  const Bytes bytes = buildVersionRecord(record);
  // The first word of the record is its own total length.
  EXPECT_EQ(ByteView(bytes, "v").u16(0), bytes.size());
  // Three 16-bit words and the 16 UTF-16 units of the key with its terminator end at 38; padding
  // to a 4-byte boundary gives 40.
  EXPECT_EQ(ByteView(bytes, "v").u32(40), 0xFEEF04BDu);  // the fixed information after the key
  const VersionRecord back = parseVersionRecord(ByteView(bytes, "v"));
  EXPECT_EQ(back.fileVersion, record.fileVersion);
  EXPECT_EQ(back.productVersion, record.productVersion);
  EXPECT_EQ(back.strings, record.strings);
}

TEST(VersionRecord, ReadsTheRecordOfTheResourceCompiler) {
  const PeImage stub(test::readFixture("stub.exe"), "stub.exe");
  const ResourceTree tree = readResources(stub);
  const ResourceData* data = findResource(tree, kRtVersion, 1, 0x0409);
  // ASSERT ends the test here, before the null pointer would be dereferenced below.
  ASSERT_NE(data, nullptr);
  const VersionRecord record = parseVersionRecord(ByteView(data->bytes, "stub version"));
  EXPECT_EQ(record.fileVersion, (std::array<std::uint16_t, 4>{9, 8, 7, 6}));
  EXPECT_EQ(record.productVersion, (std::array<std::uint16_t, 4>{9, 8, 0, 0}));
  const std::vector<std::pair<std::string, std::string>> strings = {
      {"FileVersion", "9.8.7.6"}, {"ProductName", "Test stub"}, {"InternalName", "stub"}};
  // Comparing vectors checks the order of the strings as well as their content.
  EXPECT_EQ(record.strings, strings);
}

TEST(VersionRecord, DamagedRecordsAreErrors) {
  VersionRecord record;
  record.strings = {{"ProductName", "P"}};
  const Bytes good = buildVersionRecord(record);
  // Tries each shorter length, from empty to one byte missing. An exception other than FormatError
  // is not caught and fails the test.
  for (std::size_t length = 0; length < good.size(); ++length) {
    Bytes bytes(good.begin(), good.begin() + length);
    try {
      parseVersionRecord(ByteView(bytes, "v"));
    } catch (const FormatError&) {
      continue;
    }
    // Below 6 bytes the three header words are incomplete, and there the test accepts either
    // outcome.
    if (length >= 6) ADD_FAILURE() << "a record cut to " << length << " bytes was read";
  }
  Bytes renamed = good;
  // Byte 6 is the first byte of the key, so the lengths stay right and just the name is wrong.
  renamed[6] = 'X';
  EXPECT_THROW(parseVersionRecord(ByteView(renamed, "v")), FormatError);
}

}  // namespace
}  // namespace pravonix
