#pragma once
// Who a unit is on the network and which team it plays for. Team identifier: 0 none, 1 team A,
// 2 team B; rules that compare teams apply only when both are equal and not 0.

#include <cstdint>

namespace engine {
class NetworkIdentity;
}

namespace Korvane {

class ITeamIdentity {
 public:
  virtual ~ITeamIdentity() = default;
  virtual engine::NetworkIdentity* networkIdentity() const = 0;
  virtual bool IsPlayer() const = 0;
  virtual std::uint8_t GetTeamID() const = 0;
};

}  // namespace Korvane
