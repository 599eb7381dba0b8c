// The simulated machine's environment: the variables of a plain Windows session, and
// files of further NAME=VALUE lines.
#include <filesystem>
#include <fstream>
#include <system_error>

#include "simulator/loaders.h"

namespace simulator {

Variables readEnvironmentFile(const std::string& path) {
    // A folder opens as a stream on the host and reads as nothing at all.
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        throw LoadError(path + ": a folder, not a file of NAME=VALUE lines");
    std::ifstream file(path, std::ios::binary);
    if (!file) throw LoadError(path + ": cannot be read");
    Variables variables;
    std::string line;
    int number = 0;
    while (std::getline(file, line)) {
        number++;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        size_t equals = line.find('=', 1);  // a name may begin with '=', as "=C:" does
        if (equals == std::string::npos)
            throw LoadError(path + ":" + std::to_string(number) + ": not a NAME=VALUE line");
        variables.emplace_back(line.substr(0, equals), line.substr(equals + 1));
    }
    if (file.bad()) throw LoadError(path + ": cannot be read");
    return variables;
}

Variables plainEnvironment(bool wow64, bool process64) {
    // A 64-bit process on 64-bit Windows sees the native folders; a 32-bit one there, the
    // WOW64 ones, with the native ones in the ...W6432 variables.
    if (process64) wow64 = false;
    Variables variables = {
        {"ALLUSERSPROFILE", "C:\\ProgramData"},
        {"APPDATA", "C:\\Users\\me\\AppData\\Roaming"},
        {"CommonProgramFiles", wow64 ? "C:\\Program Files (x86)\\Common Files" : "C:\\Program Files\\Common Files"},
        {"COMPUTERNAME", "DESKTOP"},
        {"ComSpec", "C:\\Windows\\system32\\cmd.exe"},
        {"HOMEDRIVE", "C:"},
        {"HOMEPATH", "\\Users\\me"},
        {"LOCALAPPDATA", "C:\\Users\\me\\AppData\\Local"},
        {"NUMBER_OF_PROCESSORS", "4"},
        {"OS", "Windows_NT"},
        {"Path", "C:\\Windows\\system32;C:\\Windows;C:\\Windows\\System32\\Wbem"},
        {"PATHEXT", ".COM;.EXE;.BAT;.CMD;.VBS;.JS;.WSH;.MSC"},
        {"PROCESSOR_ARCHITECTURE", process64 ? "AMD64" : "x86"},
        {"ProgramData", "C:\\ProgramData"},
        {"ProgramFiles", wow64 ? "C:\\Program Files (x86)" : "C:\\Program Files"},
        {"PUBLIC", "C:\\Users\\Public"},
        {"SystemDrive", "C:"},
        {"SystemRoot", "C:\\Windows"},
        {"TEMP", "C:\\Users\\me\\AppData\\Local\\Temp"},
        {"TMP", "C:\\Users\\me\\AppData\\Local\\Temp"},
        {"USERNAME", "me"},
        {"USERPROFILE", "C:\\Users\\me"},
        {"windir", "C:\\Windows"},
    };
    if (wow64 || process64) {
        if (wow64) variables.push_back({"PROCESSOR_ARCHITEW6432", "AMD64"});
        variables.push_back({"ProgramW6432", "C:\\Program Files"});
        variables.push_back({"CommonProgramW6432", "C:\\Program Files\\Common Files"});
    }
    return variables;
}

}  // namespace simulator
