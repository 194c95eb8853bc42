#pragma once

namespace Vessik::Networking {

// Something polled once per frame by WqUpdateRunner (sockets drain their transports there).
class IUpdatable {
 public:
  virtual ~IUpdatable() = default;
  virtual void Update() = 0;
};

}  // namespace Vessik::Networking
