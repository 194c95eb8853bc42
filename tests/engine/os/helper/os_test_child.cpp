// The child the process tests start.
//   exit N       ends with code N
//   argv PATH    writes its pid and then each argument after the first two, each ended
//                by a NUL byte, to PATH, then ends with 0
//   stay         stays until killed (ends by itself after two minutes)

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string mode = argv[1];
  if (mode == "exit" && argc > 2) return std::atoi(argv[2]);
  if (mode == "argv" && argc > 2) {
    FILE* out = std::fopen(argv[2], "wb");
    if (out == nullptr) return 3;
    const std::string pid = std::to_string(getpid());
    std::fwrite(pid.c_str(), 1, pid.size() + 1, out);
    for (int i = 3; i < argc; ++i) std::fwrite(argv[i], 1, std::strlen(argv[i]) + 1, out);
    std::fclose(out);
    return 0;
  }
  if (mode == "stay") {
    for (int i = 0; i < 120; ++i) sleep(1);
    return 0;
  }
  return 2;
}
