// The roads of damage between a server and two clients: a client's shot reaches the server,
// applies with the gun's body-part factor and the victim's armour, kills with the kind and
// the assistant that every client learns; friendly fire, stale lives and bad input change
// nothing; respawns, spawn protection and recovery follow the match.
#include "road_support.h"

namespace Korvane::combattest {
namespace {

TEST_P(CombatRoad, ShotsApplyWithTheBodyPartFactorAndTheVictimsArmour) {
  struct Case {
    std::uint8_t part;
    bool aiming;
    std::int32_t armour;
    std::uint32_t loss;
  };
  const Case cases[] = {
      {BodyPart::Head, true, 0, 105},   // 100 × 1.5, then × 0.7 (a player's shot against no armour)
      {4, true, 0, 42},                 // lower leg: 60 × 0.7
      {BodyPart::Chest, false, 0, 31},  // 100 × 0.9 × 0.5 without aiming = 45, × 0.7 = 31.5 truncated
      {BodyPart::Chest, true, 300, 36}, // 90 × 0.4
  };
  In(kServer, [&] { ServerSoldier(kClientA).handler()->multiplier.nonAimingDamageMultiplier = 0.5f; });
  for (const auto& c : cases) {
    In(kServer, [&] {
      ServerSoldier(kClientB).health()->SetHealth(200);
      ServerSoldier(kClientB)->SetArmour(c.armour);
    });
    ASSERT_TRUE(ClientsAgree(kClientB));
    Shoot(kClientA, kClientB, c.part, c.aiming);
    ASSERT_TRUE(Pump([&] { return ServerHealth(kClientB) != 200; })) << int(c.part);
    EXPECT_EQ(ServerHealth(kClientB), 200 - c.loss) << int(c.part);
    EXPECT_TRUE(ClientsAgree(kClientB));
  }
  // The victim heard of the hits by notice, on the notices' channel.
  EXPECT_FALSE(In(kClientB, [&] { return Own(kClientB).health()->heard.empty(); }));
  EXPECT_EQ(BadMessages(kClientA), 0);
}

TEST_P(CombatRoad, DeathReachesBothClientsWithKillerAssistantAndKind) {
  Soldier bot = SpawnBot(1, 7);
  const std::uint32_t botId = In(kServer, [&] { return bot->networkIdentity()->netId(); });
  // A earns the assist: 90 × 0.7 = 63 of B's 200.
  Shoot(kClientA, kClientB, BodyPart::Chest, true);
  ASSERT_TRUE(Pump([&] { return ServerHealth(kClientB) == 137; }));
  // The bot (not a player: no armour factor) finishes B with a head shot of 150.
  In(kServer, [&] { bot.handler()->Shoot(ServerSoldier(kClientB).soldier, BodyPart::Head, true); });
  EXPECT_EQ(ServerHealth(kClientB), 0u);
  In(kServer, [&] {
    ASSERT_EQ(match_[kServer].kills.size(), 1u);
    EXPECT_EQ(match_[kServer].kills[0].killer, bot->networkIdentity());
    EXPECT_TRUE(match_[kServer].kills[0].info.headshot);
    ASSERT_EQ(match_[kServer].assists.size(), 1u);
    EXPECT_EQ(match_[kServer].assists[0], ServerSoldier(kClientA)->networkIdentity());
  });
  for (int client : {kClientA, kClientB}) {
    ASSERT_TRUE(Pump([&] { return In(client, [&] { return On(client, NetId(kClientB)).health()->deaths.size() == 1; }); }));
    In(client, [&] {
      const Death& death = On(client, NetId(kClientB)).health()->deaths[0];
      EXPECT_EQ(death.killer, On(client, botId).soldier);
      EXPECT_EQ(death.info, (KillInfo{.headshot = true}));
      EXPECT_EQ(On(client, NetId(kClientB)).health()->health(), 0u);
      ASSERT_EQ(match_[client].indicated.size(), 1u);
      EXPECT_EQ(match_[client].indicated[0].weapon, 7);
      EXPECT_EQ(match_[client].indicated[0].killer, On(client, botId)->networkIdentity());
    });
  }
  EXPECT_EQ(match_[kClientA].shownAssists, 1) << "the assistant's own client is told";
  EXPECT_EQ(match_[kClientB].shownAssists, 0);
}

TEST_P(CombatRoad, FriendlyFireIsRefusedWhileTheNoticeStillGoesOut) {
  In(kServer, [&] { ServerSoldier(kClientB)->team = 1; });
  Shoot(kClientA, kClientB, BodyPart::Chest, true);
  ASSERT_TRUE(Pump([&] { return In(kClientB, [&] { return Own(kClientB).health()->heard.size() == 1; }); }));
  EXPECT_EQ(ServerHealth(kClientB), 200u);
  EXPECT_TRUE(In(kServer, [&] { return ServerSoldier(kClientB).health()->damageHistoryList().empty(); }));
  // A computer-driven teammate's damage applies.
  Soldier bot = SpawnBot(1);
  In(kServer, [&] { bot.handler()->Shoot(ServerSoldier(kClientB).soldier, BodyPart::Chest, true); });
  EXPECT_EQ(ServerHealth(kClientB), 110u);
  // In team 0 (free for all) everybody's damage applies.
  In(kServer, [&] {
    ServerSoldier(kClientA)->team = 0;
    ServerSoldier(kClientB)->team = 0;
  });
  Shoot(kClientA, kClientB, BodyPart::Chest, true);
  ASSERT_TRUE(Pump([&] { return ServerHealth(kClientB) == 110 - 63; }));
}

// A boss's regional impact is judged by its victim's own phone, which reports the damage in
// the boss's name. Without a check the same report could name any unit the server owns (a
// fill-in, a plain soldier) and hand its team a kill: the server takes a regional report only
// in the name of a unit that strikes regions.
TEST_P(CombatRoad, ARegionalReportIsTakenOnlyInTheNameOfAUnitThatStrikesRegions) {
  Soldier bot = SpawnBot(2);
  const std::uint32_t botId = In(kServer, [&] { return bot->networkIdentity()->netId(); });
  const auto report = [&](float damage) {
    In(kClientA, [&] { Own(kClientA)->TakeRegionalDamage(damage, On(kClientA, botId).soldier); });
    Settle();
  };
  report(500);
  EXPECT_EQ(ServerHealth(kClientA), 200u) << "a lethal blow made up in a plain soldier's name";
  EXPECT_EQ(BadMessages(kClientA), 1);
  EXPECT_EQ(In(kServer, [&] { return bot.health()->health(); }), In(kServer, [&] { return bot.health()->GetMaxHealth(); }));
  // The same unit with regional attacks (on the server, where the judgement is made).
  In(kServer, [&] { bot->gameObject()->AddComponent<RegionStriker>(); });
  report(60);
  ASSERT_TRUE(Pump([&] { return ServerHealth(kClientA) == 140; }));
  EXPECT_EQ(BadMessages(kClientA), 1);
}

TEST_P(CombatRoad, AStaleLifeOrAnotherClientsDealerChangesNothing) {
  const std::uint32_t b = NetId(kClientB);
  // B dies and respawns into life 1 before A's shot at life 0 arrives.
  In(kServer, [&] {
    ServerSoldier(kClientB).health()->SyncDie();
    Health::SyncRespawnAll();
    EXPECT_EQ(ServerSoldier(kClientB).health()->lifeId(), 1);
  });
  auto shotAt = [&](TestDealingHandler* handler, std::uint32_t receiver, std::uint32_t lifeId) {
    handler->CallArguments();
    engine::NetworkWriter& args = handler->CallArguments();
    args.WritePackedUInt32(receiver);
    args.WritePackedUInt32(lifeId);
    args.WritePackedUInt32(BodyPart::Chest);
    args.Write(true);
    handler->SendCommand("DamageDealingHandler.CmdShoot");
  };
  In(kClientA, [&] { shotAt(Own(kClientA).handler(), b, 0); });
  Settle();
  EXPECT_EQ(ServerHealth(kClientB), 200u);
  EXPECT_EQ(BadMessages(kClientA), 0) << "a shot in flight across a respawn is no fault of the shooter";
  // A sends a shot as if from B's dealer: the server refuses it.
  In(kClientA, [&] { shotAt(On(kClientA, b).handler(), NetId(kClientA), 0); });
  Settle();
  EXPECT_EQ(ServerHealth(kClientA), 200u);
  EXPECT_EQ(BadMessages(kClientA), 1);
  // The same shot with the current life applies.
  In(kClientA, [&] { shotAt(Own(kClientA).handler(), b, 1); });
  ASSERT_TRUE(Pump([&] { return ServerHealth(kClientB) == 137; }));
}

TEST_P(CombatRoad, BadDamageInputIsRefusedAndCounted) {
  const std::uint32_t a = NetId(kClientA);
  const std::uint32_t b = NetId(kClientB);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Shot {
    std::string what;
    std::uint32_t receiver, lifeId, part;
  };
  const Shot shots[] = {
      {"unknown body part", b, 0, 55}, {"no receiver", 0, 0, 0}, {"unknown receiver", 99999, 0, 0},
      {"life identifier beyond a byte", b, 300, 0},
  };
  // A victim's own command naming its damage.
  struct Taken {
    std::string what;
    float damage;
    std::uint32_t dealer, part;
  };
  const Taken taken[] = {
      {"NaN", nan, b, 0},           {"negative", -5, b, 0},         {"infinite", inf, b, 0},
      {"unknown body part", 10, b, 60}, {"unknown dealer", 10, 99999, 0}, {"no dealer", 10, 0, 0},
      {"another client's player as dealer", 10, b, 0},
  };
  int expected = 0;
  for (const auto& s : shots) {
    In(kClientA, [&] {
      TestDealingHandler* h = Own(kClientA).handler();
      engine::NetworkWriter& args = h->CallArguments();
      args.WritePackedUInt32(s.receiver);
      args.WritePackedUInt32(s.lifeId);
      args.WritePackedUInt32(s.part);
      args.Write(true);
      h->SendCommand("DamageDealingHandler.CmdShoot");
    });
    Settle();
    EXPECT_EQ(BadMessages(kClientA), ++expected) << s.what;
  }
  for (const auto& t : taken) {
    In(kClientA, [&] {
      TestPlayerHealth* h = Own(kClientA).health();
      engine::NetworkWriter& args = h->CallArguments();
      args.Write(t.damage);
      args.WritePackedUInt32(t.dealer);
      args.WritePackedUInt32(t.part);
      h->SendCommand("CharacterHealth.CmdSyncTakeDamage");
    });
    Settle();
    EXPECT_EQ(BadMessages(kClientA), ++expected) << t.what;
  }
  EXPECT_EQ(ServerHealth(kClientA), 200u);
  EXPECT_EQ(ServerHealth(kClientB), 200u);
  // A victim's honest command applies: a server-owned dealer's blow simulated on its own peer.
  Soldier bot = SpawnBot(2);
  const std::uint32_t botId = In(kServer, [&] { return bot->networkIdentity()->netId(); });
  In(kClientA, [&] { Own(kClientA)->TakeDamage(30, On(kClientA, botId).soldier, BodyPart::Chest); });
  ASSERT_TRUE(Pump([&] { return ServerHealth(kClientA) == 170; }));
  EXPECT_EQ(BadMessages(kClientA), expected);
  (void)a;
}

TEST_P(CombatRoad, RespawnGoesThroughTheMatchAndIsRefusedOnceItEnded) {
  auto kill = [&] {
    In(kServer, [&] { ServerSoldier(kClientB).health()->SyncDie(); });
    ASSERT_TRUE(ClientsAgree(kClientB));
  };
  kill();
  In(kClientB, [&] { Own(kClientB).health()->RequestRespawn(); });
  ASSERT_TRUE(Pump([&] { return ServerHealth(kClientB) == 200; }));
  ASSERT_TRUE(ClientsAgree(kClientB));
  EXPECT_EQ(In(kClientB, [&] { return Own(kClientB).health()->lifeId(); }), 1);
  EXPECT_FALSE(In(kClientB, [&] { return Own(kClientB).health()->requestingRespawn(); }));

  // The rule says no: the owner hears it and may ask again later.
  match_[kServer].allowRespawn = false;
  kill();
  In(kClientB, [&] { Own(kClientB).health()->RequestRespawn(); });
  ASSERT_TRUE(Pump([&] { return !In(kClientB, [&] { return Own(kClientB).health()->requestingRespawn(); }); }));
  EXPECT_EQ(ServerHealth(kClientB), 0u);

  // Once the match has ended the owner does not ask, and a client that asks anyway is refused.
  match_[kServer].allowRespawn = true;
  match_[kServer].over = true;
  match_[kClientB].over = true;
  In(kClientB, [&] { Own(kClientB).health()->RequestRespawn(); });
  EXPECT_FALSE(In(kClientB, [&] { return Own(kClientB).health()->requestingRespawn(); }));
  In(kClientB, [&] {
    Own(kClientB).health()->CallArguments();
    Own(kClientB).health()->SendCommand("Health.CmdRespawn");
  });
  Settle();
  EXPECT_EQ(ServerHealth(kClientB), 0u);
}

TEST_P(CombatRoad, APaidRespawnWaitsForItsChargeAndASecondRequestMeanwhileIsRefused) {
  match_[kServer].paidRespawn = true;
  match_[kServer].deferPaid = true;
  In(kServer, [&] { ServerSoldier(kClientB).health()->SyncDie(); });
  ASSERT_TRUE(ClientsAgree(kClientB));
  In(kClientB, [&] { Own(kClientB).health()->RequestRespawn(); });
  ASSERT_TRUE(Pump([&] { return match_[kServer].pendingPaid.size() == 1; }));
  // A second request while the charge is open (a client that does not wait) is refused.
  In(kClientB, [&] {
    Own(kClientB).health()->CallArguments();
    Own(kClientB).health()->SendCommand("Health.CmdRespawn");
  });
  Settle();
  EXPECT_EQ(match_[kServer].pendingPaid.size(), 1u);
  In(kServer, [&] { match_[kServer].pendingPaid[0](true); });
  EXPECT_EQ(ServerHealth(kClientB), 200u);
  ASSERT_TRUE(ClientsAgree(kClientB));
}

TEST_P(CombatRoad, SpawnProtectionHoldsItsTimeAndAttackingEndsItOnlyOutsidePvp) {
  match_[kServer].invulnerableAfterRespawn = 3;
  float respawnedAt = 0;
  auto respawnB = [&] {
    In(kServer, [&] {
      respawnedAt = engine::Time::time();
      ServerSoldier(kClientB).health()->SyncDie();
      ServerSoldier(kClientB).health()->RequestRespawn();
    });
    ASSERT_EQ(ServerHealth(kClientB), 200u);
    // Only the server counts the time down: a client's copy drops the flag at its next step.
    ASSERT_TRUE(In(kServer, [&] { return ServerSoldier(kClientB).health()->isInvulnerable(); }));
    ASSERT_TRUE(ClientsAgree(kClientB));
  };
  respawnB();
  Shoot(kClientA, kClientB, BodyPart::Chest, true);
  Settle();
  EXPECT_EQ(ServerHealth(kClientB), 200u) << "protected";
  // After its 3 s the protection is over.
  ASSERT_TRUE(Pump([&] { return !In(kServer, [&] { return ServerSoldier(kClientB).health()->isInvulnerable(); }); }));
  EXPECT_NEAR(In(kServer, [] { return engine::Time::time(); }) - respawnedAt, 3.0f, 0.05f);
  Shoot(kClientA, kClientB, BodyPart::Chest, true);
  ASSERT_TRUE(Pump([&] { return ServerHealth(kClientB) == 137; }));

  // In a cooperative match the protected player's first hit ends its protection...
  respawnB();
  Shoot(kClientB, kClientA, BodyPart::Chest, true);
  ASSERT_TRUE(Pump([&] { return ServerHealth(kClientA) == 137; }));
  EXPECT_FALSE(In(kServer, [&] { return ServerSoldier(kClientB).health()->isInvulnerable(); }));
  // ...in a player-against-player match it does not.
  match_[kServer].pvp = true;
  respawnB();
  Shoot(kClientB, kClientA, BodyPart::Chest, true);
  ASSERT_TRUE(Pump([&] { return ServerHealth(kClientA) == 74; }));
  EXPECT_TRUE(In(kServer, [&] { return ServerSoldier(kClientB).health()->isInvulnerable(); }));
}

TEST_P(CombatRoad, HealthRecoversOnlyAfterItsDelayAtLeastAPointAStep) {
  match_[kServer].recovery = true;
  match_[kServer].recoveryDelay = 2;
  match_[kServer].recoveryRate = 20;  // 0.4 a step of 0.02 s: the minimum of 1 applies
  Shoot(kClientA, kClientB, BodyPart::Chest, true);
  ASSERT_TRUE(Pump([&] { return ServerHealth(kClientB) == 137; }));
  const float hit = In(kServer, [&] { return ServerSoldier(kClientB).health()->lastTakeDamageTime(); });
  auto now = [&] { return In(kServer, [] { return engine::Time::time(); }); };
  while (now() < hit + 1.9f) d_.Step(0.02);
  EXPECT_EQ(ServerHealth(kClientB), 137u);
  while (now() < hit + 2.5f) d_.Step(0.02);
  // About 25 steps past the delay: 25 points, not 10.
  EXPECT_NEAR(static_cast<int>(ServerHealth(kClientB)), 137 + 25, 2);
  ASSERT_TRUE(Pump([&] { return ServerHealth(kClientB) == 200; }));
  ASSERT_TRUE(ClientsAgree(kClientB));
}

TEST_P(CombatRoad, MeleeBlowsShakeTheVictimsCameraByTheirStrength) {
  weapons_.clear();
  static MeleeWeaponItem knife;
  knife.damage = 40;
  In(kServer, [&] { ServerSoldier(kClientA)->melee = &knife; });
  for (std::uint8_t id : {0, 2}) {
    In(kClientA, [&] { Own(kClientA).handler()->MeleeAttack(On(kClientA, NetId(kClientB)).soldier, id); });
    ASSERT_TRUE(Pump([&] { return In(kClientB, [&] { return feedback_[kClientB].shakes.size() == (id == 0 ? 1u : 2u); }); }));
    for (int i = 0; i < 20; ++i) d_.Step();  // past the notices' spacing
  }
  EXPECT_EQ(feedback_[kClientB].shakes, (std::vector<int>{1, 2}));
  EXPECT_EQ(ServerHealth(kClientB), 200u - 2 * 28);  // 40 × 0.7 each
  EXPECT_EQ(In(kClientB, [&] { return Own(kClientB).health()->heard; }), (std::vector<std::string>{"melee 0", "melee 2"}));
}

// Blows judged on the server's positions: one at the window's reach lands, one across 50 m
// is refused quietly, and a frame of twenty lands no more than an animation strikes.
TEST_P(CombatRoad, ABlowBeyondItsReachOrFasterThanAnyAnimationIsRefused) {
  static MeleeWeaponItem knife;
  knife.damage = 40;  // 28 a blow after the intake
  In(kServer, [&] { ServerSoldier(kClientA)->melee = &knife; });
  const float reach = In(kServer, [&] {
    auto* infos = ServerSoldier(kClientA)->GetComponent<TestMeleeInfos>();
    return infos->GetMeleeAttackReach(infos->infos[0]);
  });
  auto blows = [&](int count, float distance) {
    In(kServer, [&] {
      ServerSoldier(kClientB)->transform()->SetPosition({0, 0, distance});
      ServerSoldier(kClientB).health()->SetHealth(200);
    });
    ASSERT_TRUE(ClientsAgree(kClientB));
    for (int i = 0; i < 60; ++i) d_.Step();  // the budget fills again
    In(kClientA, [&] {
      for (int i = 0; i < count; ++i) Own(kClientA).handler()->MeleeAttack(On(kClientA, NetId(kClientB)).soldier, 0);
    });
    Settle();
  };
  blows(1, reach);
  EXPECT_EQ(ServerHealth(kClientB), 200u - 28) << "at its reach";
  blows(1, 50);
  EXPECT_EQ(ServerHealth(kClientB), 200u) << "across 50 m";
  EXPECT_TRUE(ClientsAgree(kClientB));
  blows(20, reach / 2);
  const std::uint32_t lost = 200 - ServerHealth(kClientB);
  EXPECT_GT(lost, 0u);
  EXPECT_LE(lost, 28u * static_cast<std::uint32_t>(DamageDealingHandler::kMaxBlowsAtOnce)) << "twenty in one frame";
  EXPECT_TRUE(ClientsAgree(kClientB));
  EXPECT_EQ(BadMessages(kClientA), 0) << "fewer refusals than the margin";
}

TEST_P(CombatRoad, NoticesOfShotsAreSpacedThoseOfExplosionsAreNot) {
  Soldier bot = SpawnBot(1);
  In(kServer, [&] { bot.handler()->baseDamage = 10; });
  auto heard = [&] { return In(kClientB, [&] { return Own(kClientB).health()->heard; }); };
  In(kServer, [&] {
    for (int i = 0; i < 3; ++i) bot.handler()->Shoot(ServerSoldier(kClientB).soldier, BodyPart::Chest, true);
    for (int i = 0; i < 2; ++i) ServerSoldier(kClientB)->TakeExplosionDamage(1, bot.soldier);
  });
  Settle();
  EXPECT_EQ(heard(), (std::vector<std::string>{"shot", "explosion", "explosion"}));
  for (int i = 0; i < 15; ++i) d_.Step();  // 0.25 s
  In(kServer, [&] { bot.handler()->Shoot(ServerSoldier(kClientB).soldier, BodyPart::Chest, true); });
  Settle();
  EXPECT_EQ(heard().size(), 4u);
  // A dead player's late shot is dropped entirely: no damage, no notice.
  In(kServer, [&] { ServerSoldier(kClientA).health()->SyncDie(); });
  for (int i = 0; i < 15; ++i) d_.Step();
  const std::uint32_t before = ServerHealth(kClientB);
  Shoot(kClientA, kClientB, BodyPart::Chest, true);
  Settle();
  EXPECT_EQ(ServerHealth(kClientB), before);
  EXPECT_EQ(heard().size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(Memory, CombatRoad,
                         ::testing::Values(RoadCase{"Memory", false, false}, RoadCase{"Memory", false, true}), RoadName);

// On a host, whose own player the server tells of its hits at once.
class CombatRoadHost : public CombatRoad {};

TEST_P(CombatRoadHost, TheLocalPlayerSeesEveryHitAndHearsThemAtMostOnceInTheirCooldown) {
  Soldier bot = SpawnBot(2);
  GenericWeaponItem gun;
  gun.playTakeDamageSound = true;
  gun.takeDamageSound.id = 5;
  In(kServer, [&] {
    bot->weapon = &gun;
    TestSoldier* mine = engine::ClientScene::localPlayers()[0].gameObject->GetComponent<TestSoldier>();
    mine->GetComponent<TestPlayerHealth>()->takeShootDamageSound = 9;
    bot.handler()->Shoot(mine, BodyPart::Chest, true);
  });
  for (int i = 0; i < 6; ++i) d_.Step();  // 0.1 s
  In(kServer, [&] {
    TestSoldier* mine = engine::ClientScene::localPlayers()[0].gameObject->GetComponent<TestSoldier>();
    bot.handler()->Shoot(mine, BodyPart::Chest, true);
  });
  EXPECT_EQ(feedback_[kServer].directions, 2);
  EXPECT_EQ(feedback_[kServer].sounds, (std::vector<std::int64_t>{5, 9}));
  for (int i = 0; i < 6; ++i) d_.Step();
  In(kServer, [&] {
    TestSoldier* mine = engine::ClientScene::localPlayers()[0].gameObject->GetComponent<TestSoldier>();
    bot.handler()->Shoot(mine, BodyPart::Chest, true);
  });
  EXPECT_EQ(feedback_[kServer].sounds.size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(Memory, CombatRoadHost, ::testing::Values(RoadCase{"Memory", false, true}), RoadName);

// With the server's usual limit of refused messages.
class CombatRoadLimit : public CombatRoad {
 protected:
  CombatRoadLimit() { badMessageLimit_ = 8; }
};

TEST_P(CombatRoadLimit, AClientThatKeepsSendingBadDamageIsDisconnectedAtTheLimit) {
  for (int i = 0; i < 8; ++i) {
    In(kClientA, [&] {
      TestPlayerHealth* h = Own(kClientA).health();
      engine::NetworkWriter& args = h->CallArguments();
      args.Write(-1.0f);
      args.WritePackedUInt32(NetId(kClientB));
      args.WritePackedUInt32(0);
      h->SendCommand("CharacterHealth.CmdSyncTakeDamage");
    });
  }
  auto connected = [&](int client) {
    return In(client, [&] {
      engine::NetworkClient* c = managers_[client]->client();
      return c && c->isConnected();
    });
  };
  ASSERT_TRUE(Pump([&] { return !connected(kClientA); }));
  EXPECT_TRUE(connected(kClientB));
}

// Hits the server refuses as implausible are forgiven up to the margin, so that a poor
// connection never costs an honest player the match; a client that keeps sending them past
// it reaches the bad-message limit.
TEST_P(CombatRoadLimit, RefusedHitsCountOnlyPastTheMarginAndThenReachTheLimit) {
  In(kServer, [&] { ServerSoldier(kClientB)->transform()->SetPosition({0, 0, 50}); });
  auto blows = [&](int count) {
    In(kClientA, [&] {
      for (int i = 0; i < count; ++i) Own(kClientA).handler()->MeleeAttack(On(kClientA, NetId(kClientB)).soldier, 0);
    });
  };
  auto connected = [&](int client) {
    return In(client, [&] {
      engine::NetworkClient* c = managers_[client]->client();
      return c && c->isConnected();
    });
  };
  blows(static_cast<int>(DamageDealingHandler::kRefusalMargin));
  Settle();
  EXPECT_EQ(BadMessages(kClientA), 0);
  EXPECT_TRUE(connected(kClientA));
  EXPECT_EQ(ServerHealth(kClientB), 200u);
  blows(badMessageLimit_);
  ASSERT_TRUE(Pump([&] { return !connected(kClientA); }));
  EXPECT_TRUE(connected(kClientB));
}

INSTANTIATE_TEST_SUITE_P(Memory, CombatRoadLimit, ::testing::Values(RoadCase{"Memory", false, false}), RoadName);

// One road over the game's own transport on loopback sockets.
class CombatRoadUdp : public CombatRoad {};

TEST_P(CombatRoadUdp, AShotKillsOverRealSockets) {
  In(kServer, [&] { ServerSoldier(kClientB).health()->SetHealth(50); });
  ASSERT_TRUE(ClientsAgree(kClientB));
  Shoot(kClientA, kClientB, BodyPart::Head, true);
  ASSERT_TRUE(Pump([&] { return In(kClientB, [&] { return Own(kClientB).health()->deaths.size() == 1; }); }));
  In(kClientB, [&] {
    EXPECT_EQ(Own(kClientB).health()->deaths[0].killer, On(kClientB, NetId(kClientA)).soldier);
    EXPECT_TRUE(Own(kClientB).health()->deaths[0].info.headshot);
  });
}

INSTANTIATE_TEST_SUITE_P(Udp, CombatRoadUdp, ::testing::Values(RoadCase{"Udp", true, false}), RoadName);

}  // namespace
}  // namespace Korvane::combattest
