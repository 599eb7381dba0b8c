// Bitmap, icon and manifest validation, and the icon group record.
#include "image_files.h"

#include <algorithm>
#include <cstring>
#include <cctype>

#include "codepage.h"

namespace pravonix {
namespace {

// Turns the raw bytes of a bitmap, icon or manifest file into the form in which it is embedded,
// and throws FormatError with the caller's label on input it rejects. For bitmaps, layoutOf
// derives every size from the header, and the readers use those sizes to cut, check and reorder
// the bytes. Icon images are read from a directory into IconImage records, from which the group
// record is built and can be parsed back. Manifests are edited as plain text: tagsOf finds tag
// positions, and each editing function makes one change at those positions and returns. A UTF-16
// manifest has to pass through manifestAsUtf8 before the other manifest functions can read it.
constexpr std::uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3;
constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Byte counts of the consecutive parts of a packed DIB: pixels start at headerSize + tableSize.
// They are 64-bit because 32768 x 32768 pixels of 32 bits need 4294967296 bytes, one more than 32
// bits can hold.
struct DibLayout {
  BitmapSummary summary;
  std::uint64_t headerSize = 0;
  std::uint64_t tableSize = 0;  // colour table and masks after the header
  std::uint64_t pixelSize = 0;  // needed for uncompressed pixels, 0 when compressed
};

// Reads the header alone and works out where the table and the pixels must end. It does not
// compare those sizes with the data present; readBitmapFile and describeBitmap do that with the
// layout they get back.
DibLayout layoutOf(ByteView dib) {
  const std::string& label = dib.label();
  DibLayout layout;
  layout.headerSize = dib.u32(0);
  const std::uint64_t size = layout.headerSize;
  BitmapSummary& s = layout.summary;
  std::uint32_t colorsUsed = 0;
  std::uint16_t planes = 0;
  std::uint64_t entrySize = 4;
  // The 12-byte header has 16-bit unsigned dimensions and three-byte colour entries. It has no
  // compression or colour count field, so both stay 0: uncompressed, with a full table.
  if (size == 12) {
    s.width = dib.u16(4);
    s.height = dib.u16(6);
    planes = dib.u16(8);
    s.bitCount = dib.u16(10);
    entrySize = 3;
  } else if (size == 40 || size == 52 || size == 56 || size == 64 || size == 108 || size == 124) {
    // The fields below are read at fixed offsets, so the whole declared header has to be present
    // first.
    if (!dib.has(0, size)) throw FormatError(label + ": truncated bitmap header");
    s.width = static_cast<std::int32_t>(dib.u32(4));
    s.height = static_cast<std::int32_t>(dib.u32(8));
    planes = dib.u16(12);
    s.bitCount = dib.u16(14);
    s.compression = dib.u32(16);
    colorsUsed = dib.u32(32);
  } else {
    throw FormatError(label + ": unknown bitmap header size " + std::to_string(size));
  }
  // INT32_MIN is ruled out before std::abs sees the height, because its absolute value does not
  // fit in 32 bits. A width above INT32_MAX in the file turns negative in the cast and fails the
  // first test. The limit of 32768 also keeps the size arithmetic below far from overflowing 64
  // bits.
  if (s.width <= 0 || s.height == 0 || s.height == INT32_MIN || s.width > 32768 || std::abs(s.height) > 32768)
    throw FormatError(label + ": bitmap dimensions " + std::to_string(s.width) + " x " + std::to_string(s.height) +
                      " are not usable (1 to 32768 each)");
  if (planes != 1) throw FormatError(label + ": bitmap has " + std::to_string(planes) + " planes (1 expected)");
  const std::uint16_t bits = s.bitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
    throw FormatError(label + ": " + std::to_string(bits) + " bits per pixel (1, 4, 8, 16, 24 or 32 expected)");
  // RLE8 and RLE4 are tied to their own bit depths, and bit fields to 16 or 32 bits. Any other
  // compression value, including embedded PNG or JPEG data, is refused here.
  const bool compressionFits = s.compression == kBiRgb || (s.compression == kBiRle8 && bits == 8) ||
                               (s.compression == kBiRle4 && bits == 4) ||
                               (s.compression == kBiBitfields && (bits == 16 || bits == 32));
  if (!compressionFits)
    throw FormatError(label + ": compression " + std::to_string(s.compression) + " with " + std::to_string(bits) +
                      " bits per pixel cannot be loaded as a bitmap resource");
  // Past the check above, this leaves RLE8 and RLE4 with a negative height. Refusing them means
  // storeBottomUp only has to turn images whose rows all have the same length.
  if (s.compression != kBiRgb && s.height < 0 && s.compression != kBiBitfields)
    throw FormatError(label + ": a compressed bitmap cannot be top-down");
  if (bits <= 8) {
    // A colour count of 0 stands for the full table. With 8 bits that is 256 entries: 1024 bytes
    // at four bytes each, or 768 bytes after a 12-byte header.
    const std::uint64_t maximum = 1ull << bits;
    if (colorsUsed > maximum) throw FormatError(label + ": the colour table has more entries than the bit depth allows");
    layout.tableSize = entrySize * (colorsUsed ? colorsUsed : maximum);
  } else {
    // Above 8 bits a table is optional, so a count of 0 means no table at all. One that is present
    // still takes up space before the pixels and has to be counted.
    layout.tableSize = entrySize * colorsUsed;
    if (colorsUsed > 65536) throw FormatError(label + ": implausible colour table size");
  }
  // Only the 40-byte header keeps its masks behind it. A 16-bit image without a colour table then
  // has tableSize 12, so its pixels can start at file byte 14 + 40 + 12 = 66 at the earliest.
  if (size == 40 && s.compression == kBiBitfields) layout.tableSize += 12;  // the three colour masks
  if (s.compression == kBiRgb || s.compression == kBiBitfields) {
    // Rows are padded to a multiple of four bytes. Three pixels of 24 bits are 72 bits; (72 + 31)
    // / 32 = 3 words, so 12 bytes. The product is formed in 64 bits.
    const std::uint64_t row = (std::uint64_t{static_cast<std::uint32_t>(s.width)} * bits + 31) / 32 * 4;
    // For uncompressed images this is at least 4, since width and height are not 0. The callers
    // can therefore take a pixelSize of 0 to mean RLE data.
    layout.pixelSize = row * static_cast<std::uint64_t>(std::abs(static_cast<std::int64_t>(s.height)));
  }
  return layout;
}

// Walks RLE8 or RLE4 data as a loader decodes it: 0 when the image is complete (an
// end-of-bitmap mark, or every row ended), otherwise the row the data ran out in.
std::int64_t rleShortfall(ByteView data, std::uint32_t compression, std::int64_t rows) {
  // `at` is the read position and `row` counts finished rows. Failures return row + 1, so a
  // shortfall in the very first row gives 1 and cannot be confused with the 0 for a complete
  // image.
  std::uint64_t at = 0;
  std::int64_t row = 0;
  while (row < rows) {
    if (!data.has(at, 2)) return row + 1;
    const std::uint8_t count = data.u8(at), code = data.u8(at + 1);
    at += 2;
    // Column positions are not tracked: a run that is longer than its row is not reported, because
    // only the end of the data matters here.
    if (count != 0) continue;            // a run of one value
    if (code == 0) {                     // end of the row
      ++row;
    } else if (code == 1) {              // end of the bitmap
      return 0;
    } else if (code == 2) {              // a move right and up
      if (!data.has(at, 2)) return row + 1;
      // The second byte of the move is the number of rows. The column byte is skipped, and a move
      // past the last row ends the loop as a complete image.
      row += data.u8(at + 1);
      at += 2;
    } else {                             // literal pixels, padded to a 16-bit boundary
      // RLE8 stores one byte per literal pixel, RLE4 two pixels per byte. Five RLE4 pixels take (5
      // + 1) / 2 = 3 bytes, padded to 4.
      const std::uint64_t bytes = compression == kBiRle8 ? code : (code + 1u) / 2;
      at += alignUp(bytes, 2);
      // `at` may now lie behind the data; landing exactly on the end is still fine here, and the
      // next has() check reports it if rows are missing.
      if (at > data.size()) return row + 1;
    }
  }
  return 0;
}

constexpr std::uint32_t kProfileLinked = 0x4C494E4B, kProfileEmbedded = 0x4D424544, kSrgb = 0x73524742;

// The resource holds header, table and pixels only, so a V5 header's colour profile (which
// follows the pixels in a file) is left behind: the header says sRGB and points at nothing.
void dropColourProfile(Bytes& dib) {
  // Only the 124-byte header has the two profile fields at 112 and 116. With a smaller header
  // those offsets would fall into the colour table or the pixels.
  if (ByteView(dib, "dib").u32(0) != 124) return;
  const std::uint32_t space = ByteView(dib, "dib").u32(56);
  if (space != kProfileLinked && space != kProfileEmbedded) return;
  put32(dib, 56, kSrgb);
  put32(dib, 112, 0);  // profile data offset
  put32(dib, 116, 0);  // profile size
}

// Rows in the order every loader draws them: a top-down image is turned bottom-up.
void storeBottomUp(Bytes& dib, const DibLayout& layout) {
  // Expects the packed form, with the pixels right behind the table, and not the file's own
  // offsets. RLE images have pixelSize 0 and a positive height, so they are left alone.
  if (layout.summary.height > 0 || layout.pixelSize == 0) return;
  const std::uint64_t rows = static_cast<std::uint64_t>(-static_cast<std::int64_t>(layout.summary.height));
  const std::uint64_t row = layout.pixelSize / rows;
  const std::uint64_t start = layout.headerSize + layout.tableSize;
  // Swaps rows from both ends towards the middle. With three rows, 0 and 2 change places and row 1
  // stays; a single row needs no swap.
  for (std::uint64_t top = 0, bottom = rows - 1; top < bottom; ++top, --bottom)
    std::swap_ranges(dib.begin() + static_cast<std::ptrdiff_t>(start + top * row),
                     dib.begin() + static_cast<std::ptrdiff_t>(start + (top + 1) * row),
                     dib.begin() + static_cast<std::ptrdiff_t>(start + bottom * row));
  // The sign of the height states the row order, so it has to change together with the rows.
  // Offset 8 is right for every header that gets here: the 12-byte one has an unsigned height and
  // never counts as top-down.
  put32(dib, 8, static_cast<std::uint32_t>(-layout.summary.height));
}

}  // namespace

// The checks build on one another: the table must fit in the file, the pixels must start behind it
// and inside the file, and only then are the remaining bytes counted. That order keeps the
// subtraction for `available` from wrapping around.
Bytes readBitmapFile(const Bytes& file, const std::string& label) {
  ByteView view(file, label);
  if (view.size() < 14 + 12 || view.u16(0) != 0x4D42) throw FormatError(label + ": not a BMP file (no BM header)");
  const std::uint32_t pixelOffset = view.u32(10);
  ByteView dib = view.sub(14, view.size() - 14);
  const DibLayout layout = layoutOf(dib);
  // Counted from the start of the file, hence the 14 bytes of the file header that the DIB sizes
  // leave out.
  const std::uint64_t tableEnd = 14 + layout.headerSize + layout.tableSize;
  if (tableEnd > view.size()) throw FormatError(label + ": truncated colour table");
  if (pixelOffset < tableEnd)
    throw FormatError(label + ": the header and colour table (bytes 14 to " + std::to_string(tableEnd) +
                      ") overlap the pixel data, which the file says begin at byte " + std::to_string(pixelOffset));
  if (pixelOffset >= view.size())
    throw FormatError(label + ": the pixel data offset " + std::to_string(pixelOffset) + " is outside the file");
  const std::uint64_t available = view.size() - pixelOffset;
  if (available < layout.pixelSize)
    throw FormatError(label + ": truncated pixel data (" + std::to_string(available) + " of " +
                      std::to_string(layout.pixelSize) + " bytes)");
  const std::int64_t rows = std::abs(static_cast<std::int64_t>(layout.summary.height));
  if (layout.summary.compression == kBiRle8 || layout.summary.compression == kBiRle4) {
    if (const std::int64_t row = rleShortfall(view.sub(pixelOffset, available), layout.summary.compression, rows))
      throw FormatError(label + ": truncated RLE pixel data (they end in row " + std::to_string(row) + " of " +
                        std::to_string(rows) + ", before the end-of-bitmap mark)");
  }
  // The resource form has the pixels right after the colour table, so any gap is dropped.
  Bytes packed = view.copy(14, tableEnd - 14);
  // Uncompressed pixels are cut to the size they need, which drops anything behind them, such as a
  // colour profile. The length of RLE data is not known from the header, so everything up to the
  // end of the file is kept.
  const std::uint64_t pixels = layout.pixelSize ? layout.pixelSize : available;
  const Bytes data = view.copy(pixelOffset, pixels);
  appendBytes(packed, data);
  // Both steps change `packed` in place without moving any part, so the layout computed from the
  // file still applies to it.
  dropColourProfile(packed);
  storeBottomUp(packed, layout);
  return packed;
}

// For RLE data pixelSize is 0, so only the header and table are checked against the size; the RLE
// walk is done in readBitmapFile alone.
BitmapSummary describeBitmap(ByteView dib) {
  const DibLayout layout = layoutOf(dib);
  if (layout.headerSize + layout.tableSize + layout.pixelSize > dib.size())
    throw FormatError(dib.label() + ": truncated bitmap");
  return layout.summary;
}

// Directory entries are 16 bytes each behind a 6-byte header, and the whole directory is checked
// before the first entry is read. Images keep the directory's order, which buildIconGroup later
// turns into ids.
std::vector<IconImage> readIconFile(const Bytes& file, const std::string& label) {
  ByteView view(file, label);
  if (view.size() < 6 || view.u16(0) != 0 || view.u16(2) != 1) throw FormatError(label + ": not an ICO file");
  const std::uint16_t count = view.u16(4);
  if (count == 0) throw FormatError(label + ": the icon file holds no image");
  if (!view.has(6, 16ull * count)) throw FormatError(label + ": truncated icon directory");
  std::vector<IconImage> images;
  for (std::uint16_t i = 0; i < count; ++i) {
    const std::uint64_t at = 6 + 16ull * i;
    IconImage image;
    image.width = view.u8(at);
    image.height = view.u8(at + 1);
    image.colorCount = view.u8(at + 2);
    image.planes = view.u16(at + 4);
    image.bitCount = view.u16(at + 6);
    const std::uint32_t size = view.u32(at + 8);
    const std::uint32_t offset = view.u32(at + 12);
    const std::string which = label + ": image " + std::to_string(i + 1);
    // The minimum of 40 bytes covers both the signature comparison and the bitmap header fields
    // read below.
    if (size < 40 || !view.has(offset, size)) throw FormatError(which + " lies outside the file or is too small");
    image.data = view.copy(offset, size);
    ByteView data(image.data, which);
    if (std::memcmp(image.data.data(), kPngSignature, 8) == 0) {
      // Directories may leave depth and planes at 0. They are filled in because buildIconGroup
      // copies them unchanged into the group record; values that are present are kept.
      if (image.bitCount == 0) image.bitCount = 32;
      if (image.planes == 0) image.planes = 1;
    } else {
      if (data.u32(0) != 40) throw FormatError(which + " is neither a bitmap (40-byte header) nor a PNG image");
      const std::int32_t width = static_cast<std::int32_t>(data.u32(4));
      const std::int32_t height = static_cast<std::int32_t>(data.u32(8));
      const int expected = image.width ? image.width : 256;
      // The bitmap's height counts the colour rows and the AND mask rows together, so a 32 x 32
      // icon has a height of 64. In the directory 0 stands for 256, which a byte cannot hold.
      if (width != expected || height != 2 * (image.height ? image.height : 256))
        throw FormatError(which + ": its bitmap is " + std::to_string(width) + " x " + std::to_string(height) +
                          ", the directory says " + std::to_string(expected) + " (height doubled for the mask)");
      const std::uint16_t bits = data.u16(14);
      if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        throw FormatError(which + ": " + std::to_string(bits) + " bits per pixel is not an icon format");
      const std::uint64_t colours = bits <= 8 ? (data.u32(32) ? data.u32(32) : 1u << bits) : data.u32(32);
      const std::uint64_t xorRow = (std::uint64_t{static_cast<std::uint32_t>(width)} * bits + 31) / 32 * 4;
      const std::uint64_t andRow = (std::uint64_t{static_cast<std::uint32_t>(width)} + 31) / 32 * 4;
      // Header, colour table, then a colour row and a one-bit mask row for each line. A 32 x 32
      // icon with 8 bits and a full table needs 40 + 4 * 256 + (32 + 4) * 32 = 2216 bytes.
      const std::uint64_t needed = 40 + 4 * colours + (xorRow + andRow) * static_cast<std::uint32_t>(expected == width ? height / 2 : 0);
      if (needed > size) throw FormatError(which + " is truncated (" + std::to_string(size) + " of " + std::to_string(needed) + " bytes)");
      if (image.bitCount == 0) image.bitCount = bits;
      if (image.planes == 0) image.planes = 1;
    }
    images.push_back(std::move(image));
  }
  return images;
}

// Group entries have 14 bytes where the file's directory has 16: a 16-bit resource id replaces the
// 32-bit file offset. With firstId 10, three images get 10, 11 and 12, so the image resources must
// be stored under ids in this same order.
Bytes buildIconGroup(const std::vector<IconImage>& images, std::uint16_t firstId) {
  Bytes out;
  append16(out, 0);
  append16(out, 1);
  append16(out, static_cast<std::uint16_t>(images.size()));
  for (std::size_t i = 0; i < images.size(); ++i) {
    const IconImage& image = images[i];
    out.push_back(image.width);
    out.push_back(image.height);
    out.push_back(image.colorCount);
    out.push_back(0);
    append16(out, image.planes);
    append16(out, image.bitCount);
    append32(out, static_cast<std::uint32_t>(image.data.size()));
    append16(out, static_cast<std::uint16_t>(firstId + i));
  }
  return out;
}

// Reads back the layout that buildIconGroup writes. The images' bytes live in resources of their
// own, so image.data stays empty, and `size` and `id` tell how long each one is and where to find
// it.
std::vector<IconGroupEntry> parseIconGroup(ByteView group) {
  if (group.u16(0) != 0 || group.u16(2) != 1) throw FormatError(group.label() + ": not an icon group");
  const std::uint16_t count = group.u16(4);
  std::vector<IconGroupEntry> entries;
  for (std::uint16_t i = 0; i < count; ++i) {
    const std::uint64_t at = 6 + 14ull * i;
    IconGroupEntry entry;
    entry.image.width = group.u8(at);
    entry.image.height = group.u8(at + 1);
    entry.image.colorCount = group.u8(at + 2);
    entry.image.planes = group.u16(at + 4);
    entry.image.bitCount = group.u16(at + 6);
    entry.size = group.u32(at + 8);
    entry.id = group.u16(at + 12);
    entries.push_back(entry);
  }
  return entries;
}

void checkManifest(const Bytes& file, const std::string& label) {
  const std::string text(file.begin(), file.end());
  // Skips a UTF-8 byte-order mark and leading white space. A file that still is UTF-16 fails here,
  // since its first byte is 0xFF or 0xFE and not "<".
  const std::size_t start = text.find_first_not_of(" \t\r\n", text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0);
  if (start == std::string::npos || text[start] != '<' || text.find("<assembly") == std::string::npos)
    throw FormatError(label + ": not a manifest (an XML text with an <assembly> element)");
}

namespace {

// Carries its own xmlns, so it can be put into a windowsSettings element whatever default
// namespace or prefix is in force there.
const char* const kUtf8Setting =
    "<activeCodePage xmlns=\"http://schemas.microsoft.com/SMI/2019/WindowsSettings\">UTF-8</activeCodePage>";

// One tag of the manifest's XML: where it lies, and its name split at the prefix.
struct Tag {
  // Offsets into the text that was scanned. Any edit of that text makes the offsets behind it
  // stale.
  std::size_t begin = 0, end = 0;  // from "<" to behind ">"
  std::string prefix, local;       // prefix with its ":", or empty
  bool closing = false, selfClosing = false;
};

// The tags in order; comments, processing instructions and declarations are passed over.
std::vector<Tag> tagsOf(const std::string& text) {
  std::vector<Tag> tags;
  for (std::size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at)) {
    // Tested before the search for ">", because a comment may contain tags and ">" itself; a
    // commented-out activeCodePage must not be found. An unclosed comment ends the scan.
    if (text.compare(at, 4, "<!--") == 0) {
      const std::size_t close = text.find("-->", at + 4);
      at = close == std::string::npos ? text.size() : close + 3;
      continue;
    }
    const std::size_t close = text.find('>', at);
    if (close == std::string::npos) break;
    Tag tag;
    tag.begin = at;
    tag.end = close + 1;
    std::size_t name = at + 1;
    if (text[name] == '?' || text[name] == '!') {
      at = close + 1;
      continue;
    }
    if (text[name] == '/') tag.closing = true, ++name;
    std::size_t nameEnd = name;
    while (nameEnd < close && !std::isspace(static_cast<unsigned char>(text[nameEnd])) && text[nameEnd] != '/')
      ++nameEnd;
    const std::string qualified = text.substr(name, nameEnd - name);
    const std::size_t colon = qualified.find(':');
    // "</asmv3:windowsSettings>" gives closing = true, prefix "asmv3:" and local
    // "windowsSettings". Keeping the colon in the prefix lets a closing tag be built by joining
    // the two, with or without a prefix.
    tag.prefix = colon == std::string::npos ? "" : qualified.substr(0, colon + 1);
    tag.local = colon == std::string::npos ? qualified : qualified.substr(colon + 1);
    tag.selfClosing = close > at && text[close - 1] == '/';
    tags.push_back(tag);
    at = close + 1;
  }
  return tags;
}

// The activeCodePage element: its opening tag's index, and the index of its closing tag
// (the same for a self-closing one); nullopt when there is none.
std::optional<std::pair<std::size_t, std::size_t>> findActiveCodePage(const std::vector<Tag>& tags) {
  for (std::size_t i = 0; i < tags.size(); ++i) {
    // Compares the local name, so the element is found under any namespace prefix.
    if (tags[i].local != "activeCodePage" || tags[i].closing) continue;
    if (tags[i].selfClosing) return std::make_pair(i, i);
    for (std::size_t j = i + 1; j < tags.size(); ++j)
      if (tags[j].closing && tags[j].local == "activeCodePage") return std::make_pair(i, j);
    return std::nullopt;
  }
  return std::nullopt;
}

std::string textOf(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }
Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

std::optional<std::string> manifestActiveCodePage(const Bytes& manifest) {
  const std::string text = textOf(manifest);
  const std::vector<Tag> tags = tagsOf(text);
  const auto found = findActiveCodePage(tags);
  if (!found) return std::nullopt;
  // A self-closing element is present but has no text, so the result is an empty string and not
  // nullopt.
  if (found->first == found->second) return std::string();
  const Tag& open = tags[found->first];
  return trimmed(text.substr(open.end, tags[found->second].begin - open.end));
}

Bytes withUtf8ActiveCodePage(const Bytes& manifest) {
  std::string text = textOf(manifest);
  const std::vector<Tag> tags = tagsOf(text);
  if (const auto found = findActiveCodePage(tags)) {
    const Tag& open = tags[found->first];
    if (found->first == found->second) {
      // Searching back from the ">" finds the slash of "/>", even when the namespace address holds
      // slashes too. <activeCodePage/> becomes <activeCodePage>UTF-8</activeCodePage>, with the
      // prefix repeated in the closing tag.
      const std::size_t slash = text.rfind('/', open.end - 1);
      return bytesOf(text.replace(slash, open.end - slash, ">UTF-8</" + open.prefix + "activeCodePage>"));
    }
    return bytesOf(text.replace(open.end, tags[found->second].begin - open.end, "UTF-8"));
  }
  for (const Tag& tag : tags) {
    if (tag.local != "windowsSettings" || tag.closing) continue;
    if (!tag.selfClosing) return bytesOf(text.insert(tag.end, kUtf8Setting));
    const std::size_t slash = text.rfind('/', tag.end - 1);
    return bytesOf(text.replace(slash, tag.end - slash, std::string(">") + kUtf8Setting + "</" + tag.prefix + "windowsSettings>"));
  }
  // Searches from the end, so the new element goes right before the last closing assembly tag, as
  // its child.
  for (auto tag = tags.rbegin(); tag != tags.rend(); ++tag) {
    if (tag->local != "assembly" || !tag->closing) continue;
    return bytesOf(text.insert(tag->begin, std::string("<application xmlns=\"urn:schemas-microsoft-com:asm.v3\"><windowsSettings>") +
                                               kUtf8Setting + "</windowsSettings></application>\n"));
  }
  throw FormatError("the manifest has no end of its <assembly> element");
}

Bytes withoutActiveCodePage(const Bytes& manifest) {
  std::string text = textOf(manifest);
  const std::vector<Tag> tags = tagsOf(text);
  const auto found = findActiveCodePage(tags);
  if (!found) return manifest;
  const std::size_t begin = tags[found->first].begin;
  // Erases from the "<" of the opening tag to behind the closing one; the white space around the
  // element stays.
  return bytesOf(text.erase(begin, tags[found->second].end - begin));
}

}  // namespace pravonix

namespace pravonix {

Bytes manifestAsUtf8(const Bytes& file, const std::string& label) {
  const bool little = file.size() >= 2 && file[0] == 0xFF && file[1] == 0xFE;
  const bool big = file.size() >= 2 && file[0] == 0xFE && file[1] == 0xFF;
  // Without a UTF-16 mark the bytes pass through untouched, a UTF-8 mark included.
  if (!little && !big) return file;
  const char* encoding = little ? "UTF-16LE" : "UTF-16BE";
  if (file.size() % 2 != 0) throw FormatError(label + ": a " + std::string(encoding) + " text of an odd number of bytes");
  std::u16string units;
  // Starts behind the mark, so the result has none. The bytes 3C 00 in little-endian order and 00
  // 3C in big-endian order both give 0x003C, "<".
  for (std::size_t i = 2; i < file.size(); i += 2)
    units += static_cast<char16_t>(little ? file[i] | file[i + 1] << 8 : file[i] << 8 | file[i + 1]);
  std::string text = utf16ToUtf8(units);
  // A replacement character in the result that the input did not hold shows that the conversion
  // met an unpaired surrogate. One that the input itself contains is ordinary text.
  if (text.find("\xEF\xBF\xBD") != std::string::npos && units.find(u'\uFFFD') == std::u16string::npos)
    throw FormatError(label + ": not a valid " + std::string(encoding) + " text (an unpaired surrogate)");
  // The declaration must name the encoding the bytes now have.
  if (text.compare(0, 5, "<?xml") == 0) {
    const std::size_t end = text.find("?>");
    const std::size_t at = text.find("encoding", 0);
    // The name has to lie inside the declaration, or the word "encoding" further down in the
    // manifest would be edited. A declaration without it is left alone, as XML then defaults to
    // UTF-8.
    if (end != std::string::npos && at != std::string::npos && at < end) {
      const std::size_t open = text.find_first_of("\"'", at);
      // Looks for the same kind of quote that opened the value, so both encoding="UTF-16" and
      // encoding='UTF-16' keep their quotes and get UTF-8 between them.
      const std::size_t close = open == std::string::npos ? open : text.find(text[open], open + 1);
      if (close != std::string::npos && close < end) text.replace(open + 1, close - open - 1, "UTF-8");
    }
  }
  return Bytes(text.begin(), text.end());
}

}  // namespace pravonix
