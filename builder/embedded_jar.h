// A jar carried at the end of the executable: reading a zip archive (a jar file, or the
// one appended to a wrapped executable), its manifest, and laying it out for a place in a file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "byte_io.h"
#include "pe_image.h"

namespace pravonix {

// One central directory record. Offsets count from the archive's first byte.
struct ZipEntry {
  Bytes header;  // the fixed 46 bytes of the central record, as the archive has them
  std::string name;
  Bytes extra;    // without this tool's own block (see placeJar)
  Bytes comment;
  std::uint32_t localOffset = 0;
  std::uint16_t method = 0;
  std::uint32_t crc = 0;
  std::uint32_t compressedSize = 0;
  std::uint32_t size = 0;
};

// A zip archive reduced to what its place in a file does not change: the bytes from its
// first local header to its central directory, the directory's records, and its comment.
struct JarArchive {
  Bytes body;
  std::vector<ZipEntry> entries;
  Bytes comment;
  std::string label;             // names the archive in messages
  std::uint64_t skippedStart = 0;  // bytes in front of the first local header, not kept
};

// Reads a whole jar file. Throws FormatError for what is not a zip archive this tool can
// place: zip64, split archives, an archive without entries, records that do not agree.
JarArchive readJarFile(const Bytes& file, const std::string& label);

// The archive that a wrapped executable carries after its last section (before a code
// signature), or none when the data there does not end with a zip archive.
struct EmbeddedJar {
  JarArchive archive;
  std::uint64_t start = 0;  // file offset of its first local header
  std::uint64_t size = 0;   // bytes from there to the end of its end record and comment
};
std::optional<EmbeddedJar> findEmbeddedJar(const PeImage& image);
// Where the jar that the executable says it carries begins (the end of its last section),
// found without reading the jar, so that a damaged one can be replaced; none when the
// executable carries none.
std::optional<std::uint64_t> carriedJarPlace(const PeImage& image);

// The end record that Java's zip reader takes in the file's first `fileEnd` bytes. It
// searches back from the end through the last 65557 bytes (and up to 106 more, its reading
// blocks overlap), and takes the first end signature whose comment reaches the end, or whose
// directory and first local header lie where the record says (a stub in front is allowed).
// With `dataFollows` the bytes are read as the start of a longer file, as once a code
// signature is appended: no comment reaches the end, and the search reaches as far back as
// the shortest tail would let it. None: Java finds no archive.
std::optional<std::uint64_t> javaEndRecord(const ByteView& file, std::uint64_t fileEnd, bool dataFollows);

// Warnings for each way Java's reader, reading the executable as it is or once a signature
// follows, takes a directory other than that of the carried jar `jar` (none: the executable
// carries none): a directory hidden in a comment, or an archive appended after the code
// signature. Empty when Java reads what this tool reads.
std::vector<std::string> javaReadingConflicts(const PeImage& image, const std::optional<EmbeddedJar>& jar);

// The manifest META-INF/MANIFEST.MF (name compared ignoring case), uncompressed; none when
// the archive has none. Stored and deflated manifests are read; other methods throw.
std::optional<std::string> readManifest(const JarArchive& archive);
// An attribute of the manifest's main section ("Main-Class"; names compared ignoring case),
// with continuation lines joined and surrounding blanks removed; none when absent. Of two
// lines with the same name the last counts, as in Java's reader.
std::optional<std::string> manifestAttribute(const std::string& manifest, const std::string& name);

// `text` with each byte that is not part of a well-formed UTF-8 sequence replaced by U+FFFD:
// names and manifest values are meant to be UTF-8 but may hold any bytes.
std::string wellFormedUtf8(const std::string& text);

// Whether `text` holds the signature of a local header, a central record, an end record, a
// zip64 end record or locator, or a data descriptor.
bool holdsRecordSignature(const Bytes& text);

// The archive's bytes for file offset `at`: every offset rewritten to count from the start
// of the file. A comment (of a record or of the archive) that holds a zip record signature
// is left out with a warning in `notes`: a directory hidden in it would be the one Java
// reads once the executable is signed. Its central records also carry, in extra-field
// blocks of their own, a second directory and end record whose offsets count from the
// archive's start: Java's zip reader falls back on them when data follows the archive (a
// code signature). `notes` receives a warning when the records cannot carry it. Throws
// FormatError beyond 4 GiB.
Bytes placeJar(const JarArchive& archive, std::uint64_t at, std::vector<std::string>& notes);

// The extra-field tag of the blocks that hold the second directory, and the tag of the
// block inside each copied record that spans the bytes up to the next copy.
constexpr std::uint16_t kJavaDirectoryTag = 0x5850;  // "PX"
constexpr std::uint16_t kJavaGapTag = 0x5851;

}  // namespace pravonix
