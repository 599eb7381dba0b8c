// Parsing and building the resource directory: tables of entries, data entries, name
// strings and the data itself, laid out in that order.
#include "resource_tree.h"

#include <set>
#include <vector>

#include "codepage.h"

namespace pravonix {
namespace {

// Turns the resource directory of a PE image into a three-level map and lays such a map out again
// as the bytes of a section. Reading goes through one DirectoryReader, whose offset sets and byte
// totals span the whole directory, so a table met twice or overlapping parts end in a FormatError
// instead of endless or repeated work. Building walks the same map twice in the same order: the
// first walk only adds up offsets, the second writes tables and appends data at them, so the two
// must stay in step. The lookups and edits at the end use numeric keys and hand out pointers into
// the map, which last only while the entry does.
constexpr std::uint32_t kSubdirectory = 0x80000000u;
// The same bit as kSubdirectory, but in an entry's first field: there it says that the low 31 bits
// are the offset of a name string and not a number.
constexpr std::uint32_t kNamedEntry = 0x80000000u;
constexpr std::size_t kTableHeader = 16;
constexpr std::size_t kEntrySize = 8;
constexpr std::size_t kDataEntrySize = 16;

// One 8-byte entry with its flag bits already stripped. A target may lead to a table or to a data
// entry, so subdirectory must be checked before it is followed.
struct RawEntry {
  ResourceKey key;
  bool subdirectory;
  std::uint32_t target;  // offset from the start of the resource directory
};

// Reads the parts of one directory on demand. Offsets count from base, while the data itself is
// addressed by RVA and so fetched through the image. One reader must serve the whole directory, or
// the totals and the repeat check would start afresh.
class DirectoryReader {
 public:
  DirectoryReader(const PeImage& image, ByteView base) : image_(image), base_(base) {}

  std::vector<RawEntry> table(std::uint32_t offset) {
    // Refusing a second visit also stops a table that leads back to itself or to a table above it.
    if (!visited_.insert(offset).second)
      throw FormatError(base_.label() + ": the resource directory refers to one table twice");
    const std::uint32_t named = base_.u16(std::uint64_t{offset} + 12);
    const std::uint32_t numbered = base_.u16(std::uint64_t{offset} + 14);
    // Charged before the loop, so that large counts fail before any entry is read: one named and
    // two numbered entries cost 16 + 8 * 3 = 40 bytes.
    spend(kTableHeader + kEntrySize * (named + numbered));
    std::vector<RawEntry> entries;
    for (std::uint32_t i = 0; i < named + numbered; ++i) {
      const std::uint64_t at = std::uint64_t{offset} + kTableHeader + kEntrySize * i;
      const std::uint32_t name = base_.u32(at);
      const std::uint32_t target = base_.u32(at + 4);
      // A target of 0x80000030 gives a subdirectory at offset 0x30; 0x00000048 gives a data entry
      // at offset 0x48.
      RawEntry entry{{}, (target & kSubdirectory) != 0, target & ~kSubdirectory};
      if (name & kNamedEntry) {
        entry.key.named = true;
        entry.key.name = string(name & ~kNamedEntry);
      } else {
        if (name > 0xFFFF) throw FormatError(base_.label() + ": resource id " + hex(name) + " is out of range");
        entry.key.id = static_cast<std::uint16_t>(name);
      }
      entries.push_back(std::move(entry));
    }
    return entries;
  }

  ResourceData data(std::uint32_t offset) {
    const std::uint32_t rva = base_.u32(offset);
    const std::uint32_t size = base_.u32(std::uint64_t{offset} + 4);
    // Entries may share a data entry, so its 16 bytes count once per offset. The resource bytes
    // behind it count on every use, because each use makes its own copy.
    if (dataEntries_.insert(offset).second) spend(kDataEntrySize);
    // Checked before the assignment below, so an excessive total fails before the bytes are
    // copied.
    copy(size);
    ResourceData result;
    ByteView bytes = image_.atRva(rva, size);
    result.bytes.assign(bytes.data(), bytes.data() + bytes.size());
    result.codePage = base_.u32(std::uint64_t{offset} + 8);
    return result;
  }

 private:
  // Tables, entries, data entries and names of a sound directory are disjoint parts of its
  // section; more than the section holds means they overlap, which could make reading them
  // quadratic in the section's size.
  void spend(std::uint64_t bytes) {
    structure_ += bytes;
    if (structure_ > base_.size())
      throw FormatError(base_.label() + ": the resource directory's tables, entries and names add up to more than "
                                        "its section holds (" + std::to_string(base_.size()) + " bytes): they overlap");
  }

  // Resources and names that do not share bytes fit the file; shared ones would be copied
  // again for each entry that names them.
  void copy(std::uint64_t bytes) {
    // In a file of 1000 bytes, two entries that share one resource of 600 bytes reach 1200 and
    // fail at the second.
    copied_ += bytes;
    if (copied_ > image_.file().size())
      throw FormatError(base_.label() + ": the resources and their names add up to more bytes than the file holds "
                                        "(entries share them)");
  }

  // The length counts UTF-16 units, not bytes, and no terminator follows: 4 units take 2 + 8 = 10
  // bytes. A name used by several entries is charged once as structure but each time as a copy.
  std::u16string string(std::uint32_t offset) {
    const std::uint16_t length = base_.u16(offset);
    if (strings_.insert(offset).second) spend(2 + 2ull * length);
    copy(2ull * length);
    std::u16string text;
    for (std::uint16_t i = 0; i < length; ++i) text.push_back(static_cast<char16_t>(base_.u16(std::uint64_t{offset} + 2 + 2 * i)));
    return text;
  }

  // Held by reference, so the image must outlive the reader.
  const PeImage& image_;
  ByteView base_;
  std::set<std::uint32_t> visited_;
  // Unlike a table, a data entry or name string may be met again; these two sets only keep it from
  // being charged to structure_ twice.
  std::set<std::uint32_t> dataEntries_;
  std::set<std::uint32_t> strings_;
  std::uint64_t structure_ = 0;  // bytes of tables, entries and names read so far
  std::uint64_t copied_ = 0;
};

// Fixes the depth at three levels: types and names must lead to tables, languages to data.
void expectSubdirectory(const RawEntry& entry, bool wanted, const std::string& label) {
  if (entry.subdirectory != wanted)
    throw FormatError(label + ": malformed resource directory (entry " + entry.key.describe() +
                      (wanted ? " should be a table)" : " should be data)"));
}

}  // namespace

std::string ResourceKey::describe() const {
  return named ? "\"" + utf16ToUtf8(name) + "\"" : std::to_string(id);
}

// The maps sort by this, so the builder can write entries in iteration order. Names compare by
// UTF-16 unit, hence case-sensitively, and the field a key does not use is ignored: "ZED" comes
// before 3, and 3 before 14.
bool operator<(const ResourceKey& a, const ResourceKey& b) {
  if (a.named != b.named) return a.named;
  return a.named ? a.name < b.name : a.id < b.id;
}

bool operator==(const ResourceKey& a, const ResourceKey& b) {
  return a.named == b.named && (a.named ? a.name == b.name : a.id == b.id);
}

ResourceTree readResources(const PeImage& image) {
  const DataDirectory directory = image.directory(kResourceDirectory);
  ResourceTree tree;
  // The size serves only as a sign of absence; later reads go by the view taken from the RVA.
  if (directory.rva == 0 || directory.size == 0) return tree;
  DirectoryReader reader(image, image.fromRva(directory.rva));
  for (const RawEntry& type : reader.table(0)) {
    expectSubdirectory(type, true, image.label());
    NameMap& names = tree[type.key];
    for (const RawEntry& name : reader.table(type.target)) {
      expectSubdirectory(name, true, image.label());
      LanguageMap& languages = names[name.key];
      for (const RawEntry& language : reader.table(name.target)) {
        expectSubdirectory(language, false, image.label());
        if (language.key.named) throw FormatError(image.label() + ": a resource language is a name, not a number");
        // If a table lists one language twice, emplace keeps the first. Repeated types or names
        // are merged instead, since operator[] finds the existing map.
        languages.emplace(language.key.id, reader.data(language.target));
      }
    }
  }
  return tree;
}

// For one type, one name and one language, all numeric, the tables lie at 0, 24 and 48, the data
// entry at 72 and the data at 88, so the entry's address is sectionRva + 88.
Bytes buildResourceSection(const ResourceTree& tree, std::uint32_t sectionRva) {
  const auto tableSize = [](std::size_t entries) { return kTableHeader + kEntrySize * entries; };
  // First pass: where every table, data entry, name string and data block goes.
  std::size_t position = tableSize(tree.size());
  std::vector<std::size_t> typeTables, nameTables;
  std::size_t leaves = 0;
  for (const auto& [type, names] : tree) {
    typeTables.push_back(position);
    position += tableSize(names.size());
  }
  for (const auto& [type, names] : tree) {
    for (const auto& [name, languages] : names) {
      nameTables.push_back(position);
      position += tableSize(languages.size());
      leaves += languages.size();
    }
  }
  const std::size_t dataEntries = position;
  position += kDataEntrySize * leaves;
  std::map<std::u16string, std::size_t> strings;
  const auto placeString = [&](const ResourceKey& key) {
    // A text used by several keys gets one string. emplace records the position before it grows,
    // and only a new text takes space.
    if (key.named && strings.emplace(key.name, position).second) position += 2 + 2 * key.name.size();
  };
  for (const auto& [type, names] : tree) {
    placeString(type);
    for (const auto& entry : names) placeString(entry.first);
  }

  // Zero-filled, so the table header fields and the last four bytes of each data entry that are
  // not written below stay 0.
  Bytes out(position, 0);
  const auto writeTable = [&](std::size_t at, std::size_t named, std::size_t numbered) {
    put16(out, at + 12, static_cast<std::uint16_t>(named));
    put16(out, at + 14, static_cast<std::uint16_t>(numbered));
  };
  // The inverse of what the reader decodes: a name whose string lies at 0x58 becomes 0x80000058,
  // the number 10 stays 10.
  const auto keyField = [&](const ResourceKey& key) -> std::uint32_t {
    return key.named ? kNamedEntry | static_cast<std::uint32_t>(strings.at(key.name)) : key.id;
  };
  const auto countNamed = [](const auto& map) {
    std::size_t named = 0;
    for (const auto& entry : map) named += entry.first.named ? 1 : 0;
    return named;
  };
  for (const auto& [text, at] : strings) {
    put16(out, at, static_cast<std::uint16_t>(text.size()));
    for (std::size_t i = 0; i < text.size(); ++i) put16(out, at + 2 + 2 * i, text[i]);
  }
  writeTable(0, countNamed(tree), tree.size() - countNamed(tree));
  // nameIndex and leafIndex run on across the whole tree, as the first pass numbered its tables
  // and leaves; the slot counters below restart with each table.
  std::size_t typeIndex = 0, nameIndex = 0, leafIndex = 0;
  for (const auto& [type, names] : tree) {
    const std::size_t typeTable = typeTables[typeIndex];
    put32(out, kTableHeader + kEntrySize * typeIndex, keyField(type));
    put32(out, kTableHeader + kEntrySize * typeIndex + 4, kSubdirectory | static_cast<std::uint32_t>(typeTable));
    writeTable(typeTable, countNamed(names), names.size() - countNamed(names));
    std::size_t nameSlot = 0;
    for (const auto& [name, languages] : names) {
      const std::size_t nameTable = nameTables[nameIndex++];
      put32(out, typeTable + kTableHeader + kEntrySize * nameSlot, keyField(name));
      put32(out, typeTable + kTableHeader + kEntrySize * nameSlot + 4, kSubdirectory | static_cast<std::uint32_t>(nameTable));
      writeTable(nameTable, 0, languages.size());
      std::size_t languageSlot = 0;
      for (const auto& [language, data] : languages) {
        const std::size_t entry = dataEntries + kDataEntrySize * leafIndex++;
        put32(out, nameTable + kTableHeader + kEntrySize * languageSlot, language);
        // Without the kSubdirectory bit, which marks the target as a data entry.
        put32(out, nameTable + kTableHeader + kEntrySize * languageSlot + 4, static_cast<std::uint32_t>(entry));
        ++languageSlot;
        // Padding must come before out.size() is taken as the block's address. A block of 5 bytes
        // at 88 ends at 93, so the next starts at 96.
        padTo(out, 8);
        put32(out, entry, sectionRva + static_cast<std::uint32_t>(out.size()));
        put32(out, entry + 4, static_cast<std::uint32_t>(data.bytes.size()));
        put32(out, entry + 8, data.codePage);
        appendBytes(out, data.bytes);
      }
      ++nameSlot;
    }
    ++typeIndex;
  }
  padTo(out, 8);
  return out;
}

const NameMap* findType(const ResourceTree& tree, std::uint16_t type) {
  auto typeEntry = tree.find(ResourceKey::number(type));
  return typeEntry == tree.end() ? nullptr : &typeEntry->second;
}

const LanguageMap* findLanguages(const ResourceTree& tree, std::uint16_t type, std::uint16_t name) {
  const NameMap* names = findType(tree, type);
  if (!names) return nullptr;
  auto nameEntry = names->find(ResourceKey::number(name));
  return nameEntry == names->end() ? nullptr : &nameEntry->second;
}

const ResourceData* firstLanguage(const ResourceTree& tree, std::uint16_t type, std::uint16_t name) {
  const LanguageMap* languages = findLanguages(tree, type, name);
  return !languages || languages->empty() ? nullptr : &languages->begin()->second;
}

// Matches the exact language, with no fallback to another.
const ResourceData* findResource(const ResourceTree& tree, std::uint16_t type, std::uint16_t name,
                                 std::uint16_t language) {
  const LanguageMap* languages = findLanguages(tree, type, name);
  if (!languages) return nullptr;
  auto languageEntry = languages->find(language);
  return languageEntry == languages->end() ? nullptr : &languageEntry->second;
}

void removeType(ResourceTree& tree, std::uint16_t type) { tree.erase(ResourceKey::number(type)); }

void removeName(ResourceTree& tree, std::uint16_t type, std::uint16_t name) {
  auto typeEntry = tree.find(ResourceKey::number(type));
  if (typeEntry == tree.end()) return;
  typeEntry->second.erase(ResourceKey::number(name));
  // A type left without names goes too, so the builder writes no empty table for it.
  if (typeEntry->second.empty()) tree.erase(typeEntry);
}

// Creates the missing levels and replaces a resource already stored under the same three keys.
void putResource(ResourceTree& tree, std::uint16_t type, std::uint16_t name, std::uint16_t language,
                 ResourceData data) {
  tree[ResourceKey::number(type)][ResourceKey::number(name)][language] = std::move(data);
}

}  // namespace pravonix
