#include "engine/testing/free_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <random>

namespace engine::testing {
namespace {

// Whether a socket of the kind can bind the port on every address, as a listening program
// will.
bool Bindable(int port, int kind) {
  const int fd = socket(AF_INET, kind, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return bound;
}

// The first port the system hands out to sockets that bind none (32768 by default).
int FirstEphemeralPort() {
  std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
  int low = 0;
  if (!(range >> low) || low < 2048) return 32768;
  return low;
}

}  // namespace

int FreePort() {
  // Below the ephemeral range, so that the client sockets of tests running beside this one
  // (a flood of connections takes hundreds) never hold the port a program is about to bind.
  const int high = FirstEphemeralPort() - 1;
  const int low = high > 12000 ? high - 12000 : 1024;
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> pick(low, high);
  for (int attempt = 0; attempt < 256; ++attempt) {
    const int port = pick(random);
    // Both kinds: a port that one program serves over TCP alone is free for UDP, and the
    // next test to ask must not be handed it.
    if (Bindable(port, SOCK_DGRAM) && Bindable(port, SOCK_STREAM)) return port;
  }
  return 0;
}

}  // namespace engine::testing
