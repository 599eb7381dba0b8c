// POSIX file handling for the tool: atomic replacement through a temporary file and rename.
#include "file_io.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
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

// The file being written, which an interruption (SIGINT, SIGTERM) removes before the tool
// ends as the signal says. A fixed buffer: the handler may only use what is async-signal-safe.
char pendingFile[4096];

extern "C" void removePendingFile(int signal) {
  if (pendingFile[0]) ::unlink(pendingFile);
  std::signal(signal, SIG_DFL);
  ::raise(signal);
}

// From its creation until it is renamed or removed, a file of ours is removed when the tool
// is interrupted. The signals are held while the name changes, so none finds it half set.
class PendingFile {
 public:
  PendingFile() {
    sigemptyset(&signals_);
    sigaddset(&signals_, SIGINT);
    sigaddset(&signals_, SIGTERM);
    ::sigprocmask(SIG_BLOCK, &signals_, &previous_);
    for (int signal : {SIGINT, SIGTERM}) {
      struct sigaction action = {};
      action.sa_handler = removePendingFile;
      sigemptyset(&action.sa_mask);
      ::sigaction(signal, &action, signal == SIGINT ? &oldInt_ : &oldTerm_);
    }
  }
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  ~PendingFile() {
    hold();
    pendingFile[0] = 0;
    ::sigaction(SIGINT, &oldInt_, nullptr);
    ::sigaction(SIGTERM, &oldTerm_, nullptr);
    ::sigprocmask(SIG_SETMASK, &previous_, nullptr);
  }
  // Names the file an interruption removes from now on ("" for none); the signals stay held
  // until then, so call it right after the file is created.
  void track(const std::string& name) {
    hold();
    if (name.size() < sizeof pendingFile) std::memcpy(pendingFile, name.c_str(), name.size() + 1);
    ::sigprocmask(SIG_SETMASK, &previous_, nullptr);
  }
  void hold() { ::sigprocmask(SIG_BLOCK, &signals_, nullptr); }

 private:
  sigset_t signals_;
  sigset_t previous_;
  struct sigaction oldInt_ = {};
  struct sigaction oldTerm_ = {};
};

// Writes `data` to the open file `fd` named `name`, with `mode`, and closes it; removes it
// and throws on failure.
void fillAndClose(int fd, const std::string& name, const std::string& data, mode_t mode) {
  bool ok = false;
  std::string failure;
  try {
    writeAll(fd, data.data(), data.size(), name);
    if (::fchmod(fd, mode) != 0) throw systemError("cannot set the mode of " + name);
    if (::fsync(fd) != 0) throw systemError("cannot write " + name);
    ok = true;
  } catch (const std::exception& error) {
    failure = error.what();
  }
  if (::close(fd) != 0 && ok) {
    ok = false;
    failure = systemError("cannot write " + name).what();
  }
  if (!ok) {
    ::unlink(name.c_str());
    throw std::runtime_error(failure);
  }
}

mode_t newFileMode(bool executable) {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return (executable ? 0777 : 0666) & ~mask;
}

// Writes `data` to a new temporary file beside `path` and returns its name.
std::string writeTemporary(const std::string& path, const std::string& data, mode_t mode, PendingFile& pending) {
  const std::filesystem::path target(path);
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  const std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  pending.hold();
  const int fd = ::mkstemp(name.data());
  if (fd < 0) {
    const std::runtime_error error = systemError("cannot create a temporary file in " + folder.string());
    pending.track("");
    throw error;
  }
  const std::string temporary(name.data());
  pending.track(temporary);
  fillAndClose(fd, temporary, data, mode);
  return temporary;
}

}  // namespace

void writeFileAtomically(const std::string& path, const std::string& data, bool executable) {
  // An output that exists keeps its permission bits; a new one gets the usual ones.
  struct stat existing = {};
  const mode_t mode = ::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) ? existing.st_mode & 07777
                                                                                         : newFileMode(executable);
  PendingFile pending;
  const std::string temporary = writeTemporary(path, data, mode, pending);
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
  PendingFile pending;
  const std::string temporary = writeTemporary(path, data, newFileMode(false), pending);
  // link() fails when the name exists, so an existing file is never replaced.
  const int linked = ::link(temporary.c_str(), path.c_str());
  const int linkError = errno;
  const std::runtime_error error = systemError("cannot create " + path);
  ::unlink(temporary.c_str());
  pending.track("");
  if (linked == 0) return;
  if (linkError == EEXIST) throw error;
  // A file system without hard links (FAT, some network shares): the file is created
  // under its own name, exclusively, and removed again if writing it fails.
  pending.hold();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    const std::runtime_error createError = systemError("cannot create " + path);
    pending.track("");
    throw createError;
  }
  pending.track(path);
  fillAndClose(fd, path, data, newFileMode(false));
}

std::string toolPath(const char* argv0) {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) return self.string();
  const std::filesystem::path fromArgument = std::filesystem::absolute(argv0 ? argv0 : "pravonix", error);
  return error ? std::string() : fromArgument.string();
}

}  // namespace pravonix
