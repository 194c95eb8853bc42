#pragma once
// Narrowing a networked object's observers (the connections that get its spawn, state,
// remote calls and forwarded keyframes) to an area of interest on the game server.
//
// - NetworkInterestChecker with NetworkInterestCheckerManager: the match's area of
//   interest. Once every updateInterval (1 s) of real time, each registered object finds
//   the registered objects whose colliders (on visibleObjectsLayer) lie within its own
//   sphere of visRange (10); a player's connection then observes exactly what one of its
//   own objects finds, plus its own objects. Visibility is the viewer's range, not the
//   seen object's. Only while the match uses the area of interest (MatchInterest); else
//   every ready connection observes everything.
// - UnetNetworkChecker and its variants: per-object checkers that rebuild the object's
//   observers at their own interval from the distance to the players, and hide the
//   object's renderers on a host whose own client does not observe it.
//
// Sphere queries write into 64-entry buffers: colliders past the 64th are not seen. The
// two-dimensional proximity method has no physics to ask (the engine simulates 3D only) and
// reports nothing, like an unknown method. Stored observers that have since disconnected
// are skipped when a set is built. Server side; main thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <set>
#include <vector>

#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "engine/core/world_local.h"
#include "engine/net/network_behaviour.h"
#include "engine/net/network_connection.h"
#include "engine/net/network_identity.h"
#include "engine/physics/collider.h"
#include "foundation/singleton.h"

namespace Korvane {

// What the match tells the interest code (per world); the match fills it while its game
// manager lives. Empty: no game manager.
struct MatchInterest {
  // Whether the match asks for the area of interest.
  std::function<bool()> useAreaOfInterest;
  // The networked identities of the match's player records.
  std::function<void(std::vector<engine::NetworkIdentity*>& out)> players;
  static MatchInterest& Current();
  // A game manager exists and it uses the area of interest.
  static bool AreaOfInterestInUse();
};

class INetworkInterestChecker {
 public:
  virtual ~INetworkInterestChecker() = default;
  virtual engine::Transform* interestTransform() const = 0;
  virtual engine::NetworkIdentity* networkIdentity() const = 0;
  virtual void CheckForVisibleObjects(std::vector<INetworkInterestChecker*>& list) = 0;
  virtual void RebuildObservers(const std::vector<engine::NetworkConnection*>& list) = 0;
};

class NetworkInterestChecker : public engine::NetworkBehaviour, public INetworkInterestChecker {
  KORVANE_DECLARE_TYPE(NetworkInterestChecker, engine::NetworkBehaviour, "Korvane.NetworkInterestChecker")

 public:
  static constexpr std::size_t kColliderBuffer = 64;

  float visRange = 10;
  int visibleObjectsLayer = ~0;
  std::vector<engine::NetworkConnection*> observers;

  engine::Transform* interestTransform() const override { return transform(); }
  engine::NetworkIdentity* networkIdentity() const override { return networkIdentity_.Get(); }
  void CheckForVisibleObjects(std::vector<INetworkInterestChecker*>& list) override;
  void RebuildObservers(const std::vector<engine::NetworkConnection*>& list) override;
  // Nearer to this object first (negative when x comes first).
  virtual int VisiblePriorityComparison(INetworkInterestChecker* x, INetworkInterestChecker* y) const;
  // Where the sorted visible list may be limited; it filters nothing here.
  virtual void FilterVisibleObjects(std::vector<INetworkInterestChecker*>&) {}

  bool OnCheckObserver(engine::NetworkConnection* conn) override;
  bool OnRebuildObservers(std::set<engine::NetworkConnection*>& set, bool initialize) override;
  bool OnSerialize(engine::NetworkWriter&, bool) override { return false; }
  void OnDeserialize(engine::NetworkReader&, bool) override {}
  float GetNetworkSendInterval() const override { return 0; }

  static void DeclareFields(engine::Fields<NetworkInterestChecker>& f) {
    f.Field("visRange", &NetworkInterestChecker::visRange)
        .Field("visibleObjectsLayer", &NetworkInterestChecker::visibleObjectsLayer);
  }

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  engine::Ref<engine::NetworkIdentity> networkIdentity_;
  std::array<engine::Collider*, kColliderBuffer> colliders_{};
  bool registered_ = false;
};

class NetworkInterestCheckerManager final : public Singleton<NetworkInterestCheckerManager> {
  KORVANE_DECLARE_TYPE(NetworkInterestCheckerManager, engine::Behaviour, "Korvane.NetworkInterestCheckerManager")

 public:
  struct Entry {
    INetworkInterestChecker* checker = nullptr;
    engine::Ref<engine::Object> alive;  // the checker as an engine object, when it is one
    bool isObject = false;
    std::vector<engine::NetworkConnection*> observers;
    std::vector<INetworkInterestChecker*> visible;
  };

  float updateInterval = 1;
  float nextUpdateTime = 0;  // real time since start-up

  void RegisterChecker(INetworkInterestChecker* checker);
  void UnregisterChecker(INetworkInterestChecker* checker);
  bool IsRegistered(INetworkInterestChecker* checker) const { return Find(checker) != nullptr; }
  // The area-of-interest pass.
  void UpdateAllCheckers();
  const std::vector<Entry>& checkers() const { return checkers_; }

  static void DeclareFields(engine::Fields<NetworkInterestCheckerManager>& f) {
    f.Field("updateInterval", &NetworkInterestCheckerManager::updateInterval);
  }

 protected:
  void Update() override;

 private:
  const Entry* Find(INetworkInterestChecker* checker) const;
  std::vector<Entry> checkers_;
};

class UnetNetworkChecker : public engine::NetworkBehaviour {
  KORVANE_DECLARE_TYPE(UnetNetworkChecker, engine::NetworkBehaviour, "UnetNetworkChecker")

 public:
  engine::Ref<engine::NetworkIdentity> networkIdentity;
  int visRange = 10;
  float visUpdateInterval = 1;
  bool forceHidden = false;
  float m_VisUpdateTime = 0;

  // Fills the set from the variant's rule; false when it reports nothing.
  virtual bool ObtainObservers(std::set<engine::NetworkConnection*>& set, bool initial) = 0;

  bool OnCheckObserver(engine::NetworkConnection* conn) override;
  bool OnRebuildObservers(std::set<engine::NetworkConnection*>& set, bool initialize) override;
  void OnSetLocalVisibility(bool visible) override;
  bool OnSerialize(engine::NetworkWriter&, bool) override { return false; }
  void OnDeserialize(engine::NetworkReader&, bool) override {}
  float GetNetworkSendInterval() const override { return 0; }

  static void DeclareFields(engine::Fields<UnetNetworkChecker>& f) {
    f.Field("networkIdentity", &UnetNetworkChecker::networkIdentity)
        .Field("visRange", &UnetNetworkChecker::visRange)
        .Field("visUpdateInterval", &UnetNetworkChecker::visUpdateInterval)
        .Field("forceHidden", &UnetNetworkChecker::forceHidden);
  }

 protected:
  UnetNetworkChecker() = default;
  void Update() override;
  engine::NetworkIdentity* Identity() const;
};

class UnetNetworkProximityChecker final : public UnetNetworkChecker {
  KORVANE_DECLARE_TYPE(UnetNetworkProximityChecker, UnetNetworkChecker, "UnetNetworkProximityChecker")

 public:
  enum class CheckMethod { Physics3D = 0, Physics2D = 1 };
  CheckMethod checkMethod = CheckMethod::Physics3D;
  int checkLayer = ~0;

  bool ObtainObservers(std::set<engine::NetworkConnection*>& set, bool initial) override;

  static void DeclareFields(engine::Fields<UnetNetworkProximityChecker>& f) {
    f.Field("checkMethod", &UnetNetworkProximityChecker::checkMethod)
        .Field("checkLayer", &UnetNetworkProximityChecker::checkLayer);
  }

 private:
  std::array<engine::Collider*, NetworkInterestChecker::kColliderBuffer> hitColliders_{};
};

class UnetNetworkPlayerDistanceChecker final : public UnetNetworkChecker {
  KORVANE_DECLARE_TYPE(UnetNetworkPlayerDistanceChecker, UnetNetworkChecker, "Korvane.UnetNetworkPlayerDistanceChecker")

 public:
  float visDistance = 40;

  bool ObtainObservers(std::set<engine::NetworkConnection*>& set, bool initial) override;

  static void DeclareFields(engine::Fields<UnetNetworkPlayerDistanceChecker>& f) {
    f.Field("visDistance", &UnetNetworkPlayerDistanceChecker::visDistance);
  }

 private:
  std::vector<engine::NetworkIdentity*> players_;
};

}  // namespace Korvane
