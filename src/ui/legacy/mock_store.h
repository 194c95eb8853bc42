#pragma once
// The legacy panels' stand-in for the master: FakeUserInventory (scene singleton) invents
// allUserTotal users and allClanTotal clans when it starts and keeps mock friend lists, clan
// profiles and the local player's mock balance. Nothing is stored or sent; draws come from the
// world's random source (engine::Random), so a test that seeds it gets the same set again.
// A drawn user whose number or ally code is taken is dropped, not drawn again. Main thread only.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/color.h"
#include "foundation/singleton.h"

namespace Korvane::UI {

class FakeUser;

struct FakeRequestAllies {
  std::shared_ptr<FakeUser> allie;
};

class FakeUser {
 public:
  FakeUser(std::int32_t userid, std::string playerName, std::int32_t iconID, std::int32_t level,
           std::chrono::system_clock::time_point lastActivityTime, std::int32_t allyCode, std::int32_t clanID)
      : userid_(userid), playerName_(std::move(playerName)), iconID_(iconID), level_(level),
        lastActivityTime_(lastActivityTime), allyCode_(allyCode), clanID_(clanID) {}

  std::int32_t userid() const { return userid_; }
  const std::string& playerName() const { return playerName_; }
  std::int32_t iconID() const { return iconID_; }
  std::int32_t level() const { return level_; }
  std::chrono::system_clock::time_point lastActivityTime() const { return lastActivityTime_; }
  std::int32_t allyCode() const { return allyCode_; }
  std::int32_t clanID() const { return clanID_; }
  std::vector<FakeRequestAllies>& fakeRequestAlliesList() { return fakeRequestAlliesList_; }

 private:
  std::int32_t userid_;
  std::string playerName_;
  std::int32_t iconID_, level_;
  std::chrono::system_clock::time_point lastActivityTime_;
  std::int32_t allyCode_, clanID_;
  std::vector<FakeRequestAllies> fakeRequestAlliesList_;
};

using FakeUserPtr = std::shared_ptr<FakeUser>;

class FakeClan {
 public:
  // `icon` is a sprite name, as images name their sprites.
  FakeClan(std::int32_t clanID, engine::Color color, std::string icon, std::string clanName,
           std::string clanDescription)
      : clanID_(clanID), icon_(std::move(icon)), color_(color), clanName_(std::move(clanName)),
        clanDescription_(std::move(clanDescription)) {}

  // "Already join!!" and no change when the user is a member already.
  void SetMember(const FakeUserPtr& user);
  void SetIcon(std::string icon) { icon_ = std::move(icon); }
  void SetIconColor(engine::Color color) { color_ = color; }
  void SetClanDescription(std::string text) { clanDescription_ = std::move(text); }

  std::int32_t clanID() const { return clanID_; }
  const std::string& icon() const { return icon_; }
  engine::Color color() const { return color_; }
  const std::vector<FakeUserPtr>& fakeUserList() const { return fakeUserList_; }
  const std::string& clanName() const { return clanName_; }
  const std::string& clanDescription() const { return clanDescription_; }
  int memberTotal() const { return static_cast<int>(fakeUserList_.size()); }

 private:
  std::int32_t clanID_;
  std::string icon_;
  engine::Color color_;
  std::vector<FakeUserPtr> fakeUserList_;
  std::string clanName_, clanDescription_;
};

using FakeClanPtr = std::shared_ptr<FakeClan>;

class FakeUserClanProfile {
 public:
  FakeUserClanProfile(std::int32_t userid, FakeClanPtr fakeClan) : userid_(userid), fakeClan_(std::move(fakeClan)) {}
  std::int32_t userid() const { return userid_; }
  const FakeClanPtr& fakeClan() const { return fakeClan_; }

 private:
  std::int32_t userid_;
  FakeClanPtr fakeClan_;
};

using FakeUserClanProfilePtr = std::shared_ptr<FakeUserClanProfile>;

}  // namespace Korvane::UI

struct RandomDateTime {
  // from + (to - from) x a uniform fraction in [0, 1), in clock ticks.
  static std::chrono::system_clock::time_point GetRandomDate(std::chrono::system_clock::time_point from,
                                                             std::chrono::system_clock::time_point to);
};

namespace Korvane::UI {

class FakeUserInventory : public Korvane::Singleton<FakeUserInventory> {
  KORVANE_DECLARE_TYPE(FakeUserInventory, engine::Behaviour, "Korvane.UI.FakeUserInventory")

 public:
  static constexpr const char* kUserPrefix = "MockPlayer";
  static constexpr const char* kClanPrefix = "MockClan";
  static constexpr const char* kDescriptionPrefix = "Mock clan description ";

  std::int32_t myID = 13;
  std::int32_t userBankAccount = 16000;
  std::vector<FakeUserPtr> fakeAllUserList, fakeFirendList, fakeFirendRequestList, fakeFirendWaitConfirmList;
  std::vector<FakeClanPtr> fakeClanList;
  std::vector<FakeUserClanProfilePtr> fakeUserClanProfileList;
  std::map<std::int32_t, FakeUserPtr> fakeUserIdDict, fakeUserCodeDict;
  std::vector<std::string> playerIconList, clanList, clanIconList;
  std::int32_t allUserTotal = 20;
  std::int32_t allClanTotal = 10;

  FakeUserPtr GetUserByID(std::int32_t id) const;
  FakeUserPtr GetUserByCode(std::int32_t code) const;
  bool hasUserCode(std::int32_t code) const { return fakeUserCodeDict.count(code) != 0; }
  FakeUserPtr GetRequestUserByIndex(int index) const;
  bool isResquestUserExist(const FakeUserPtr& user) const;
  bool isWaitConfirmUserExist(const FakeUserPtr& user) const;
  std::string GetPlayerIcon(int index) const;
  std::string GetClanName(int index) const;
  FakeClanPtr GetFakeClanByIndex(int index) const;
  FakeClanPtr GetFakeClan(std::int32_t clanID) const;
  FakeUserClanProfilePtr GetfakeUserClanProfileByUID(std::int32_t userID) const;
  bool IstFakeUserEmptyInClan(std::int32_t userID) const;

  void SetFakeFirendList(const FakeUserPtr& user);
  void RemoveFakeFirendList(const FakeUserPtr& user);
  void ClearFakeFirendList() { fakeFirendList.clear(); }
  void SetFakeFirendRequestList(const FakeUserPtr& user);
  void RemoveFakeFirendRequestList(const FakeUserPtr& user);
  void ClearFakeFirendRequestList(const FakeUserPtr& /*ignored*/ = nullptr) { fakeFirendRequestList.clear(); }
  void SetFakeFirendWaitConfrimtList(const FakeUserPtr& user);
  void RemoveFakeFirendWaitConfrimtList(const FakeUserPtr& user);
  void ClearFakeFirendWaitConfrimtList() { fakeFirendWaitConfirmList.clear(); }

  void SetFakeClan(const FakeClanPtr& clan);
  void SetFakeUserClanProfile(const FakeUserClanProfilePtr& profile);

  // Enters a drawn user; false (and nothing entered) when the user, its number or its ally
  // code is in the store already.
  bool AddDrawnUser(const FakeUserPtr& user);

  static void DeclareFields(engine::Fields<FakeUserInventory>& f) {
    f.Field("myID", &FakeUserInventory::myID)
        .Field("userBankAccount", &FakeUserInventory::userBankAccount)
        .Field("playerIconList", &FakeUserInventory::playerIconList)
        .Field("clanList", &FakeUserInventory::clanList)
        .Field("clanIconList", &FakeUserInventory::clanIconList)
        .Field("allUserTotal", &FakeUserInventory::allUserTotal)
        .Field("allClanTotal", &FakeUserInventory::allClanTotal);
  }

 protected:
  void Start() override;
};

}  // namespace Korvane::UI
