#pragma once

#include <cstdint>
#include <string>

namespace Korvane {

// What a player soldier knows of its player record (the match's player properties
// implement it on the soldier's object). The names are the soldier's own so that a record
// with its own accessors of other types can answer them too.
class IPlayerProperties {
 public:
  virtual ~IPlayerProperties() = default;
  virtual std::int8_t soldierTeamID() const = 0;
  virtual std::string soldierName() const = 0;
  virtual int soldierCharacterType() const = 0;
};

}  // namespace Korvane
