// The zip handling behind application.embed_jar. Readers find an archive's end record by
// searching back from the end of the file, and its other records by the offsets it states,
// so a jar placed inside a larger file has those offsets rewritten to count from the file's
// start. A code signature appended later is data after the archive, which Java's zip reader
// accepts only when the offsets count from the archive's start; a second directory in that
// form, woven into the central records' extra fields, serves it then.
#include "embedded_jar.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <tuple>

#include <zlib.h>

#include "resource_tree.h"

namespace pravonix {
namespace {

constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kLocalHeaderSize = 30;
constexpr std::uint32_t kCentralHeaderSize = 46;
constexpr std::uint32_t kEndSize = 22;
constexpr std::uint32_t kZip64LocatorSize = 20;
constexpr std::uint32_t kMaxComment = 0xFFFF;
constexpr std::uint32_t kMaxManifest = 16u << 20;
constexpr std::uint16_t kJarIsExecutableId = 17;
// osslsigncode pads the file to a multiple of 8 bytes before it appends the signature.
constexpr std::uint32_t kSignaturePadding = 7;

// Offsets inside a central record.
constexpr std::uint32_t kCenFlags = 8, kCenMethod = 10, kCenCrc = 16, kCenCompressed = 20, kCenSize = 24,
                        kCenNameLength = 28, kCenExtraLength = 30, kCenCommentLength = 32, kCenDisk = 34,
                        kCenLocalOffset = 42;

// The end record of the archive that ends at `regionEnd`, allowing up to `padding` zero bytes
// behind it; the one nearest the end wins, as with every reader that searches back.
std::optional<std::uint64_t> findEndRecord(const ByteView& file, std::uint64_t minStart, std::uint64_t regionEnd,
                                           std::uint32_t padding) {
  if (regionEnd < minStart + kEndSize) return std::nullopt;
  const std::uint64_t lowest = regionEnd - minStart > kEndSize + kMaxComment + padding
                                   ? regionEnd - (kEndSize + kMaxComment + padding)
                                   : minStart;
  for (std::uint64_t pos = regionEnd - kEndSize + 1; pos-- > lowest;) {
    if (file.u32(pos) != kEndSignature) continue;
    const std::uint64_t end = pos + kEndSize + file.u16(pos + 20);
    if (end > regionEnd || regionEnd - end > padding) continue;
    bool zeros = true;
    for (std::uint64_t at = end; at < regionEnd; ++at) zeros = zeros && file.u8(at) == 0;
    if (zeros) return pos;
  }
  return std::nullopt;
}

std::string zip64Refusal(const std::string& label) {
  return label + ": a zip64 archive (more than 65535 entries, or sizes or offsets beyond 4 GiB); the "
                 "embedded jar must be a plain zip archive";
}

// Whether an extra field is a sequence of blocks (tag, length, data), as it should be.
bool isBlocks(const Bytes& extra) {
  std::size_t at = 0;
  while (at + 4 <= extra.size()) at += 4 + (extra[at + 2] | extra[at + 3] << 8);
  return at == extra.size();
}

// Removes this tool's block from an extra field made of well-formed blocks.
Bytes withoutOwnBlock(const Bytes& extra) {
  Bytes kept;
  std::size_t at = 0;
  while (at + 4 <= extra.size()) {
    const std::uint16_t tag = static_cast<std::uint16_t>(extra[at] | extra[at + 1] << 8);
    const std::size_t length = extra[at + 2] | extra[at + 3] << 8;
    if (at + 4 + length > extra.size()) return extra;  // not blocks: left as it is
    if (tag != kJavaDirectoryTag) kept.insert(kept.end(), extra.begin() + at, extra.begin() + at + 4 + length);
    at += 4 + length;
  }
  return at == extra.size() ? kept : extra;
}

// The archive whose end record is at `end`; `start` receives the file offset of its first
// local header, which must not lie before `minStart`.
JarArchive readArchive(const ByteView& file, std::uint64_t minStart, std::uint64_t end, const std::string& label,
                       std::uint64_t& start) {
  if (file.u16(end + 4) != 0 || file.u16(end + 6) != 0 || file.u16(end + 8) != file.u16(end + 10))
    throw FormatError(label + ": a split (multi-part) zip archive; the embedded jar must be one file");
  const std::uint16_t count = file.u16(end + 10);
  const std::uint32_t directorySize = file.u32(end + 12);
  const std::uint32_t directoryOffset = file.u32(end + 16);
  if (count == 0xFFFF || directorySize == 0xFFFFFFFF || directoryOffset == 0xFFFFFFFF ||
      (end >= minStart + kZip64LocatorSize && file.u32(end - kZip64LocatorSize) == kZip64LocatorSignature))
    throw FormatError(zip64Refusal(label));
  if (count == 0) throw FormatError(label + ": the zip archive has no entries");
  if (directorySize > end - minStart) throw FormatError(label + ": the central directory size exceeds the archive");
  const std::uint64_t directoryStart = end - directorySize;
  // Readers take the distance between where the directory is and where the end record says
  // it is as the length of data in front of the archive; offsets count from there.
  if (directoryOffset > directoryStart)
    throw FormatError(label + ": the central directory offset points beyond the directory");
  const std::uint64_t base = directoryStart - directoryOffset;

  JarArchive archive;
  archive.label = label;
  std::uint64_t at = directoryStart;
  start = directoryStart;
  std::vector<std::uint64_t> positions;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (at + kCentralHeaderSize > end || file.u32(at) != kCentralSignature)
      throw FormatError(label + ": central directory record " + std::to_string(i + 1) + " of " +
                        std::to_string(count) + " is missing or damaged");
    ZipEntry entry;
    entry.header = file.copy(at, kCentralHeaderSize);
    const std::uint16_t nameLength = file.u16(at + kCenNameLength);
    const std::uint16_t extraLength = file.u16(at + kCenExtraLength);
    const std::uint16_t commentLength = file.u16(at + kCenCommentLength);
    if (at + kCentralHeaderSize + nameLength + extraLength + commentLength > end)
      throw FormatError(label + ": central directory record " + std::to_string(i + 1) + " runs past the directory");
    const Bytes name = file.copy(at + kCentralHeaderSize, nameLength);
    entry.name.assign(name.begin(), name.end());
    entry.extra = withoutOwnBlock(file.copy(at + kCentralHeaderSize + nameLength, extraLength));
    entry.comment = file.copy(at + kCentralHeaderSize + nameLength + extraLength, commentLength);
    entry.method = file.u16(at + kCenMethod);
    entry.crc = file.u32(at + kCenCrc);
    entry.compressedSize = file.u32(at + kCenCompressed);
    entry.size = file.u32(at + kCenSize);
    const std::uint32_t localOffset = file.u32(at + kCenLocalOffset);
    if (entry.compressedSize == 0xFFFFFFFF || entry.size == 0xFFFFFFFF || localOffset == 0xFFFFFFFF ||
        file.u16(at + kCenDisk) == 0xFFFF)
      throw FormatError(zip64Refusal(label));
    const std::uint64_t local = base + localOffset;
    if (local < minStart || local + kLocalHeaderSize > directoryStart || file.u32(local) != kLocalSignature)
      throw FormatError(label + ": the local header of " + entry.name + " is missing");
    const std::uint16_t localName = file.u16(local + 26);
    const std::uint64_t dataEnd = local + kLocalHeaderSize + localName + file.u16(local + 28) + entry.compressedSize;
    if (localName != nameLength || file.copy(local + kLocalHeaderSize, localName) != name || dataEnd > directoryStart)
      throw FormatError(label + ": the local header of " + entry.name + " does not match its central record");
    start = std::min(start, local);
    positions.push_back(local);
    archive.entries.push_back(std::move(entry));
    at += kCentralHeaderSize + nameLength + extraLength + commentLength;
  }
  if (at != end) throw FormatError(label + ": the central directory holds more than its " + std::to_string(count) + " records");
  for (std::size_t i = 0; i < positions.size(); ++i)
    archive.entries[i].localOffset = static_cast<std::uint32_t>(positions[i] - start);
  archive.body = file.copy(start, directoryStart - start);
  archive.comment = file.copy(end + kEndSize, file.u16(end + 20));
  return archive;
}

std::string lowerAscii(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string inflateRaw(const std::uint8_t* data, std::size_t size, std::uint32_t expected, const std::string& what) {
  std::string out(expected, '\0');
  z_stream stream{};
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) throw FormatError(what + ": cannot start the decompression");
  stream.next_in = const_cast<Bytef*>(data);
  stream.avail_in = static_cast<uInt>(size);
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = inflate(&stream, Z_FINISH);
  const std::size_t produced = stream.total_out;
  inflateEnd(&stream);
  if (result != Z_STREAM_END || produced != expected)
    throw FormatError(what + ": the deflated data is damaged or does not have its stated size");
  return out;
}

void putAt16(Bytes& out, std::size_t offset, std::uint64_t value) { put16(out, offset, static_cast<std::uint16_t>(value)); }

}  // namespace

JarArchive readJarFile(const Bytes& file, const std::string& label) {
  const ByteView view(file, label);
  const std::optional<std::uint64_t> end = findEndRecord(view, 0, file.size(), 0);
  if (!end) throw FormatError(label + ": not a jar (no zip end record at its end)");
  std::uint64_t start = 0;
  JarArchive archive = readArchive(view, 0, *end, label, start);
  archive.skippedStart = start;
  return archive;
}

namespace {

std::uint64_t imageEnd(const PeImage& image) {
  std::uint64_t end = 0;
  for (const Section& section : image.sections())
    if (section.rawSize) end = std::max<std::uint64_t>(end, std::uint64_t{section.rawPointer} + section.rawSize);
  return end;
}

// Where the code signature begins, or the file's end when it has none.
std::uint64_t signatureStart(const PeImage& image) {
  const DataDirectory signature = image.directory(kSecurityDirectory);
  if (signature.size != 0 && signature.rva >= imageEnd(image) && signature.rva <= image.file().size()) return signature.rva;
  return image.file().size();
}

bool marksCarriedJar(const PeImage& image) {
  const ResourceTree tree = readResources(image);
  const ResourceData* flag = findResource(tree, kRtRcData, kJarIsExecutableId, kConfigLanguage);
  return flag && std::string(flag->bytes.begin(), flag->bytes.end()) == std::string("true", 5);
}

}  // namespace

std::optional<EmbeddedJar> findEmbeddedJar(const PeImage& image) {
  if (!marksCarriedJar(image)) return std::nullopt;
  const std::uint64_t start = imageEnd(image);
  const ByteView file(image.file(), image.label());
  const std::optional<std::uint64_t> end = findEndRecord(file, start, signatureStart(image), kSignaturePadding);
  if (!end) return std::nullopt;
  EmbeddedJar jar;
  jar.archive = readArchive(file, start, *end, image.label() + ": its embedded jar", jar.start);
  jar.size = *end + kEndSize + jar.archive.comment.size() - jar.start;
  return jar;
}

std::optional<std::uint64_t> carriedJarPlace(const PeImage& image) {
  if (!marksCarriedJar(image)) return std::nullopt;
  return imageEnd(image);
}

namespace {

constexpr std::uint64_t kJavaSearch = kEndSize + kMaxComment;  // how far back Java looks for the end record
constexpr std::uint64_t kJavaBlock = 128;                      // the blocks it reads, overlapping by kEndSize

// The lowest offset Java's backward search reaches in a file of `length` bytes.
std::uint64_t javaSearchFloor(std::uint64_t length) {
  const std::int64_t size = static_cast<std::int64_t>(length);
  const std::int64_t step = kJavaBlock - kEndSize;
  const std::int64_t lowestBlock = std::max<std::int64_t>(0, size - static_cast<std::int64_t>(kJavaSearch)) - step;
  std::int64_t block = size - static_cast<std::int64_t>(kJavaBlock);
  if (block > lowestBlock) block -= (block - lowestBlock) / step * step;
  return static_cast<std::uint64_t>(std::max<std::int64_t>(0, block));
}

// One record of a directory as Java takes it: what names an entry and how its data is read.
struct ReadRecord {
  std::string name;
  Bytes fields;  // flags, method, checksum and sizes, as the central record has them
  std::uint64_t local = 0;  // file offset of the local header
  bool operator<(const ReadRecord& other) const {
    return std::tie(name, local, fields) < std::tie(other.name, other.local, other.fields);
  }
  bool operator==(const ReadRecord& other) const {
    return name == other.name && local == other.local && fields == other.fields;
  }
};

Bytes readFields(const ByteView& header, std::uint64_t at) {
  Bytes fields = header.copy(at + kCenFlags, 4);
  appendBytes(fields, header.copy(at + kCenCrc, 12));
  return fields;
}

// The records of the directory whose end record is at `end`, with offsets counted as Java
// counts them; none when it does not hold the records it states (Java then reads nothing).
std::optional<std::vector<ReadRecord>> javaDirectory(const ByteView& file, std::uint64_t end) {
  try {
    const std::uint64_t directory = end - file.u32(end + 12);
    const std::uint64_t base = directory - file.u32(end + 16);
    std::vector<ReadRecord> records;
    std::uint64_t at = directory;
    for (std::uint32_t i = 0; i < file.u16(end + 10); ++i) {
      if (file.u32(at) != kCentralSignature) return std::nullopt;
      const std::uint16_t nameLength = file.u16(at + kCenNameLength);
      const Bytes name = file.copy(at + kCentralHeaderSize, nameLength);
      records.push_back({std::string(name.begin(), name.end()), readFields(file, at), base + file.u32(at + kCenLocalOffset)});
      at += kCentralHeaderSize + nameLength + file.u16(at + kCenExtraLength) + file.u16(at + kCenCommentLength);
    }
    std::sort(records.begin(), records.end());
    return records;
  } catch (const FormatError&) {
    return std::nullopt;
  }
}

}  // namespace

std::optional<std::uint64_t> javaEndRecord(const ByteView& file, std::uint64_t fileEnd, bool dataFollows) {
  if (fileEnd < kEndSize || fileEnd > file.size()) return std::nullopt;
  const auto signatureAt = [&](std::uint64_t at, std::uint32_t signature) {
    return at + 4 <= fileEnd && file.u32(at) == signature;
  };
  for (std::uint64_t pos = fileEnd - kEndSize + 1; pos-- > javaSearchFloor(fileEnd);) {
    if (file.u32(pos) != kEndSignature) continue;
    if (!dataFollows && pos + kEndSize + file.u16(pos + 20) == fileEnd) return pos;
    // Otherwise the record must point at a central record, and in front of it, as far as
    // its offset says, at a local header: the start of the archive.
    const std::uint32_t directorySize = file.u32(pos + 12), directoryOffset = file.u32(pos + 16);
    if (directorySize > pos || directoryOffset > pos - directorySize) continue;
    const std::uint64_t directory = pos - directorySize;
    if (signatureAt(directory, kCentralSignature) && signatureAt(directory - directoryOffset, kLocalSignature)) return pos;
  }
  return std::nullopt;
}

std::vector<std::string> javaReadingConflicts(const PeImage& image, const std::optional<EmbeddedJar>& jar) {
  std::vector<std::string> notes;
  const ByteView file(image.file(), image.label());
  const std::uint64_t signature = signatureStart(image);
  const std::optional<std::uint64_t> now = javaEndRecord(file, file.size(), false);
  const auto where = [&](std::uint64_t end) {
    const std::optional<std::vector<ReadRecord>> records = javaDirectory(file, end);
    std::string text = "the zip directory " + (records ? "of " + std::to_string(records->size()) + " entries " : std::string()) +
                       "whose end record is at " + hex(end);
    if (end >= signature) return text + ", appended after the code signature";
    if (jar && end < jar->start + jar->size) return text + ", inside the carried jar (in a comment or an extra field)";
    return text;
  };
  if (!jar) {
    if (now && *now >= signature)
      notes.push_back("Java's zip reader reads " + where(*now) + ", while this tool sees no jar there: it lies "
                      "outside the signed file, and wrap does not carry it");
    return notes;
  }
  std::vector<ReadRecord> ours;
  for (const ZipEntry& entry : jar->archive.entries)
    ours.push_back({entry.name, readFields(ByteView(entry.header, image.label()), 0), jar->start + entry.localOffset});
  std::sort(ours.begin(), ours.end());
  const auto differs = [&](std::uint64_t end) {
    const std::optional<std::vector<ReadRecord>> theirs = javaDirectory(file, end);
    return theirs && *theirs != ours;
  };
  const std::string carried = "the carried jar's " + std::to_string(ours.size()) + " entries";
  if (now && differs(*now)) notes.push_back("Java's zip reader reads " + where(*now) + " in place of " + carried);
  const std::optional<std::uint64_t> signed_ = javaEndRecord(file, file.size(), true);
  if (jar->start + jar->size == file.size() && signed_ && differs(*signed_))
    notes.push_back("once the executable is signed, Java's zip reader reads " + where(*signed_) + " in place of " + carried);
  return notes;
}

std::optional<std::string> readManifest(const JarArchive& archive) {
  const ZipEntry* manifest = nullptr;
  for (const ZipEntry& entry : archive.entries)
    if (lowerAscii(entry.name) == "meta-inf/manifest.mf") manifest = &entry;
  if (!manifest) return std::nullopt;
  const std::string what = archive.label + ": META-INF/MANIFEST.MF";
  const ByteView body(archive.body, archive.label);
  const std::uint64_t dataStart =
      std::uint64_t{manifest->localOffset} + kLocalHeaderSize + body.u16(manifest->localOffset + 26) +
      body.u16(manifest->localOffset + 28);
  const ByteView data = body.sub(dataStart, manifest->compressedSize);
  if (ByteView(manifest->header, what).u16(kCenFlags) & 1) throw FormatError(what + " is encrypted");
  if (manifest->size > kMaxManifest)
    throw FormatError(what + " is " + std::to_string(manifest->size) + " bytes long; at most " +
                      std::to_string(kMaxManifest) + " are read");
  std::string text;
  if (manifest->method == 0) {
    if (manifest->compressedSize != manifest->size) throw FormatError(what + ": a stored entry whose sizes differ");
    text.assign(data.data(), data.data() + data.size());
  } else if (manifest->method == 8) {
    text = inflateRaw(data.data(), data.size(), manifest->size, what);
  } else {
    throw FormatError(what + " is compressed with method " + std::to_string(manifest->method) +
                      "; this tool reads stored (0) and deflated (8) manifests");
  }
  const std::uint32_t crc = static_cast<std::uint32_t>(
      crc32(0L, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
  if (crc != manifest->crc) throw FormatError(what + ": the checksum does not match its content");
  return text;
}

std::optional<std::string> manifestAttribute(const std::string& manifest, const std::string& name) {
  // The main section: header lines up to the first empty line; a line that begins with a
  // blank continues the one before it. Lines end with CR LF, LF or CR.
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < manifest.size()) {
    const std::size_t stop = manifest.find_first_of("\r\n", at);
    const std::string line = manifest.substr(at, stop == std::string::npos ? std::string::npos : stop - at);
    if (stop == std::string::npos) at = manifest.size();
    else at = stop + (manifest.compare(stop, 2, "\r\n") == 0 ? 2 : 1);
    if (line.empty()) break;
    if (line[0] == ' ' && !lines.empty()) lines.back() += line.substr(1);
    else lines.push_back(line);
  }
  // Java's manifest reader keeps the last of two lines with the same name.
  const std::string wanted = lowerAscii(name);
  std::optional<std::string> found;
  for (const std::string& line : lines) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos || lowerAscii(line.substr(0, colon)) != wanted) continue;
    const std::size_t first = line.find_first_not_of(" \t", colon + 1);
    found = first == std::string::npos ? std::string() : line.substr(first, line.find_last_not_of(" \t") + 1 - first);
  }
  return found;
}

namespace {

// The bytes from the end of the copy of record i to the copy of record i + 1: the rest of
// record i (its comment) and the start of the next (header, name, extra field, block header).
std::size_t gapAfter(const std::vector<ZipEntry>& entries, std::size_t i) {
  return entries[i].comment.size() + kCentralHeaderSize + entries[i + 1].name.size() + entries[i + 1].extra.size() + 4;
}

// The size of the block record i carries: the copy of the record, then either the header of
// the copy's own extra-field block, which spans the gap to the next copy (Java checks that
// extra fields are blocks, and decodes comments as text), or for the last one the end record.
std::size_t blockSize(const std::vector<ZipEntry>& entries, std::size_t i) {
  return 4 + kCentralHeaderSize + entries[i].name.size() + (i + 1 == entries.size() ? kEndSize : 4);
}

// Why the records cannot carry the second directory, or empty when they can.
std::string whyNoSecondDirectory(const std::vector<ZipEntry>& entries) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!isBlocks(entries[i].extra)) return "the extra field of its record " + entries[i].name + " is damaged";
    if (entries[i].extra.size() + blockSize(entries, i) > 0xFFFF)
      return "the extra field of its record " + entries[i].name + " is too long";
    if (i + 1 < entries.size() && 4 + gapAfter(entries, i) > 0xFFFF)
      return "the comment of its record " + entries[i].name + " is too long";
  }
  return "";
}

}  // namespace

bool holdsRecordSignature(const Bytes& text) {
  for (std::size_t i = 0; i + 4 <= text.size(); ++i) {
    if (text[i] != 'P' || text[i + 1] != 'K') continue;
    const int kind = text[i + 2] << 8 | text[i + 3];
    if (kind == 0x0304 || kind == 0x0102 || kind == 0x0506 || kind == 0x0606 || kind == 0x0607 || kind == 0x0708) return true;
  }
  return false;
}

namespace {

void appendEnd(Bytes& out, std::size_t count, std::uint64_t directorySize, std::uint64_t directoryOffset,
               std::size_t commentSize) {
  append32(out, kEndSignature);
  append32(out, 0);  // this disk, the directory's disk
  append16(out, static_cast<std::uint16_t>(count));
  append16(out, static_cast<std::uint16_t>(count));
  append32(out, static_cast<std::uint32_t>(directorySize));
  append32(out, static_cast<std::uint32_t>(directoryOffset));
  append16(out, static_cast<std::uint16_t>(commentSize));
}

}  // namespace

std::string wellFormedUtf8(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = byte(i);
    std::size_t length = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (length > 1 && i + length <= text.size()) {
      const unsigned char low = c == 0xE0 ? 0xA0 : c == 0xF0 ? 0x90 : 0x80;
      const unsigned char high = c == 0xED ? 0x9F : c == 0xF4 ? 0x8F : 0xBF;
      bool ok = byte(i + 1) >= low && byte(i + 1) <= high;
      for (std::size_t k = 2; k < length; ++k) ok = ok && (byte(i + k) & 0xC0) == 0x80;
      if (!ok) length = 0;
    } else if (length > 1) {
      length = 0;
    }
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(text, i, length);
      i += length;
    }
  }
  return out;
}

Bytes placeJar(const JarArchive& archive, std::uint64_t at, std::vector<std::string>& notes) {
  // Java searches back from the end for an end record that points at a directory and an
  // archive start; a comment behind the second directory could hold one of its own, so no
  // comment that holds a record signature is carried. The jar stays valid without it.
  std::vector<ZipEntry> entries = archive.entries;
  for (ZipEntry& entry : entries)
    if (holdsRecordSignature(entry.comment)) {
      notes.push_back(archive.label + ": the comment of its record " + wellFormedUtf8(entry.name) +
                      " holds a zip record signature (a directory hidden there would be the one Java reads once the "
                      "executable is signed); it is left out");
      entry.comment.clear();
    }
  Bytes comment = archive.comment;
  if (holdsRecordSignature(comment)) {
    notes.push_back(archive.label + ": the archive's comment holds a zip record signature (a directory hidden there "
                    "would be the one Java reads); it is left out");
    comment.clear();
  }
  const std::string why = whyNoSecondDirectory(entries);
  const bool second = why.empty();
  if (!second)
    notes.push_back(archive.label + ": " + why + ", so it cannot carry the second directory that lets Java read the "
                    "executable once it is signed; unsigned it runs, signed the runtime cannot load its classes");
  // Java looks for an end record in the last 65557 bytes of the file; a signature comes on
  // top of what follows the second one, so leave a signature at least 32 KB.
  const std::size_t behind = entries.back().comment.size() + kEndSize + comment.size();
  if (second && behind > 0x8000)
    notes.push_back(archive.label + ": its comments put " + std::to_string(behind) + " bytes behind the second "
                    "directory's end record, which Java finds only within the last 65557 bytes of the file: once "
                    "signed with a signature of more than " + std::to_string(0xFFFF - behind) +
                    " bytes, the runtime cannot load its classes");
  if (at + archive.body.size() > 0xFFFFFFFE) throw FormatError(archive.label + ": the jar would lie beyond 4 GiB in the file");
  const std::uint64_t directoryStart = at + archive.body.size();

  Bytes out(archive.body);
  std::uint64_t copyStart = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const ZipEntry& entry = entries[i];
    const bool last = i + 1 == entries.size();
    const std::size_t block = second ? blockSize(entries, i) : 0;
    Bytes header = entry.header;
    put32(header, kCenLocalOffset, static_cast<std::uint32_t>(at + entry.localOffset));
    putAt16(header, kCenExtraLength, entry.extra.size() + block);
    putAt16(header, kCenCommentLength, entry.comment.size());
    appendBytes(out, header);
    out.insert(out.end(), entry.name.begin(), entry.name.end());
    appendBytes(out, entry.extra);
    if (second) {
      append16(out, kJavaDirectoryTag);
      append16(out, static_cast<std::uint16_t>(block - 4));
      if (i == 0) copyStart = at + out.size();
      // The copy: offsets from the archive's start, no comment, and an extra field that
      // reaches the next copy; the last one is followed by its end record at once.
      Bytes copy = entry.header;
      put32(copy, kCenLocalOffset, entry.localOffset);
      putAt16(copy, kCenExtraLength, last ? 0 : 4 + gapAfter(entries, i));
      put16(copy, kCenCommentLength, 0);
      appendBytes(out, copy);
      out.insert(out.end(), entry.name.begin(), entry.name.end());
      if (last) {
        appendEnd(out, entries.size(), at + out.size() - copyStart, copyStart - at, 0);
      } else {
        append16(out, kJavaGapTag);
        append16(out, static_cast<std::uint16_t>(gapAfter(entries, i)));
      }
    }
    appendBytes(out, entry.comment);
  }
  const std::uint64_t directorySize = at + out.size() - directoryStart;
  if (at + out.size() + kEndSize + comment.size() > 0xFFFFFFFF)
    throw FormatError(archive.label + ": the jar would lie beyond 4 GiB in the file");
  appendEnd(out, entries.size(), directorySize, directoryStart, comment.size());
  appendBytes(out, comment);
  return out;
}

}  // namespace pravonix
