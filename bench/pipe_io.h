#pragma once
// Whole reads and writes over a pipe, for benchmarks that talk to the processes they fork.

#include <unistd.h>

#include <cstddef>

namespace bench {

// False when the pipe closed or failed before all `size` bytes went.
inline bool WriteAll(int fd, const void* data, std::size_t size) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = write(fd, p, size);
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// False when the pipe closed or failed before all `size` bytes came.
inline bool ReadAll(int fd, void* data, std::size_t size) {
  auto* p = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t n = read(fd, p, size);
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace bench
