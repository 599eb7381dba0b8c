// The registry walk that both runtime searches share. Each search adds its own policy:
// the classic one ranks the subkey names as text and may stop early, the installed-runtime
// search judges every home it finds by its release file.
#include "runtime/registry_walk.h"
#include "config/choices.h"
#include "common/text.h"

// The enumeration's buffer for a subkey's name, and the value read's buffer for a home:
// larger than any name or path the searches keep, so that what does not fit them is
// measured whole and passed over, never taken cut.
static const int SubkeyNameCapacity = 1024;
static const int HomeValueCapacity = 1024;

static constexpr KeyLayout ClassicKeys[ClassicVendorCount][2] = {
    {{"SOFTWARE\\JavaSoft\\Java Runtime Environment", "", nullptr, JavaHomeValue, 0},
     {"SOFTWARE\\JavaSoft\\Java Development Kit", "", nullptr, JavaHomeValue, 1}},
    {{"SOFTWARE\\IBM\\Java2 Runtime Environment", "", nullptr, JavaHomeValue, 0},
     {"SOFTWARE\\IBM\\Java Development Kit", "", nullptr, JavaHomeValue, 1}},
};

int classicKeyOrder(int vendor, int preference, const KeyLayout* order[2]) {
    const KeyLayout* runtime = &ClassicKeys[vendor][0];
    const KeyLayout* kit = &ClassicKeys[vendor][1];
    int count = 0;
    if (preference == PreferJdkFirst || preference == PreferJdkOnly) {
        order[count++] = kit;
        if (preference != PreferJdkOnly) order[count++] = runtime;
    } else {
        order[count++] = runtime;
        if (preference != PreferJreOnly) order[count++] = kit;
    }
    return count;
}

int forEachInstallation(RegistryRoot root, const KeyLayout& layout, int view64, InstallationVisit visit,
                        void* context) {
    RegKey key = nullptr;
    if (openRegistryKey(root, layout.key, view64, &key) != 0) return 0;
    char name[SubkeyNameCapacity];
    zeroFill(name, sizeof name);
    unsigned length = SubkeyNameCapacity;
    for (unsigned index = 0; enumRegistrySubkey(key, index, name, &length) == 0; index++) {
        // The name ends at the length the enumeration reports, never past the buffer.
        name[length < (unsigned)SubkeyNameCapacity ? length : SubkeyNameCapacity - 1] = 0;
        visit(Installation{root, &layout, view64, name}, context);
        length = SubkeyNameCapacity;
    }
    closeRegistryKey(key);
    return 1;
}

HomeRead readHomeValue(RegistryRoot root, const char* path, int view64, const char* value, int kit, char* home,
                       int capacity) {
    RegKey key = nullptr;
    if (openRegistryKey(root, path, view64, &key) != 0) return NoKey;
    unsigned char data[HomeValueCapacity];
    zeroFill(data, sizeof data);
    unsigned size = HomeValueCapacity;
    long result = queryRegistryValue(key, value, data, &size);
    closeRegistryKey(key);
    if (result == RegistryMoreData) return HomeTooLong;  // no path is that long
    if (result != 0) return NoValue;
    home[0] = 0;
    int count = size < (unsigned)HomeValueCapacity ? (int)size : HomeValueCapacity;
    if (!textAppendPart(home, capacity, (const char*)data, count) ||
        (kit && !appendPathComponent(home, capacity, "jre")))
        return HomeTooLong;
    return HomeFound;
}
