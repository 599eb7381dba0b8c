// The registry walk that both runtime searches share: the classic vendor keys and the
// order runtime.preference gives them, the installation subkeys of a key, and the
// runtime home that a subkey's value names.
#pragma once

#include "platform/platform.h"

// Where one kind of installation keeps its homes: each subkey of key is one installation
// (named by its version, or a name such as "zulu-17"); below it, at below (or also at
// alsoBelow), the value names the runtime home.
struct KeyLayout {
    const char* key;
    const char* below;      // "" for the subkey itself
    const char* alsoBelow;  // a second place below the subkey, or null
    const char* value;
    int kit;                // an old development kit: the home is its "jre" folder
};

// The value that names the home in each classic key.
constexpr const char* JavaHomeValue = "JavaHome";

// The classic keys come from two vendors, JavaSoft (0) and then IBM (1), each with a
// runtime key and a development kit key.
const int ClassicVendorCount = 2;

// Writes into order the classic keys of vendor that preference selects, in the order it
// gives them, and returns their count (1 or 2). 0 takes the runtime key alone, 2 both
// with the kit's first, 3 the kit's alone; any other number both with the runtime's first.
int classicKeyOrder(int vendor, int preference, const KeyLayout* order[2]);

// One installation subkey that the walk found below layout's key.
struct Installation {
    RegistryRoot root;
    const KeyLayout* layout;
    int view64;
    const char* name;  // ends at the length the enumeration reported, within its buffer
};

using InstallationVisit = void (*)(const Installation& found, void* context);

// Opens layout's key in root and the view (view64: the 64-bit one) and calls visit with
// context for each of its subkeys in the order the enumeration gives, until it ends or
// fails. 1 when the key opened; 0 when it did not, and nothing was visited.
int forEachInstallation(RegistryRoot root, const KeyLayout& layout, int view64, InstallationVisit visit,
                        void* context);

// What reading a home from the registry gave.
enum HomeRead { HomeFound, NoKey, NoValue, HomeTooLong };

// Reads the home that the key at path names in its value into home (capacity bytes): the
// text up to its terminator or the end of the reported size, whichever comes first, with
// "jre" for a kit. HomeFound may leave home empty. A value too large for the read and a
// home that does not fit are HomeTooLong: a cut home would name another folder.
HomeRead readHomeValue(RegistryRoot root, const char* path, int view64, const char* value, int kit, char* home,
                       int capacity);
