#pragma once
// NetworkFanOut: one framed message to many connections, each getting what SendBytes would
// send it. The remote connections of one transport host go through one
// NetworkTransport::SendToMany, so that the transport can queue a single packet for all of
// them; the other connections (a host's own client, whose SendBytes is its own) through
// their SendBytes.
//
//   NetworkFanOut fanOut;  // lists of the current world's, kept for the next fan-out
//   for (NetworkConnection* conn : identity->observers()) fanOut.Add(conn);
//   fanOut.Send(bytes, channelId);

#include <cstdint>
#include <span>

namespace engine {

class NetworkConnection;

namespace detail {
struct FanOutLists;
}

class NetworkFanOut {
 public:
  NetworkFanOut();
  ~NetworkFanOut();
  NetworkFanOut(const NetworkFanOut&) = delete;
  NetworkFanOut& operator=(const NetworkFanOut&) = delete;

  // A null connection is left out.
  void Add(NetworkConnection* conn);
  // Sends to every connection added, then forgets them; false when a send failed (logged
  // as SendBytes logs it).
  bool Send(std::span<const std::uint8_t> bytes, int channelId);

 private:
  detail::FanOutLists* lists_;
};

}  // namespace engine
