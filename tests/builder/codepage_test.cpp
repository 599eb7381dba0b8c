// Code-page conversion: known characters of each page, lossless round trips, and what
// cannot be carried.
#include <gtest/gtest.h>

#include "codepage.h"

namespace pravonix {
namespace {

// Checks encodeText and decodeText against each other and against fixed expectations. A table of
// known characters pins single bytes in several pages, and a loop over the supported pages then
// takes the bytes 1 to 255 through both directions. The remaining tests cover characters a page
// lacks, undefined bytes, malformed UTF-8 and the conversion to UTF-16, where a replacement
// character or a "?" takes the place of what is lost.
struct KnownCharacter {
  int codePage;
  const char* utf8;
  unsigned char byte;
};

TEST(CodePage, KnownCharactersEncodeToTheirByte) {
  const KnownCharacter table[] = {
      {1252, "\u20AC", 0x80}, {1252, "\u0178", 0x9F}, {1252, "\u00E9", 0xE9}, {1250, "\u0141", 0xA3},
      {1250, "\u0160", 0x8A}, {1251, "\u0410", 0xC0}, {1251, "\u0401", 0xA8}, {437, "\u00C7", 0x80},
      {437, "\u2591", 0xB0},  {437, "\u00DF", 0xE1},  {850, "\u00F8", 0x9B},  {850, "\u0131", 0xD5},
      {866, "\u0416", 0x86},  {1253, "\u03A9", 0xD9}, {1254, "\u011F", 0xF0}, {1257, "\u0160", 0xD0},
  };
  for (const KnownCharacter& row : table) {
    SCOPED_TRACE(std::to_string(row.codePage) + " " + row.utf8);
    // The letters on both sides show that the conversion leaves the neighbours alone and that the
    // character takes exactly one byte.
    const EncodedText encoded = encodeText(std::string("a") + row.utf8 + "z", row.codePage);
    EXPECT_TRUE(encoded.unmappable.empty());
    EXPECT_EQ(encoded.bytes, std::string("a") + static_cast<char>(row.byte) + "z");
    EXPECT_EQ(decodeText(encoded.bytes, row.codePage), std::string("a") + row.utf8 + "z");
  }
}

TEST(CodePage, EveryDefinedByteSurvivesDecodeAndEncode) {
  for (int page : supportedCodePages()) {
    SCOPED_TRACE(page);
    for (int b = 1; b < 256; ++b) {
      const std::string byte(1, static_cast<char>(b));
      int lost = 0;
      const std::string text = decodeText(byte, page, &lost);
      if (lost) {
        EXPECT_GE(b, 0xA0) << "byte " << b;  // only undefined bytes above the C1 range are lost
        continue;
      }
      const EncodedText again = encodeText(text, page);
      EXPECT_EQ(again.bytes, byte) << "byte " << b;
      EXPECT_TRUE(again.unmappable.empty()) << "byte " << b;
    }
  }
}

TEST(CodePage, CharactersOutsideThePageAreListedOnceAndReplaced) {
  const EncodedText encoded = encodeText("\u20AC x \u20AC \u4E2D \U0001F600", 1251);
  EXPECT_EQ(encoded.bytes.substr(0, 1), "\x88");  // the euro sign exists in 1251
  const EncodedText latin = encodeText("\u0416 \u4E2D \u0416 \U0001F600", 1252);
  // Four characters are replaced but three are listed: U+0416 occurs twice and is named once, and
  // the order is that of first appearance.
  EXPECT_EQ(latin.bytes, "? ? ? ?");
  ASSERT_EQ(latin.unmappable.size(), 3u);
  EXPECT_EQ(latin.unmappable[0], U'\u0416');
  EXPECT_EQ(latin.unmappable[1], U'\u4E2D');
  EXPECT_EQ(latin.unmappable[2], U'\U0001F600');
  EXPECT_EQ(describeCharacter(U'\u20AC'), "\"\u20AC\" (U+20AC)");
  // A control character has no visible form, so its description leaves out the quoted character.
  EXPECT_EQ(describeCharacter(U'\u0085'), "(U+0085)");
}

TEST(CodePage, UndefinedBytes) {
  // 0x81 is undefined in 1252 and travels as the C1 control U+0081; 0xAA is undefined in 1253.
  int lost = -1;
  EXPECT_EQ(decodeText("\x81", 1252, &lost), "\u0081");
  // The counter started at -1, so 0 proves that decodeText wrote it even though nothing was lost.
  EXPECT_EQ(lost, 0);
  EXPECT_EQ(encodeText("\u0081", 1252).bytes, "\x81");
  EXPECT_EQ(decodeText("\xAA", 1253, &lost), "\uFFFD");
  EXPECT_EQ(lost, 1);
  EXPECT_FALSE(isSupportedCodePage(65001));
  EXPECT_FALSE(isSupportedCodePage(0));
}

TEST(CodePage, Utf8IsKeptAndOnlyWellFormedSequencesDecode) {
  const std::string text = "J\u00FCrgen \u03A9 \u0416 \u5C71 \U0001F600";
  const EncodedText encoded = encodeText(text, kUtf8CodePage);
  EXPECT_EQ(encoded.bytes, text);
  EXPECT_TRUE(encoded.unmappable.empty());
  int lost = -1;
  EXPECT_EQ(decodeText(text, kUtf8CodePage, &lost), text);
  EXPECT_EQ(lost, 0);
  // A cut sequence, a lone continuation byte, an overlong form and a surrogate are lost.
  EXPECT_EQ(decodeText("a\xE5\xB1", kUtf8CodePage, &lost), "a\uFFFD\uFFFD");
  // Both bytes of the cut three-byte sequence count on their own, hence two replacements.
  EXPECT_EQ(lost, 2);
  EXPECT_EQ(decodeText("\x80z\xC0\xAF\xED\xA0\x80", kUtf8CodePage, &lost), "\uFFFDz\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD");
  // One for the lone 80, two for C0 AF and three for ED A0 80; the "z" between them survives.
  EXPECT_EQ(lost, 6);
}

TEST(CodePage, Utf16RoundTrip) {
  const std::string text = "A\u00E9\u20AC\U0001F600";
  const std::u16string wide = utf8ToUtf16(text);
  // U+1F600 less 0x10000 is 0xF600. Its upper ten bits, 0x3D, give D83D and its lower ten, 0x200,
  // give DE00.
  EXPECT_EQ(wide, (std::u16string{u'A', u'\u00E9', u'\u20AC', 0xD83D, 0xDE00}));
  EXPECT_EQ(utf16ToUtf8(wide), text);
  // The high half has no partner, so it alone is replaced; the "x" after it must not be swallowed.
  EXPECT_EQ(utf16ToUtf8(std::u16string{0xD800, u'x'}), "\uFFFDx");
}

}  // namespace
}  // namespace pravonix
