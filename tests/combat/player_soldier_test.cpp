// The player soldier's life: damage it refuses, death with the ragdoll's push by kill kind,
// the local player's respawn and life count, and another player's soldier that follows its
// replicated health and keyframes.

#include "combat/player_soldier.h"

#include <memory>
#include <vector>

#include "character/equipment/player_inventory.h"
#include "combat/grenade.h"
#include "combat/grenade_manager.h"
#include "content/items/databases.h"
#include "content/templates/spawnable_prefab_manager.h"
#include "grenade_support.h"

namespace Korvane::combattest {
namespace {

using engine::Vector3;

// The soldier template and the melee test's units sit on this layer, and the grenade content is
// built with the same value, so the two must stay equal.
constexpr int kBodyLayer = kTargetLayer;
constexpr std::uint32_t kBlastItemID = 77;

class SoldierRecord : public engine::Behaviour, public IPlayerProperties {
  KORVANE_TYPE(SoldierRecord, engine::Behaviour, "CombatTest.SoldierRecord")

 public:
  // Zero means no team in the melee test below, where a soldier with team 0 may pick another unit
  // of team 0.
  std::int8_t team = 0;
  std::int8_t soldierTeamID() const override { return team; }
  std::string soldierName() const override { return "soldier"; }
  int soldierCharacterType() const override { return 0; }
};

// What the soldier asked of its ragdoll.
class RecordingRagdoll : public engine::Behaviour, public ISoldierRagdoll {
  KORVANE_TYPE(RecordingRagdoll, engine::Behaviour, "CombatTest.RecordingRagdoll")

 public:
  bool ragdolled = false;
  std::vector<std::optional<Vector3>> switches;  // an impulse, or none
  int animated = 0;
  bool IsRagdolled() const override { return ragdolled; }
  // The empty emplace_back() appends an optional without a value, so a fall without a push is
  // still recorded and can be told apart from no fall at all.
  void SwitchToRagdolledState() override { ragdolled = true, switches.emplace_back(); }
  void SwitchToRagdolledState(Vector3 impulse) override { ragdolled = true, switches.emplace_back(impulse); }
  // The list of switches is kept here on purpose of its readers: the wrap test looks back over
  // several deaths, so a test that wants only its own falls has to clear the list first.
  void SwitchToAnimatedState() override { ragdolled = false, ++animated; }
  void UpdateRagdoll() override {}
};

class SoldierBody : public engine::Behaviour, public IDamageable {
  KORVANE_TYPE(SoldierBody, engine::Behaviour, "CombatTest.SoldierBody")

 public:
  // The soldier is looked up at each call, so it does not matter that the template adds this
  // component before PlayerSoldier.
  IDamageReceiver* GetDamageReceiver() const override { return GetComponent<PlayerSoldier>(); }
};

// A killer with every kind of item.
class Killer : public engine::Behaviour, public IDamageDealer {
  KORVANE_TYPE(Killer, engine::Behaviour, "CombatTest.Killer")

 public:
  // Stays null until SetUp fills it in each world with that world's own item.
  const GrenadeItem* grenade = nullptr;
  MeleeWeaponItem melee;
  GenericWeaponItem gun;
  engine::NetworkIdentity* networkIdentity() override { return GetComponent<engine::NetworkIdentity>(); }
  bool IsPlayer() const override { return false; }
  // Differs from the soldier's team 0, which lets the ammunition check tell whose team was passed
  // on.
  std::int8_t GetTeamID() const override { return 1; }
  UnitType GetUnitType() const override { return UnitType::Trash; }
  Health* GetHealthComp() override { return nullptr; }
  const WeaponItem* GetCurrentWeaponItem() const override { return &gun; }
  const MeleeWeaponItem* GetCurrentMeleeWeaponItem() const override { return &melee; }
  const GrenadeItem* GetCurrentGrenadeItem() const override { return grenade; }
  engine::Transform* GetTransform() const override { return transform(); }
  std::string GetName() const override { return "killer"; }
};

class AmmoRequests : public IDroppedAmmo {
 public:
  std::vector<std::int8_t> teams;
  // The amounts are checked inside the fake, so they hold for every request in any test. Only the
  // team is stored, one entry per request, which lets a test check both the number of requests and
  // their team.
  void RequestDropAmmo(Vector3, std::int8_t team, int primary, int secondary, int grenades) override {
    EXPECT_EQ(primary, 2);
    EXPECT_EQ(secondary, 2);
    EXPECT_EQ(grenades, 0);
    teams.push_back(team);
  }
};

class SoldierLife : public ::testing::Test {
 protected:
  // These are indices into the driver's worlds and into every two-element array of the fixture,
  // where each world keeps its own templates, items and managers.
  static constexpr int kServer = 0;
  static constexpr int kClient = 1;

  template <class F>
  auto In(int world, F&& f) {
    // Runs f with the given world current and hands its result back. Lookups such as
    // GrenadeManager::instance() answer for the current world, so reading them outside In could
    // give the other side's object.
    return InWorld(d_, world, std::forward<F>(f));
  }
  // Tests the predicate before each step, so one that already holds costs no frame, and once more
  // after the last step. With the default it gives up after 600 steps and returns false, so a
  // message that never arrives fails the test and does not hang it.
  bool Pump(const std::function<bool()>& pred, int frames = 600) {
    for (int frame = 0; frame < frames; ++frame) {
      if (pred()) return true;
      d_.Step();
    }
    return pred();
  }

  void SetUp() override {
    hub_ = engine::MemoryTransport::NewHub();
    for (int i = 0; i < d_.size(); ++i) {
      d_.MakeCurrent(i);
      // Both transports join the same hub, which is how client and server reach each other inside
      // one process.
      engine::NetworkTransport::SetActive(std::make_shared<engine::MemoryTransport>(hub_));
      GrenadeContent content = MakeGrenadeContent(kBlastItemID, kBodyLayer);
      items_[i] = content.item;
      grenadesTemplate_[i] = content.managerTemplate;
      databases_[i] = std::move(content.database);

      // The templates get a scene of their own, apart from the live objects that are instantiated
      // from them.
      engine::Scene sleeping = engine::World::Current().CreateScene("soldier-templates", {}, -1, false);
      auto* soldier = engine::GameObject::Create("Soldier", sleeping);
      soldier->SetLayer(kBodyLayer);
      soldier->AddComponent<engine::NetworkIdentity>();
      soldier->AddComponent<SoldierRecord>();
      soldier->AddComponent<TestPlayerHealth>();
      soldier->AddComponent<TestDealingHandler>();
      soldier->AddComponent<RecordingRagdoll>();
      soldier->AddComponent<PlayerInventory>();
      auto* capsule = soldier->AddComponent<engine::CapsuleCollider>();
      capsule->radius = 0.3f;
      capsule->height = 2;
      soldier->AddComponent<SoldierBody>();
      soldier->AddComponent<PlayerSoldier>();
      // Both worlds run this loop and register the same prefabs, because the client has to build
      // its own copy of whatever the server spawns.
      engine::ClientScene::RegisterPrefab(soldier);
      auto* killer = engine::GameObject::Create("Killer", sleeping);
      killer->AddComponent<engine::NetworkIdentity>();
      killer->AddComponent<Killer>();
      engine::ClientScene::RegisterPrefab(killer);
      killerTemplate_[i] = killer;
      managers_[i] = engine::GameObject::Create("manager")->AddComponent<engine::NetworkManager>();
      managers_[i]->playerPrefab = soldier;
      SetCombatMatch(&match_[i]);
      SetDroppedAmmo(&ammo_[i]);
    }
    // Port 0 leaves the choice to the transport, so the number the client needs is read back from
    // listenPort() once the server is up.
    In(kServer, [&] { ASSERT_TRUE(managers_[kServer]->StartServer(0, 4)); });
    const int port = In(kServer, [] { return engine::NetworkServer::listenPort(); });
    // The health handlers go on the connection as soon as StartClient returns it, before any
    // further step can deliver a message to it.
    In(kClient, [&] { CharacterHealth::RegisterHandlers(managers_[kClient]->StartClient("127.0.0.1", port)); });
    // The client's soldier exists only after the connection, the player request and the spawn have
    // gone back and forth. Its netId is the key by which ServerCopy() finds the same soldier on
    // the other side, so it can be read only now.
    ASSERT_TRUE(Pump([&] { return Own() != nullptr; }));
    netId_ = In(kClient, [&] { return Own()->networkIdentity()->netId(); });
    In(kServer, [&] {
      engine::NetworkServer::Spawn(engine::Object::Instantiate(grenadesTemplate_[kServer]));
      auto* killer = engine::Object::Instantiate(killerTemplate_[kServer]);
      // The ragdoll test relies on this place: a soldier at z = 0 has the killer straight behind
      // it at z = -3.
      killer->transform()->SetPosition({0, 1, -3});
      killer->GetComponent<Killer>()->grenade = items_[kServer];
      engine::NetworkServer::Spawn(killer);
      killerNetId_ = killer->GetComponent<engine::NetworkIdentity>()->netId();
    });
    // Killer and grenade manager were spawned on the server just now, so the tests must not start
    // until the client has built both.
    ASSERT_TRUE(Pump([&] { return ClientKiller() && In(kClient, [] { return GrenadeManager::instance() != nullptr; }); }));
    // The field is a plain pointer that nothing replicates, and each world has its own item
    // objects, so the client's killer is given the client's item.
    In(kClient, [&] { ClientKiller()->grenade = items_[kClient]; });
  }

  void TearDown() override {
    // Counts down so that the client leaves before its server stops. The match, ammunition and
    // database pointers are cleared in each world because they refer to members that die with the
    // fixture.
    for (int i = d_.size() - 1; i >= 0; --i)
      In(i, [&] {
        SetCombatMatch(nullptr);
        SetDroppedAmmo(nullptr);
        if (i == kServer) managers_[i]->StopServer();
        else managers_[i]->StopClient();
        ItemDatabase::SetInstance(nullptr);
      });
    d_.Step();
  }

  PlayerSoldier* Own() {
    return In(kClient, [] {
      const auto& players = engine::ClientScene::localPlayers();
      // Null until there is exactly one valid local player, which is what SetUp polls for. The
      // cast is needed because both returns of the lambda must deduce the same type.
      if (players.size() != 1 || !players[0].IsValid()) return static_cast<PlayerSoldier*>(nullptr);
      return players[0].gameObject->GetComponent<PlayerSoldier>();
    });
  }
  PlayerSoldier* ServerCopy() {
    return In(kServer, [&] {
      auto* identity = engine::NetworkServer::FindLocalObject(netId_);
      return identity ? identity->GetComponent<PlayerSoldier>() : nullptr;
    });
  }
  Killer* ClientKiller() {
    return In(kClient, [&] {
      auto* identity = engine::ClientScene::FindLocalObject(killerNetId_);
      return identity ? identity->GetComponent<Killer>() : nullptr;
    });
  }
  Killer* ServerKiller() {
    // The lookup is dereferenced without a check, so this may be called only after SetUp has
    // spawned the killer.
    return In(kServer, [&] { return engine::NetworkServer::FindLocalObject(killerNetId_)->GetComponent<Killer>(); });
  }
  static RecordingRagdoll* Ragdoll(PlayerSoldier* s) { return s->GetComponent<RecordingRagdoll>(); }
  static PlayerHealth* HealthOf(PlayerSoldier* s) { return s->playerHealth(); }
  // The server kills the client's soldier, then the client asks to respawn and does.
  void DieAndRespawn() {
    In(kServer, [&] { HealthOf(ServerCopy())->SyncDie(); });
    // Death starts on the server and reaches the client some frames later, so the respawn is
    // requested only once the client's own flag is set. The second wait lets a caller look at the
    // new life straight away.
    ASSERT_TRUE(Pump([&] { return In(kClient, [&] { return Own()->isDead; }); }));
    In(kClient, [&] { Own()->RequestRespawn(); });
    ASSERT_TRUE(Pump([&] { return In(kClient, [&] { return !Own()->isDead; }); }));
  }

  // Being declared first, the driver is destroyed last, so both worlds outlive the members below
  // it.
  engine::testing::MultiDriver d_{2};
  std::shared_ptr<engine::MemoryHub> hub_;
  engine::NetworkManager* managers_[2] = {};
  TestMatch match_[2];
  AmmoRequests ammo_[2];
  std::unique_ptr<ItemDatabase> databases_[2];
  GrenadeItem* items_[2] = {};
  engine::GameObject* killerTemplate_[2] = {};
  engine::GameObject* grenadesTemplate_[2] = {};
  std::uint32_t netId_ = 0;
  std::uint32_t killerNetId_ = 0;
};

TEST_F(SoldierLife, TheLocalPlayersLifeIsEmptyUntilItsFirstRespawnThenCountsUpAndWraps) {
  In(kClient, [&] {
    EXPECT_FALSE(Own()->life.has_value());
    // While life is empty, GetLifeId() falls back to the id kept by the health component.
    EXPECT_EQ(Own()->GetLifeId(), HealthOf(Own())->lifeId());
  });
  DieAndRespawn();
  In(kClient, [&] {
    // The first respawn gives 0 and not 1: the empty value turns into the start of the count, and
    // only later respawns add one.
    EXPECT_EQ(Own()->life, std::optional<std::uint8_t>(0));
    EXPECT_EQ(Ragdoll(Own())->animated, 1);
    EXPECT_FALSE(Ragdoll(Own())->ragdolled);
  });
  DieAndRespawn();
  In(kClient, [&] { EXPECT_EQ(Own()->life, std::optional<std::uint8_t>(1)); });
  // Jumps to the end of the range, as 255 is the largest uint8_t. The next respawn has to give 0
  // as a real value and must not look like the empty state from before the first respawn.
  In(kClient, [&] { Own()->life = 255; });
  DieAndRespawn();
  In(kClient, [&] {
    EXPECT_EQ(Own()->life, std::optional<std::uint8_t>(0));
    // Deaths without a killer fall without a push and drop nothing.
    for (const auto& s : Ragdoll(Own())->switches) EXPECT_FALSE(s.has_value());
  });
  EXPECT_TRUE(ammo_[kClient].teams.empty());
}

TEST_F(SoldierLife, ASecondDeathNoticeOfTheSameLifeChangesNothing) {
  In(kServer, [&] { HealthOf(ServerCopy())->SyncDie(); });
  ASSERT_TRUE(Pump([&] { return In(kClient, [&] { return Own()->isDead; }); }));
  In(kClient, [&] {
    // The number of ragdoll switches is compared because isDead would read true whether or not the
    // second notice was acted on. Both overloads of Die() are tried on the soldier that is already
    // dead.
    const std::size_t switches = Ragdoll(Own())->switches.size();
    Own()->Die();
    Own()->Die(nullptr, KillInfo{}, 3);
    EXPECT_EQ(Ragdoll(Own())->switches.size(), switches);
  });
}

TEST_F(SoldierLife, DamageIsRefusedWhileInvulnerableAndOnceTheMatchIsOverAndRegionalDamageAnswersFalse) {
  struct Case {
    const char* name;
    bool invulnerable, over, regional;
    bool answer, lands;
  } cases[] = {{"playing", false, false, false, true, true},
               {"invulnerable", true, false, false, false, false},
               {"after the match", false, true, false, false, false},
               {"regional", false, false, true, false, true}};
  // The answer and the effect are separate columns because they can differ: a regional hit of 30
  // takes health off and still returns false.
  for (const Case& c : cases) {
    In(kServer, [&] {
      PlayerSoldier* s = ServerCopy();
      // Refilled for each case, because an earlier hit may have landed and the check below reads
      // any value under 200 as damage.
      HealthOf(s)->SetHealth(200);
      s->invelnerable = c.invulnerable;
      match_[kServer].over = c.over;
      const bool answer = c.regional ? s->TakeRegionalDamage(30, ServerKiller()) : s->TakeDamage(30, ServerKiller());
      EXPECT_EQ(answer, c.answer) << c.name;
      EXPECT_EQ(HealthOf(s)->health() < 200, c.lands) << c.name;
      s->invelnerable = false;
      match_[kServer].over = false;
    });
  }
}

TEST_F(SoldierLife, TheRagdollIsPushedAwayFromTheKillerOrItsBlastAndTheVictimDropsAmmunition) {
  struct Case {
    const char* name;
    KillInfo info;
    bool pushed;
  } cases[] = {{"shot", KillInfo{}, true},
               {"melee", [] { KillInfo k; k.meleeKill = true; return k; }(), true},
               {"explosion without a blast of the killer", [] { KillInfo k; k.explosionKill = true; return k; }(), false}};
  for (const Case& c : cases) {
    In(kClient, [&] {
      PlayerSoldier* s = Own();
      s->transform()->SetPosition({0, 1, 0});
      Ragdoll(s)->switches.clear();
      // Called directly and not through a death, so one living soldier can go through all the
      // cases. In the explosion case this killer has no exploded grenade on record, so there is no
      // point to push away from.
      s->SwitchToRagdolledState(ClientKiller(), c.info);
      ASSERT_FALSE(Ragdoll(s)->switches.empty()) << c.name;
      const std::optional<Vector3> impulse = Ragdoll(s)->switches.back();
      ASSERT_EQ(impulse.has_value(), c.pushed) << c.name;
      // The killer stands at z = -3: the body goes towards +z, as hard as the item says.
      if (c.pushed) {
        // The strength comes from the item that fits the kind of kill. With both bodies at x = 0
        // and y = 1, the whole impulse lies on the z axis and its z equals killImpact.
        const float strength = c.info.meleeKill ? ClientKiller()->melee.killImpact : ClientKiller()->gun.killImpact;
        EXPECT_NEAR(impulse->z, strength, 1e-4f) << c.name;
        EXPECT_NEAR(impulse->x, 0, 1e-4f) << c.name;
      }
      // A suicide falls without a push.
      Ragdoll(s)->switches.clear();
      // The soldier is passed as its own killer, and even the shot and melee cases must then give
      // no impulse.
      s->SwitchToRagdolledState(s, c.info);
      EXPECT_FALSE(Ragdoll(s)->switches.back().has_value()) << c.name;
    });
  }
  In(kServer, [&] { HealthOf(ServerCopy())->SyncDie(ServerKiller(), KillInfo{}); });
  ASSERT_TRUE(Pump([&] { return In(kClient, [&] { return Own()->isDead; }); }));
  // Exactly one entry shows that the direct ragdoll calls above dropped nothing and that only the
  // real death did. The 1 is the killer's team, as the victim's is 0.
  EXPECT_EQ(ammo_[kClient].teams, std::vector<std::int8_t>{1});
}

TEST_F(SoldierLife, AGrenadeKillPushesTheBodyAwayFromWhereTheServersGrenadeExploded) {
  In(kServer, [&] {
    ServerCopy()->transform()->SetPosition({1.5f, 1, 0.5f});
    // Low enough for the blast to kill, so the death arrives through the ordinary grenade path and
    // no SyncDie() is needed.
    HealthOf(ServerCopy())->SetHealth(5);
    engine::GameObject* killer = ServerKiller()->gameObject();
    // Far off to the side, so that a push from the killer can be told from a push from the blast.
    // Away from a blast near the origin the flat direction is about (0.95, 0, 0.32), away from the
    // killer about (1, 0, 0.02). Their dot product is near 0.956, well under the 0.999 asked for
    // below.
    killer->transform()->SetPosition({-20, 1, 0});
    GrenadeManager::instance()->RequestThrowGrenade(ServerKiller(), items_[kServer], {0, 0.3f, 0},
                                                    engine::Quaternion::identity, Vector3::zero, Vector3::zero);
  });
  ASSERT_TRUE(Pump([&] { return In(kClient, [&] { return Own()->isDead; }); }));
  const Vector3 blast =
      In(kServer, [&] { return GrenadeManager::instance()->GetLastExplodedGrenadePosition(ServerKiller()).value(); });
  In(kClient, [&] {
    PlayerSoldier* s = Own();
    // The client works out the push itself, so it must hold exactly the position the server
    // recorded for this killer.
    EXPECT_EQ(GrenadeManager::instance()->GetLastExplodedGrenadePosition(ClientKiller()), std::optional<Vector3>(blast));
    const std::optional<Vector3> impulse = Ragdoll(s)->switches.back();
    ASSERT_TRUE(impulse.has_value());
    Vector3 away = s->transform()->position() - blast;
    // The impulse is expected to be level, so the height between blast and body is dropped before
    // the directions are compared.
    away.y = 0;
    EXPECT_GT(Vector3::Dot(impulse->normalized(), away.normalized()), 0.999f);
    EXPECT_NEAR(impulse->magnitude(), items_[kClient]->killImpact, 1e-3f);
  });
}

TEST_F(SoldierLife, AnotherPlayersSoldierDiesWithItsHealthAndRespawnsOnlyOnceAKeyframeSaysAlive) {
  // On the server the client's soldier is another process's: it follows its health there.
  In(kServer, [&] { HealthOf(ServerCopy())->SyncDie(); });
  ASSERT_TRUE(Pump([&] { return In(kServer, [&] { return ServerCopy()->isDead; }); }));
  In(kServer, [&] {
    PlayerSoldier* s = ServerCopy();
    const std::uint8_t dead = s->GetLifeId();
    // Set by hand in place of a keyframe in which the owner still reports itself dead.
    s->syncIsDead = true;
    Health::SyncRespawnAll();
    // These two make the wait below meaningful: the health has already begun a new life with
    // points in it, so only the replicated flag can be holding the soldier down.
    ASSERT_NE(HealthOf(s)->lifeId(), dead);
    ASSERT_GT(HealthOf(s)->health(), 0u);
  });
  for (int i = 0; i < 20; ++i) d_.Step();
  EXPECT_TRUE(In(kServer, [&] { return ServerCopy()->isDead; }));
  In(kServer, [&] { ServerCopy()->syncIsDead = false; });
  ASSERT_TRUE(Pump([&] { return In(kServer, [&] { return !ServerCopy()->isDead; }); }));
  // A copy takes its life id from the health component, unlike the local player, which counts its
  // own from 0.
  In(kServer, [&] { EXPECT_EQ(ServerCopy()->life, std::optional<std::uint8_t>(HealthOf(ServerCopy())->lifeId())); });
}

TEST_F(SoldierLife, AGrenadeIsThrownDownTheCameraRayOnlyWhileOneIsLeftAndOnlyByItsOwner) {
  // The loadout's grenade, as the server's copy carries it too.
  In(kServer, [&] { ServerCopy()->playerInventory()->inventoryData().grenade = items_[kServer]; });
  In(kClient, [&] {
    PlayerSoldier* s = Own();
    s->transform()->SetPositionAndRotation({0, 0, 0}, engine::Quaternion::identity);
    s->playerInventory()->inventoryData().grenade = items_[kClient];
    s->playerInventory()->SetGrenadeAmount(items_[kClient], 1);
    // At the height of the hand and straight ahead, so the ray is (0, 0, 1) before the lift.
    s->aimTarget = {0, 1.5f, 40};
    EXPECT_TRUE(s->CanThrowGrenade());
    s->ThrowGrenade({0, 1.5f, 0.5f});
    // Without a camera the ray starts at the hand: straight at the aim, lifted by 0.15.
    Grenade* grenade = GrenadeManager::instance()->GetLocalGrenade(0);
    ASSERT_NE(grenade, nullptr);
    EXPECT_EQ(grenade->damageDealer(), Own());
    // Exact equality works because no frame runs between the throw and this check, so physics has
    // not moved the grenade yet.
    EXPECT_EQ(grenade->transform()->position(), (Vector3{0, 1.5f, 0.5f}));
    // The lift is added before normalizing, so it tilts the throw without making it faster: (0,
    // 0.15, 1) becomes about (0, 0.148, 0.989), and the speed stays throwVelocity.
    const Vector3 expected = Vector3{0, 0.15f, 1}.normalized() * items_[kClient]->throwVelocity;
    EXPECT_NEAR(Vector3::Distance(grenade->rigidbody()->velocity(), expected), 0, 1e-3f);
    EXPECT_EQ(s->playerInventory()->GetCurrentGrenadeAmount(), 0);
    EXPECT_FALSE(s->CanThrowGrenade());
    s->ThrowGrenade({0, 1.5f, 0.5f});  // none left: nothing happens
  });
  ASSERT_TRUE(Pump([&] { return In(kServer, [] { return GrenadeManager::instance()->nextGlobalGrenadeID() == 1; }); }));
  // The extra frames give a second throw time to arrive. If the empty-handed call had sent one,
  // the id would have moved on to 2.
  for (int i = 0; i < 10; ++i) d_.Step();
  EXPECT_EQ(In(kServer, [] { return GrenadeManager::instance()->nextGlobalGrenadeID(); }), 1u);
  In(kServer, [&] {
    PlayerSoldier* copy = ServerCopy();
    copy->playerInventory()->inventoryData().grenade = items_[kServer];
    // Three grenades in stock rule out an empty inventory as the reason, so the refusal comes from
    // this copy not being the owner's.
    copy->playerInventory()->SetGrenadeAmount(items_[kServer], 3);
    EXPECT_FALSE(copy->CanThrowGrenade());
  });
}

using MeleeCandidate = PlainReceiver;

TEST(MeleeTargeting, TheSmallestAngleWithinTheLimitWinsAmongUnblockedEnemies) {
  struct Candidate {
    float angle;  // degrees right of the face direction, two metres off
    std::int8_t team;
    bool dead;
    bool walled;
  };
  struct Case {
    const char* name;
    std::int8_t ownTeam;
    std::vector<Candidate> candidates;
    // An index into candidates in the order listed, not a rank by angle.
    int chosen;  // -1: none
  } cases[] = {
      {"the smaller angle", 1, {{30, 2, false, false}, {10, 2, false, false}}, 1},
      {"exactly at the limit", 1, {{45, 2, false, false}}, 0},
      {"past the limit", 1, {{46, 2, false, false}}, -1},
      {"a teammate is never chosen", 1, {{5, 1, false, false}, {20, 2, false, false}}, 1},
      {"without a team everyone is a candidate", 0, {{5, 0, false, false}}, 0},
      {"the dead are not", 1, {{5, 2, true, false}, {20, 2, false, false}}, 1},
      {"a wall hides the best", 1, {{5, 2, false, true}, {20, 2, false, false}}, 1},
  };
  for (const Case& c : cases) {
    // A fresh driver for each case, so units and walls of earlier cases cannot be found or block
    // the view.
    engine::testing::Driver driver;
    auto* go = engine::GameObject::Create("soldier");
    // Kept inactive while it is put together, so the team, detector and blocking layer are in
    // place before the soldier becomes active.
    go->SetActive(false);
    go->AddComponent<SoldierRecord>()->team = c.ownTeam;
    PlayerSoldier* soldier = go->AddComponent<PlayerSoldier>();
    auto* sensor = engine::GameObject::Create("sensor", go->transform());
    soldier->detector = engine::Ref<Detector>(sensor->AddComponent<Detector>());
    // Only layer 0 blocks. The walls keep the layer they were created with, while the units are
    // moved to kBodyLayer.
    soldier->meleeAttackBlockLayer = 1 << 0;
    go->SetActive(true);
    driver.Step();
    soldier->faceDirection = {0, 0, 1};
    std::vector<MeleeCandidate*> units;
    for (const Candidate& k : c.candidates) {
      // Turns a point two metres ahead about the vertical axis: 30 degrees gives about (1, 0,
      // 1.73).
      const Vector3 at = engine::Quaternion::AngleAxis(k.angle, Vector3::up) * Vector3{0, 0, 2};
      auto* unit = engine::GameObject::Create("unit");
      unit->SetLayer(kBodyLayer);
      unit->transform()->SetPosition(at);
      auto* capsule = unit->AddComponent<engine::CapsuleCollider>();
      capsule->radius = 0.2f;
      auto* candidate = unit->AddComponent<MeleeCandidate>();
      candidate->team = k.team;
      candidate->dead = k.dead;
      // The trigger event is delivered by hand, so the detector knows the unit at once without a
      // physics step. This happens for dead units and teammates too, which leaves the filtering to
      // the selection.
      soldier->detector->OnTriggerEnter(capsule);
      units.push_back(candidate);
      if (k.walled) {
        auto* wall = engine::GameObject::Create("wall");
        // Halfway to the unit and turned to face the soldier, with the box reaching from y = -0.1
        // to 1.9. It is only 0.2 wide, so the wall at 5 degrees leaves the unit at 20 degrees
        // visible: one metre out, that line passes about 0.26 from the wall's centre.
        wall->transform()->SetPositionAndRotation(at * 0.5f + Vector3{0, 0.9f, 0},
                                                  engine::Quaternion::AngleAxis(k.angle, Vector3::up));
        wall->AddComponent<engine::BoxCollider>()->size = {0.2f, 2, 0.1f};
      }
    }
    // The limit of 45 is inclusive: the unit at 45 degrees is taken and the one at 46 is not.
    soldier->SelectMeleeAttackTarget(3, 45);
    IDamageReceiver* want = c.chosen < 0 ? nullptr : units[static_cast<std::size_t>(c.chosen)];
    EXPECT_EQ(soldier->meleeTarget(), want) << c.name;
    if (want) {
      // The soldier stands at the origin and the units at y = 0, so a unit's normalized position
      // is already the level direction to it.
      const Vector3 flat = want->GetPosition().normalized();
      EXPECT_NEAR(Vector3::Distance(soldier->originalDirectionToMeleeTarget, flat), 0, 1e-4f) << c.name;
    }
  }
}

}  // namespace
}  // namespace Korvane::combattest
