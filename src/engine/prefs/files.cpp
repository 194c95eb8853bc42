/*
 * Reads whole files and replaces them through a temporary file, using POSIX calls. A write runs in
 * a fixed order: create the temporary file beside the target, write it, flush it, close it, rename
 * it over the target, then flush the folder. Failures travel as errno, which has to be captured
 * before cleanup calls can change it, and end up in SetError's one-line message. FileDescriptor
 * owns the open descriptor in both directions.
 */
#include "engine/prefs/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace engine {
namespace {

// The error number is a parameter because building strings or closing files may change errno. The
// result reads like "cannot open 'a/b': No such file or directory".
void SetError(std::string* error, std::string_view what, const std::filesystem::path& path,
              int errorNumber) {
  if (error == nullptr) return;
  *error = std::string(what);
  *error += " '";
  *error += path.string();
  *error += "': ";
  *error += std::strerror(errorNumber);
}

// Closes the descriptor on every early return; Release() hands it over.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  // A copy would close the same descriptor number twice, and by then the number might belong to
  // another file.
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// write may accept fewer bytes than offered: if it takes 4 of 10, the loop offers the remaining 6.
// An interrupted call is retried; on other errors errno is left for the caller. Empty data
// succeeds without a write.
bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t written = ::write(fd, data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

// Makes the rename itself durable. Best effort: once the rename has happened the new
// content is in place, so a failure here must not be reported as a failed save.
void SyncFolder(const std::filesystem::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Opens a fresh temporary file beside the target. The name starts with a dot and the
// target's name so a left-over file (after a power cut) is recognisable and hidden.
int CreateTemporary(const std::filesystem::path& folder, const std::filesystem::path& target,
                    std::filesystem::path& temporary) {
  // The process id separates processes and the atomic counter separates threads and calls within
  // one, so concurrent saves of one target use different names.
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = ".";
    name += target.filename().string();
    name += ".tmp-";
    name += std::to_string(::getpid());
    name += '-';
    name += std::to_string(counter.fetch_add(1, std::memory_order_relaxed));
    temporary = folder / name;
    // O_EXCL makes the open fail with EEXIST if the name is taken, so a left-over file is not
    // reused. In that case the next counter value is tried; any other error is returned at once.
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

bool ReadFile(const std::filesystem::path& path, std::string& out, std::string* error) {
  out.clear();
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    SetError(error, "cannot open", path, errno);
    return false;
  }
  FileDescriptor file(fd);

  struct stat info {};
  // The size is just a hint to avoid regrowing the string. The loop below reads until end of file,
  // so a file that reports size 0 or changes length is still read to its end.
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    out.reserve(static_cast<size_t>(info.st_size));
  }
  char buffer[16384];
  for (;;) {
    ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count < 0) {
      if (errno == EINTR) continue;
      // Saved before the cleanup, which could overwrite errno.
      int readError = errno;
      out.clear();
      SetError(error, "cannot read", path, readError);
      return false;
    }
    if (count == 0) break;
    out.append(buffer, static_cast<size_t>(count));
  }
  return true;
}

bool WriteFileAtomic(const std::filesystem::path& path, std::string_view data,
                     std::string* error) {
  // An empty path or one ending in a separator names no file to replace.
  if (!path.has_filename()) {
    SetError(error, "cannot write", path, EISDIR);
    return false;
  }
  std::filesystem::path folder = path.parent_path();
  // A bare name such as "prefs.json" has an empty parent; "." gives the later calls a folder they
  // can open.
  if (folder.empty()) folder = ".";

  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    SetError(error, "cannot create folder", folder, ec.value());
    return false;
  }

  std::filesystem::path temporary;
  // The temporary file sits in the target's folder because rename cannot move a file across file
  // systems.
  int fd = CreateTemporary(folder, path, temporary);
  if (fd < 0) {
    SetError(error, "cannot create temporary file in", folder, errno);
    return false;
  }
  FileDescriptor file(fd);

  auto fail = [&](std::string_view what, const std::filesystem::path& subject) {
    int failure = errno;
    // When the close or the rename failed, the descriptor has already been released, so there is
    // nothing left to close here.
    if (file.get() >= 0) ::close(file.Release());
    ::unlink(temporary.c_str());
    SetError(error, what, subject, failure);
    return false;
  };

  if (!WriteAll(fd, data)) return fail("cannot write", temporary);
  // The data must reach the disk before the rename; otherwise a power cut could leave the target's
  // name on incomplete content.
  if (::fsync(fd) != 0) return fail("cannot flush", temporary);
  // Release comes first so that the destructor does not close the number again. The result is
  // checked because close can report a delayed write error.
  if (::close(file.Release()) != 0) return fail("cannot close", temporary);
  if (::rename(temporary.c_str(), path.c_str()) != 0) return fail("cannot replace", path);

  SyncFolder(folder);
  return true;
}

std::string SafeFileName(std::string_view name) {
  if (name.empty()) return "_";
  std::string result(name);
  bool onlyDots = true;
  for (char& c : result) {
    if (c == '/' || c == '\\' || c == '\0') c = '_';
    if (c != '.') onlyDots = false;
  }
  // ".." becomes "__". The test above sees characters after replacement, so "./." becomes "._."
  // and keeps its dots, as the '_' clears onlyDots.
  if (onlyDots) result.assign(result.size(), '_');
  return result;
}

}  // namespace engine
