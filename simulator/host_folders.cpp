// Host folders seen as Windows folders: every file below the host folder enters the fake
// world with its size and its host path; its bytes are read when the launcher reads it.
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "simulator/fake_world.h"
#include "simulator/loaders.h"

namespace simulator {

namespace fs = std::filesystem;
using namespace fake::world;

static void addHostFile(const std::string& windowsPath, const fs::path& host, unsigned long long size) {
    fake::addFile(windowsPath, size);
    std::string full;
    if (normalizePath(windowsPath, &full))
        if (Entry* entry = findEntry(full)) entry->hostPath = host.string();
}

static void mapInto(const std::string& windowsFolder, const fs::path& host) {
    fake::addFolder(windowsFolder.size() == 2 ? windowsFolder + "\\" : windowsFolder);
    std::error_code error;
    fs::directory_iterator listing(host, fs::directory_options::skip_permission_denied, error);
    if (error) throw LoadError(host.string() + ": cannot list the folder: " + error.message());
    // NTFS lists a folder in the order of its names' upper-case forms, whatever order the
    // host's file system keeps.
    std::vector<fs::directory_entry> items(fs::begin(listing), fs::end(listing));
    std::sort(items.begin(), items.end(), [](const fs::directory_entry& a, const fs::directory_entry& b) {
        return upper(a.path().filename().string()) < upper(b.path().filename().string());
    });
    for (const fs::directory_entry& item : items) {
        std::string name = item.path().filename().string();
        std::string windowsPath = windowsFolder + "\\" + name;
        if (item.is_directory(error)) {
            mapInto(windowsPath, item.path());
        } else if (item.is_regular_file(error)) {
            unsigned long long size = item.file_size(error);
            if (error) continue;  // gone while listing
            addHostFile(windowsPath, item.path(), size);
        }
    }
}

void mapHostFolder(const std::string& windowsFolder, const std::string& hostFolder) {
    std::error_code error;
    if (!fs::is_directory(hostFolder, error))
        throw LoadError(hostFolder + ": not a folder");
    std::string full;
    if (!normalizePath(windowsFolder, &full) || full.size() < 3 || full[1] != ':')
        throw LoadError("'" + windowsFolder + "' is not a full Windows folder path (like D:\\Tools)");
    mapInto(full.back() == '\\' ? full.substr(0, full.size() - 1) : full, hostFolder);
}

void mapHostFile(const std::string& windowsPath, const std::string& hostFile) {
    std::error_code error;
    unsigned long long size = fs::file_size(hostFile, error);
    if (error) throw LoadError(hostFile + ": " + error.message());
    addHostFile(windowsPath, hostFile, size);
}

}  // namespace simulator
