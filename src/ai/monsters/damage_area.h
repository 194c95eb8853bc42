#pragma once
// DamageDealerDOT: a trigger volume that a zombie drops under itself (acid, a burning patch):
// until it expires it hits every damage receiver inside it with the same regional damage at a
// fixed interval, sparing the dropper's own team (team 0 spares nobody). The receivers are the
// ones the last physics step found inside, each once however many colliders it has there.
//
// With networkSpawn the area lives on the network: the server spawns and destroys it and the
// clients' copies are never set up (they deal nothing). Without it each machine that plays the
// drop makes its own copy; only the server's deals damage unless damageReceiverAuthoritative
// lets every copy hand it to the receivers (which decide what to do with it). Nothing of it is
// replicated. Main thread only.

#include <map>
#include <vector>

#include "combat/damage_interfaces.h"
#include "engine/core/behaviour.h"
#include "engine/physics/physics.h"

namespace Korvane {

class DamageDealerDOT : public engine::Behaviour, public engine::ITriggerHandler {
  KORVANE_DECLARE_TYPE(DamageDealerDOT, engine::Behaviour, "Korvane.DamageDealerDOT")

 public:
  // ---- set on the template
  bool networkSpawn = false;
  bool damageReceiverAuthoritative = false;

  // lifeTime is the area's duration; it becomes the absolute time of its expiry.
  void Setup(IDamageDealer* damageDealer, float damage, float damageInterval, float lifeTime);
  IDamageDealer* damageDealer() const { return damageDealer_.Get(); }
  float damage() const { return damage_; }
  float damageInterval() const { return damageInterval_; }
  float lifeTime() const { return lifeTime_; }
  const std::vector<InterfaceRef<IDamageReceiver>>& damageReceivers() const { return damageReceivers_; }

  // A collider inside at a physics step: its first step reports it as entering, later ones as
  // staying; both count, so that the first tick already sees who stood in the drop.
  void OnTriggerEnter(engine::Collider* other) override { OnTriggerStay(other); }
  void OnTriggerStay(engine::Collider* other) override;

  static void DeclareFields(engine::Fields<DamageDealerDOT>& f) {
    f.Field("networkSpawn", &DamageDealerDOT::networkSpawn)
        .Field("damageReceiverAuthoritative", &DamageDealerDOT::damageReceiverAuthoritative);
  }

 protected:
  void Start() override;
  void Update() override;
  void FixedUpdate() override;

 private:
  std::vector<InterfaceRef<IDamageReceiver>> damageReceivers_;
  std::map<int, InterfaceRef<IDamageReceiver>> damageReceiversDictionary_;
  InterfaceRef<IDamageDealer> damageDealer_;
  float damage_ = 0;
  float damageInterval_ = 0;
  float lifeTime_ = 0;
  float nextDamageTime_ = 0;
};

}  // namespace Korvane
