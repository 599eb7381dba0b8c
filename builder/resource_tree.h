// The resources of an executable as a three-level tree (type, name, language), read from a
// PE image and serialized into a new resource section.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "byte_io.h"
#include "pe_image.h"

namespace pravonix {

constexpr std::uint16_t kRtIcon = 3;
constexpr std::uint16_t kRtBitmap = 2;
constexpr std::uint16_t kRtRcData = 10;
constexpr std::uint16_t kRtGroupIcon = 14;
constexpr std::uint16_t kRtVersion = 16;
constexpr std::uint16_t kRtManifest = 24;
constexpr std::uint16_t kConfigLanguage = 0x0400;  // the language the launcher asks for
constexpr std::uint16_t kDefaultLanguage = 0x0409;  // icons, bitmap, version, manifest

// A resource type or name: a number, or a UTF-16 text.
struct ResourceKey {
  bool named = false;
  std::uint16_t id = 0;
  std::u16string name;

  static ResourceKey number(std::uint16_t id) { return {false, id, {}}; }
  std::string describe() const;  // "10" or "\"NAME\""
};

// The order resource directories are kept in: named entries first, then numbers ascending.
bool operator<(const ResourceKey& a, const ResourceKey& b);
bool operator==(const ResourceKey& a, const ResourceKey& b);

struct ResourceData {
  Bytes bytes;
  std::uint32_t codePage = 0;  // the data entry's code page field
};

using LanguageMap = std::map<std::uint16_t, ResourceData>;
using NameMap = std::map<ResourceKey, LanguageMap>;
using ResourceTree = std::map<ResourceKey, NameMap>;

// The image's resources; an empty tree when it has no resource directory.
ResourceTree readResources(const PeImage& image);

// The bytes of a resource section that holds `tree` at address `sectionRva`.
Bytes buildResourceSection(const ResourceTree& tree, std::uint32_t sectionRva);

// Convenience lookups and edits. A lookup gives null where the tree has no such entry.
const NameMap* findType(const ResourceTree& tree, std::uint16_t type);
const LanguageMap* findLanguages(const ResourceTree& tree, std::uint16_t type, std::uint16_t name);
// The resource in the first language stored (the lowest number), or null.
const ResourceData* firstLanguage(const ResourceTree& tree, std::uint16_t type, std::uint16_t name);
const ResourceData* findResource(const ResourceTree& tree, std::uint16_t type, std::uint16_t name,
                                 std::uint16_t language);
void removeType(ResourceTree& tree, std::uint16_t type);
void removeName(ResourceTree& tree, std::uint16_t type, std::uint16_t name);
void putResource(ResourceTree& tree, std::uint16_t type, std::uint16_t name, std::uint16_t language,
                 ResourceData data);

}  // namespace pravonix
