// The killer's client: the score feed lines, the medal and sound of each kind of kill and the
// kill texts, through the feeds the in-match screens install; nothing where no screen listens.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "content/items/effects.h"
#include "content/items/weapons.h"
#include "content/localization/localization_table.h"
#include "match/game_manager.h"
#include "match/match_feeds.h"
#include "match/match_worlds.h"
#include "match/pvp_game_rule.h"

namespace {

using Korvane::GameManager;
using Korvane::KillInfo;
using Korvane::MatchFeeds;
using match_test::kServer;

// World 1, where alpha plays. The feeds are installed in this world alone, so what the logs hold
// was shown on this client.
constexpr int kKillerPhone = 1;

class KillFeeds : public ::testing::Test {
 protected:
  // Gives the rule pointers to the fixture's own medals and sounds, so a test can tell which one
  // was shown by comparing addresses. The 99-player minimum keeps the match from starting, and the
  // 12 steps let both joins complete before the feeds are installed.
  void SetUp() override {
    auto rule = std::make_shared<Korvane::PvpGameRule>();
    rule->minPlayerCountToStart = 99;
    rule->killSound = &killSound;
    rule->meleeKillSound = &meleeSound;
    rule->killMedalFeed = &killMedal;
    rule->headshotMedalFeed = &headshotMedal;
    rule->meleeKillMedalFeed = &meleeMedal;
    rule->explosionKillMedalFeed = &explosionMedal;
    rule->killstreakMedalFeed = &streakMedal;
    m.StartServer(rule);
    m.Join(1, "alpha");
    m.Join(2, "bravo");
    m.Steps(12);
    m.In(kKillerPhone, [&] {
      auto& table = Korvane::LocalizationTable::instance();
      // Short terms make the expected lines easy to spell out; {0} and {1} stand for the names put
      // into the kill texts.
      table.SetTerm("killDescription", {"Kill"});
      table.SetTerm("meleeKillBonusDescription", {"Melee"});
      table.SetTerm("headshotBonusDescription", {"Headshot"});
      table.SetTerm("doubleKillBonusDescription", {"Double"});
      table.SetTerm("suicidePenaltyDescription", {"Suicide"});
      table.SetTerm("Assist", {"Assist"});
      table.SetTerm("beKilledDescription", {"{0} was killed"});
      table.SetTerm("suicideDescription", {"{0} killed themself"});
      table.SetTerm("killedDescription", {"{0} killed {1}"});
      MatchFeeds& feeds = MatchFeeds::Current();
      feeds.scoreFeed = [this](const std::string& text, std::int64_t score) { lines.push_back(text + " " + std::to_string(score)); };
      feeds.medalFeed = [this](const Korvane::MedalFeedItem& medal) { shown.push_back(&medal); };
      feeds.sound = [this](const Korvane::SoundItem& sound) { played.push_back(&sound); };
      feeds.killIndicator = [this](const std::string& text) { texts.push_back(text); };
    });
  }

  // Calls the manager directly in the killer's world, so the feeds are tested without any real
  // damage or network message.
  void Kill(std::int32_t item, KillInfo info) {
    m.In(kKillerPhone, [&] { GameManager::instance()->ShowPlayerKill(item, info); });
  }
  // Five bools in a row are easy to swap: the order is headshot, double kill, explosion, melee,
  // suicide.
  static KillInfo Info(bool headshot, bool doubleKill, bool explosion, bool melee, bool suicide) {
    KillInfo info;
    info.headshot = headshot;
    info.doubleKill = doubleKill;
    info.explosionKill = explosion;
    info.meleeKill = melee;
    info.suicide = suicide;
    return info;
  }
  // Reads the name from the item content, so the expected lines stay right if item 101 is renamed.
  std::string RifleName() { return m.In(kKillerPhone, [&] { return m.Item<Korvane::GenericWeaponItem>(kKillerPhone, 101)->itemName(); }); }

  Korvane::SoundItem killSound, meleeSound;
  Korvane::MedalFeedItem killMedal, headshotMedal, meleeMedal, explosionMedal, streakMedal;
  std::vector<std::string> lines, texts;
  std::vector<const Korvane::MedalFeedItem*> shown;
  std::vector<const Korvane::SoundItem*> played;
  // Declared last and so destroyed first: the rule points at the items above and the feed
  // callbacks write to the lists, which must outlive the worlds.
  match_test::MatchWorlds m{2};
};

TEST_F(KillFeeds, TheScoreFeedGivesTheKillThenEachBonusInOrderAndASuicideOnlyItsPenalty) {
  Kill(101, Info(true, true, false, true, false));
  // The kill and its bonuses arrive as separate lines, 100 + 25 + 50 + 50, in the order melee,
  // headshot, double, whatever the order of the flags.
  EXPECT_EQ(lines, (std::vector<std::string>{"[" + RifleName() + "] Kill 100", "Melee 25", "Headshot 50", "Double 50"}));
  lines.clear();
  // The headshot flag is set as well, to show that a suicide suppresses the kill line and its
  // bonuses.
  Kill(101, Info(true, false, false, false, true));
  EXPECT_EQ(lines, std::vector<std::string>{"Suicide -300"});
  lines.clear();
  m.In(kKillerPhone, [] { GameManager::instance()->ShowPlayerAssist(); });
  EXPECT_EQ(lines, std::vector<std::string>{"Assist 30"});
}

TEST_F(KillFeeds, EachKindOfKillShowsItsMedalAndSoundAndExplosionMedalsComeOneASecond) {
  struct Case {
    KillInfo info;
    std::vector<const Korvane::MedalFeedItem*> medals;
    std::vector<const Korvane::SoundItem*> sounds;
  };
  // The cases fix which flag wins: a headshot outranks melee for both medal and sound, while a
  // double kill adds the streak medal after the kill medal without a second sound.
  const Case cases[] = {
      {Info(true, false, false, true, false), {&headshotMedal}, {&killSound}},
      {Info(false, false, false, true, false), {&meleeMedal}, {&meleeSound}},
      {Info(false, false, false, false, false), {&killMedal}, {&killSound}},
      {Info(false, true, false, false, false), {&killMedal, &streakMedal}, {&killSound}},
      {Info(true, true, false, false, true), {}, {}},  // a suicide shows nothing
  };
  for (const Case& c : cases) {
    shown.clear();
    played.clear();
    Kill(101, c.info);
    EXPECT_EQ(shown, c.medals);
    EXPECT_EQ(played, c.sounds);
  }
  shown.clear();
  played.clear();
  // No time passes between these two calls, so the second falls within the one-second limit on
  // explosion medals.
  Kill(310, Info(false, false, true, false, false));
  Kill(310, Info(false, false, true, false, false));
  EXPECT_EQ(shown, std::vector<const Korvane::MedalFeedItem*>{&explosionMedal}) << "two within a second: one medal";
  EXPECT_TRUE(played.empty());
  // 30 steps of 0.05 s are 1.5 s, enough for the limit to lapse. The list is not cleared, so the
  // next medal makes two.
  m.Steps(30, 0.05);
  Kill(310, Info(false, false, true, false, false));
  EXPECT_EQ(shown.size(), 2u) << "a second later the next one shows";
}

TEST_F(KillFeeds, TheKillTextNamesKillerItemAndVictim) {
  m.In(kKillerPhone, [&] {
    GameManager* manager = GameManager::instance();
    auto* alpha = m.Props(kKillerPhone, "alpha")->networkIdentity();
    auto* bravo = m.Props(kKillerPhone, "bravo")->networkIdentity();
    manager->IndicateKill(alpha, bravo, 101, {});
    // An item of -1 stands for no item and selects the plain "killed" sentence in place of the
    // bracketed item name.
    manager->IndicateKill(alpha, bravo, -1, {});
    // The suicide flag takes precedence over the item: 101 is given, yet the text does not name
    // it.
    manager->IndicateKill(bravo, bravo, 101, Info(false, false, false, false, true));
    manager->IndicateKill(nullptr, bravo, -1, {});
    manager->IndicateKill(alpha, nullptr, 101, {});  // no victim record: nothing
  });
  // Five calls, four texts: the one without a victim adds nothing.
  EXPECT_EQ(texts, (std::vector<std::string>{"alpha [" + RifleName() + "] bravo", "alpha killed bravo",
                                             "bravo killed themself", "bravo was killed"}));
}

TEST_F(KillFeeds, NoScreenListensOnTheGameServerOrWithoutItsPanels) {
  m.In(kServer, [&] {
    // Feeds are installed in the server's world on purpose, so the empty lists show that the
    // server itself stays silent and not that nobody was listening.
    MatchFeeds& feeds = MatchFeeds::Current();
    feeds.scoreFeed = [this](const std::string& text, std::int64_t) { lines.push_back(text); };
    feeds.killIndicator = [this](const std::string& text) { texts.push_back(text); };
    GameManager::instance()->ShowPlayerKill(101, {});
    GameManager::instance()->IndicateKill(nullptr, m.Props(kServer, "bravo")->networkIdentity(), -1, {});
  });
  EXPECT_TRUE(lines.empty());
  EXPECT_TRUE(texts.empty());
  // Resetting leaves empty std::function members. Calling one would throw std::bad_function_call,
  // so each feed has to be tested before use.
  m.In(kKillerPhone, [] { MatchFeeds::Current() = {}; });
  Kill(101, Info(true, true, false, false, false));  // no panels: nothing, and no fault
  EXPECT_TRUE(lines.empty());
  EXPECT_TRUE(shown.empty());
}

}  // namespace
