// The simulated Windows's loaders: they fill the fake world from host files, so that a
// user can give `pravonix preview` a machine (folders, a registry export, variables).
// Each throws LoadError naming the file (and line) it could not take.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace simulator {

struct LoadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

using Variables = std::vector<std::pair<std::string, std::string>>;

// Makes the host folder and everything below it appear as the Windows folder. Folders
// below it are listed when the simulated launcher first looks into them; the files keep
// their sizes and are read only when the launcher reads them (no more than their listed
// size); whatever the simulation writes stays in memory, so no host file is ever written
// or deleted. Symbolic links are followed only to what lies inside the host folder; a
// link to a folder above it shows as an empty folder (see takeHostFolderNotes).
void mapHostFolder(const std::string& windowsFolder, const std::string& hostFolder);
// One host file seen as the Windows file, in the same way.
void mapHostFile(const std::string& windowsPath, const std::string& hostFile);
// What the mappings passed over since the last call (links not followed, folders that
// could not be listed), one line each, and forgets them.
std::vector<std::string> takeHostFolderNotes();

// Loads a registry file as `reg export` and regedit write it: "REGEDIT4" (8-bit) or
// "Windows Registry Editor Version 5.00" (UTF-16LE with a byte-order mark, or 8-bit).
// wow64: a 64-bit machine. Its export shows the 64-bit view, where the 32-bit view of
// HKEY_LOCAL_MACHINE\SOFTWARE lies below SOFTWARE\Wow6432Node: keys there go to the 32-bit
// view (without that part), other keys below SOFTWARE to the 64-bit view, the rest of the
// registry to both. Without wow64 every key goes to the one view of a 32-bit machine.
// narrow turns the UTF-16 texts of a version 5 file into the 8-bit texts the launcher reads
// (its "A" calls convert to the ANSI code page); empty: narrowUtf16.
using Narrowing = std::function<std::string(const std::u16string&)>;
void loadRegistryFile(const std::string& path, bool wow64, const Narrowing& narrow = {});
// The same for the file's bytes; label names it in errors.
void loadRegistryText(const std::string& bytes, const std::string& label, bool wow64,
                      const Narrowing& narrow = {});

// NAME=VALUE lines, one variable each; empty lines and lines that begin with '#' are
// passed over. Bytes are taken as they are (8-bit), a CR before the line end dropped.
Variables readEnvironmentFile(const std::string& path);

// The variables of a plain Windows user session of user "me", as a 32-bit program sees
// them (under WOW64: the 32-bit program files folder, PROCESSOR_ARCHITEW6432), or with
// process64 as the 64-bit launcher sees them on 64-bit Windows.
Variables plainEnvironment(bool wow64, bool process64 = false);

// The descriptions an English Windows gives for the error codes a launch can meet (the
// fake's own default names only the number).
void setWindowsSystemTexts();

// UTF-16LE code units to the 8-bit texts the launcher works with: code points up to 255
// stay themselves (Latin-1), others become '?'.
std::string narrowUtf16(const std::u16string& text);

}  // namespace simulator
