// The fake platform's registry: two trees (the 32-bit process's default view and the
// 64-bit view) of keys with ordered subkeys and byte values, read through key handles.
#include <algorithm>
#include <cstring>

#include "simulator/fake_world.h"

namespace fake {

using namespace world;

// Each tree keeps this many root nodes at the front of the node list, so resetRegistry and
// rootNode must work with the same count.
static const int RootCount = 5;

namespace world {

void resetRegistry() {
    // Ten nodes result: indexes 0 to 4 are the roots of tree 0, 5 to 9 those of tree 1. Created
    // keys are appended behind them, so a node's index stays valid until the next reset.
    w().nodes.assign(2 * RootCount, RegNode());
}

}  // namespace world

// Tree 1 with root value 2 gives 1 * 5 + 2 = 7. A root value outside 0 to 4 gives -1, which
// callers must test before they index the node list.
static int rootNode(int tree, RegistryRoot root) {
    int index = static_cast<int>(root);
    if (index < 0 || index >= RootCount) return -1;
    return tree * RootCount + index;
}

// Matches direct children without regard to case and gives -1 if there is none. The node index is
// not checked here, so it must be valid already.
static int childNamed(int node, const std::string& name) {
    for (int child : w().nodes[static_cast<size_t>(node)].children)
        if (equalNoCase(w().nodes[static_cast<size_t>(child)].name, name)) return child;
    return -1;
}

static std::vector<std::string> splitKeyPath(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    // The <= allows a last round with start equal to the size: "a\b\" splits into "a", "b" and an
    // empty part, and an empty path into one empty part. createKey skips such parts, findKey
    // refuses them.
    while (start <= path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string::npos) end = path.size();
        parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Scripting accepts sloppy paths: empty components are skipped.
static int createKey(int tree, RegistryRoot root, const std::string& path) {
    int node = rootNode(tree, root);
    if (node < 0) return -1;
    for (const std::string& part : splitKeyPath(path)) {
        if (part.empty()) continue;
        int child = childNamed(node, part);
        if (child < 0) {
            RegNode created;
            created.name = part;
            // Growing the list may move the nodes, so the parent is indexed afresh below instead
            // of being held by reference.
            w().nodes.push_back(created);
            child = static_cast<int>(w().nodes.size()) - 1;
            w().nodes[static_cast<size_t>(node)].children.push_back(child);
        }
        node = child;
    }
    return node;
}

// The view is a bit set: with both bits set, a scripted key or value goes into both trees.
static std::vector<int> treesOf(View view) {
    std::vector<int> trees;
    if (view & View32) trees.push_back(0);
    if (view & View64) trees.push_back(1);
    return trees;
}

void addRegistryKey(RegistryRoot root, const std::string& path, View view) {
    for (int tree : treesOf(view)) createKey(tree, root, path);
}

void setRegistryValue(RegistryRoot root, const std::string& path, const std::string& name,
                      const std::string& bytes, View view) {
    for (int tree : treesOf(view)) {
        int node = createKey(tree, root, path);
        if (node < 0) continue;
        // The reference is taken after createKey, which may grow the node list and would leave an
        // earlier one dangling.
        auto& values = w().nodes[static_cast<size_t>(node)].values;
        auto found = std::find_if(values.begin(), values.end(),
                                  [&](const std::pair<std::string, std::string>& item) {
                                      return equalNoCase(item.first, name);
                                  });
        // An existing value keeps its place and the spelling of its name; a new one goes to the
        // end.
        if (found != values.end())
            found->second = bytes;
        else
            values.emplace_back(name, bytes);
    }
}

void setRegistryString(RegistryRoot root, const std::string& path, const std::string& name,
                       const std::string& text, View view, bool terminated) {
    // With terminated set, "ab" is stored as three bytes, and queryRegistryValue then reports a
    // size of 3.
    setRegistryValue(root, path, name, terminated ? text + std::string(1, '\0') : text, view);
}

std::vector<RegistryOpen> registryOpens() {
    std::vector<RegistryOpen> opens;
    for (const Happening& happening : w().happenings)
        if (happening.what == What::RegistryOpen) opens.push_back(happening.registry);
    return opens;
}

int registryKeysOpen() {
    int count = 0;
    for (const auto& item : w().handles)
        if (item.second.kind == Kind::RegKey && item.second.open) count++;
    return count;
}

}  // namespace fake

using namespace fake;
using namespace fake::world;

// The system is strict where scripting is not: an empty component (a leading, doubled or
// inner backslash) names no key; one trailing backslash is accepted.
static int findKey(int node, const char* path) {
    std::string text = path ? path : "";
    // "a\b\" is looked up as "a\b". With two backslashes at the end, one remains and its empty
    // part makes the lookup fail. A lone backslash becomes empty and names the start node itself.
    if (!text.empty() && text.back() == '\\') text.pop_back();
    if (text.empty()) return node;
    for (const std::string& part : splitKeyPath(text)) {
        if (part.empty()) return -1;
        node = childNamed(node, part);
        if (node < 0) return -1;
    }
    return node;
}

long openRegistryKey(RegistryRoot root, const char* path, int view64, RegKey* key) {
    unsigned error = 0;
    // The record is stored at the end on failure as well as success, so registryOpens also lists
    // opens that found nothing.
    RegistryOpen record{root, path ? path : "", view64 != 0, 0};
    if (injected(Call::OpenRegistryKey, &error)) {
        record.result = static_cast<long>(error);
    } else {
        // Only 64-bit Windows has a second view; elsewhere the flag is ignored.
        int tree = (w().wow64 || w().process64) && view64 ? 1 : 0;
        int start = rootNode(tree, root);
        int node = start < 0 ? -1 : findKey(start, path);
        if (start < 0)
            record.result = static_cast<long>(ErrorInvalidHandle);
        else if (node < 0)
            record.result = static_cast<long>(ErrorFileNotFound);
        else {
            // The handle carries an index into keyNodes, not the node index, so two opens of one
            // key get separate entries. nodeOf undoes both steps.
            int index = static_cast<int>(w().keyNodes.size());
            w().keyNodes.push_back(node);
            *key = asHandle<PlatformRegKey>(newHandle(Kind::RegKey, index));
        }
    }
    happen(What::RegistryOpen).registry = record;
    return record.result;
}

// The pointer goes into the node list and holds only until a key is added. Null means the handle
// was not accepted.
static const RegNode* nodeOf(RegKey key, const char* call) {
    HandleRecord* record = lookup(key, Kind::RegKey, call);
    if (!record) return nullptr;
    return &w().nodes[static_cast<size_t>(w().keyNodes[static_cast<size_t>(record->index)])];
}

long enumRegistrySubkey(RegKey key, unsigned index, char* name, unsigned* length) {
    unsigned error = 0;
    if (injected(Call::EnumRegistrySubkey, &error)) return static_cast<long>(error);
    const RegNode* node = nodeOf(key, "enumRegistrySubkey");
    if (!node) return static_cast<long>(ErrorInvalidHandle);
    // Subkeys come in the order of their creation, so a caller counts up from 0 until this code
    // ends the listing.
    if (index >= node->children.size()) return static_cast<long>(ErrorNoMoreItems);
    const std::string& found = w().nodes[static_cast<size_t>(node->children[index])].name;
    // The capacity counts the terminator; a name that does not fit is not written.
    if (found.size() + 1 > *length) return static_cast<long>(ErrorMoreData);
    // For "Beta" *length must be at least 5 on entry and is 4 afterwards, so a caller has to
    // restore the capacity before asking for the next subkey.
    copyCut(name, *length, found);
    *length = static_cast<unsigned>(found.size());
    return 0;
}

long queryRegistryValue(RegKey key, const char* name, unsigned char* data, unsigned* size) {
    unsigned error = 0;
    if (injected(Call::QueryRegistryValue, &error)) return static_cast<long>(error);
    const RegNode* node = nodeOf(key, "queryRegistryValue");
    if (!node) return static_cast<long>(ErrorInvalidHandle);
    std::string wanted = name ? name : "";
    for (const auto& value : node->values) {
        if (!equalNoCase(value.first, wanted)) continue;
        unsigned needed = static_cast<unsigned>(value.second.size());
        if (!data) {  // a size query
            *size = needed;
            return 0;
        }
        // A 4-byte value with *size 2 leaves data untouched, sets *size to 4 and returns
        // ErrorMoreData, so the caller can retry with enough room.
        if (needed > *size) {
            *size = needed;
            return static_cast<long>(ErrorMoreData);
        }
        if (needed) std::memcpy(data, value.second.data(), needed);
        *size = needed;
        return 0;
    }
    return static_cast<long>(ErrorFileNotFound);
}

void closeRegistryKey(RegKey key) {
    // An injected failure leaves the handle open, so registryKeysOpen still counts it.
    if (injected(Call::CloseRegistryKey) || !key) return;
    HandleRecord* record = lookup(key, Kind::RegKey, "closeRegistryKey");
    if (record) record->open = false;
}
