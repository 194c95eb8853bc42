#pragma once
// The platform's ping for the server choice: start one echo to a host, poll whether it is
// done, read its round-trip time in whole milliseconds, release it (destroy the handle).
//
// The default facility sends one ICMP echo over an unprivileged datagram socket without
// ever blocking the frame: a host that is no address literal is looked up once when the
// ping starts. A socket the system refuses (no permission for such sockets, no route) gives
// a ping that is done at once without a time, which the choice counts like no answer.
// A world may install another facility (tests install a scripted one). Main thread only.

#include <functional>
#include <memory>
#include <string>

namespace Korvane::UI {

class Ping {
 public:
  virtual ~Ping() = default;
  virtual bool isDone() = 0;
  // Whole milliseconds; negative when the ping failed or is not done.
  virtual int time() const = 0;
};

struct PingFacility {
  using Factory = std::function<std::unique_ptr<Ping>(const std::string& host)>;

  // Never null: a facility that cannot start a ping gives one that is done without a time.
  static std::unique_ptr<Ping> Start(const std::string& host);
  // An empty factory puts the system's echo back.
  static void SetFactory(Factory factory);
};

}  // namespace Korvane::UI
