// POSIX file handling for the tool: atomic replacement through a temporary file and rename.
#include "file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace pravonix {
namespace {

std::runtime_error systemError(const std::string& what) { return std::runtime_error(what + ": " + std::strerror(errno)); }

void writeAll(int fd, const char* data, std::size_t size, const std::string& path) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      throw systemError("cannot write " + path);
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}

}  // namespace

Bytes readFileBytes(const std::string& path) {
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored)) throw std::runtime_error("is a folder");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(std::strerror(errno));
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) throw std::runtime_error(std::strerror(errno));
  const std::string text = buffer.str();
  return Bytes(text.begin(), text.end());
}

namespace {

// Writes `data` to a new temporary file beside `path` and returns its name.
std::string writeTemporary(const std::string& path, const std::string& data, bool executable) {
  const std::filesystem::path target(path);
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  const std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0) throw systemError("cannot create a temporary file in " + folder.string());
  const std::string temporary(name.data());
  bool ok = false;
  std::string failure;
  try {
    writeAll(fd, data.data(), data.size(), temporary);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(fd, (executable ? 0777 : 0666) & ~mask) != 0) throw systemError("cannot set the mode of " + temporary);
    if (::fsync(fd) != 0) throw systemError("cannot write " + temporary);
    ok = true;
  } catch (const std::exception& error) {
    failure = error.what();
  }
  if (::close(fd) != 0 && ok) {
    ok = false;
    failure = systemError("cannot write " + temporary).what();
  }
  if (!ok) {
    ::unlink(temporary.c_str());
    throw std::runtime_error(failure);
  }
  return temporary;
}

}  // namespace

void writeFileAtomically(const std::string& path, const std::string& data, bool executable) {
  const std::string temporary = writeTemporary(path, data, executable);
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const std::runtime_error error = systemError("cannot write " + path);
    ::unlink(temporary.c_str());
    throw error;
  }
}

void writeFileAtomically(const std::string& path, const Bytes& data, bool executable) {
  writeFileAtomically(path, std::string(data.begin(), data.end()), executable);
}

void writeNewFile(const std::string& path, const std::string& data) {
  const std::string temporary = writeTemporary(path, data, false);
  // link() fails when the name exists, so an existing file is never replaced.
  const int linked = ::link(temporary.c_str(), path.c_str());
  const std::runtime_error error = systemError("cannot create " + path);
  ::unlink(temporary.c_str());
  if (linked != 0) throw error;
}

std::string toolPath(const char* argv0) {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) return self.string();
  const std::filesystem::path fromArgument = std::filesystem::absolute(argv0 ? argv0 : "pravonix", error);
  return error ? std::string() : fromArgument.string();
}

}  // namespace pravonix
