#pragma once
// The hub scene's table of named places that visitors head for. A place is a point with
// alternative spots of the same place; a visitor is given a point on the navigation mesh near
// the spot closest to it, pulled toward whoever already stands there (a crowd draws crowds).

#include <map>
#include <string>
#include <vector>

#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "engine/math/vector3.h"
#include "foundation/singleton.h"

namespace Korvane {

class Player;

class SafeZoneBotDestinationHandler : public Singleton<SafeZoneBotDestinationHandler> {
  KORVANE_DECLARE_TYPE(SafeZoneBotDestinationHandler, engine::Behaviour, "Korvane.SafeZoneBotDestinationHandler")

 public:
  static constexpr int kMaxColliders = 32;

  struct Destination {
    std::string identifier;
    engine::Ref<engine::Transform> point;
    std::vector<engine::Ref<engine::Transform>> possibleCloserPoints;
    float radius = 1;
    float leastAvoidacneDistance = 0.5f;

    static void DeclareFields(engine::Fields<Destination>& f) {
      f.Field("identifier", &Destination::identifier)
          .Field("point", &Destination::point)
          .Field("possibleCloserPoints", &Destination::possibleCloserPoints)
          .Field("radius", &Destination::radius)
          .Field("leastAvoidacneDistance", &Destination::leastAvoidacneDistance);
    }
  };

  std::vector<Destination> destinations;

  // A navigation point of the place named `destinationIdentifier` for `player` (which the
  // pull toward others leaves out); false, with zero, for an unknown place or none near.
  virtual bool GetDestination(const std::string& destinationIdentifier, const Player* player,
                              engine::Vector3& destinationPoint);

  const std::map<std::string, const Destination*>& destinationDictionary() const { return dictionary_; }

  static void DeclareFields(engine::Fields<SafeZoneBotDestinationHandler>& f) {
    f.Field("destinations", &SafeZoneBotDestinationHandler::destinations);
  }

 protected:
  void Awake() override;

 private:
  std::map<std::string, const Destination*> dictionary_;
};

}  // namespace Korvane
