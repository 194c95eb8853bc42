/*
 * Fills an in-memory store with random users and numbered clans, then answers lookups and list
 * changes on it. Start draws each user and passes it through AddDrawnUser, which keeps the user
 * list and the two lookup maps in step, while clans go through SetFakeClan. The small templates at
 * the top carry the list rules: identity is the shared pointer, not the content, and a bad index
 * gives an empty value. Lookups therefore report a miss as null or an empty string, and callers
 * must check before use.
 */
#include "ui/legacy/mock_store.h"

#include <algorithm>
#include <ctime>

#include "engine/core/debug.h"
#include "engine/core/random.h"

namespace {

template <class List, class Item>
bool Has(const List& list, const Item& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}
// Skips null and anything already held. Two separate objects with the same number both get in,
// since shared pointers compare by address.
template <class List, class Item>
void AppendOnce(List& list, const Item& item) {
  if (item && !Has(list, item)) list.push_back(item);
}
// Erases the first match only, and does nothing when there is none. The friend lists accept the
// same user twice, so two additions need two removals.
template <class List, class Item>
void RemoveOne(List& list, const Item& item) {
  auto it = std::find(list.begin(), list.end(), item);
  if (it != list.end()) list.erase(it);
}
// Returns a copy, or a default value when the index is negative or past the end: with three
// entries, index 3 gives a null pointer or an empty string.
template <class List>
auto At(const List& list, int index) -> typename List::value_type {
  return index >= 0 && index < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(index)]
                                                             : typename List::value_type{};
}

// Midnight local time, so the instant depends on the machine's time zone. tm counts years from
// 1900 (117 here) and months from 0 (9 is October); tm_isdst of -1 lets mktime work out daylight
// saving.
std::chrono::system_clock::time_point FirstOfOctober2017() {
  std::tm day{};
  day.tm_year = 2017 - 1900;
  day.tm_mon = 9;
  day.tm_mday = 1;
  day.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&day));
}

}  // namespace

std::chrono::system_clock::time_point RandomDateTime::GetRandomDate(std::chrono::system_clock::time_point from,
                                                                    std::chrono::system_clock::time_point to) {
  // With a span of 1000 ticks and a fraction of 0.25 the result is from + 250 ticks; the cast
  // drops any part of a tick.
  const auto span = (to - from).count();
  const double fraction = engine::Random::Fraction();
  return from + std::chrono::system_clock::duration(static_cast<std::chrono::system_clock::rep>(span * fraction));
}

namespace Korvane::UI {

// Changes the clan's own list only; the user's clanID and the clan profiles stay as they were.
void FakeClan::SetMember(const FakeUserPtr& user) {
  if (!user) return;
  if (Has(fakeUserList_, user)) {
    engine::Debug::Log("Already join!!");
    return;
  }
  fakeUserList_.push_back(user);
  engine::Debug::Log("Clan Joined" + user->playerName());
}

void FakeUserInventory::Start() {
  const auto from = FirstOfOctober2017();
  const auto now = std::chrono::system_clock::now();
  for (std::int32_t n = 1; n <= allUserTotal; ++n) {
    // Each draw advances the shared random source, so adding, removing or reordering draws changes
    // every later value for a given seed.
    const std::int32_t iconID = engine::Random::Range(0, 4);
    const std::int32_t level = engine::Random::Range(1, 100);
    const auto lastActivity = RandomDateTime::GetRandomDate(from, now);
    const std::int32_t allyCode = engine::Random::Range(10000, 99999);
    const std::int32_t clanID = engine::Random::Range(0, 4);
    AddDrawnUser(std::make_shared<FakeUser>(n, kUserPrefix + std::to_string(n), iconID, level, lastActivity, allyCode,
                                            clanID));
  }
  for (std::int32_t id = 1; id <= allClanTotal; ++id) {
    // An unset or short clanIconList yields an empty icon name here instead of a failure.
    const std::string icon = At(clanIconList, engine::Random::Range(0, 4));
    SetFakeClan(std::make_shared<FakeClan>(id, engine::Color::white, icon, kClanPrefix + std::to_string(id),
                                           kDescriptionPrefix + std::to_string(id)));
  }
}

// All checks come before the first insertion, so a refused user leaves no trace in the list or in
// either map.
bool FakeUserInventory::AddDrawnUser(const FakeUserPtr& user) {
  if (!user || Has(fakeAllUserList, user) || fakeUserIdDict.count(user->userid()) ||
      fakeUserCodeDict.count(user->allyCode()))
    return false;
  fakeAllUserList.push_back(user);
  fakeUserIdDict[user->userid()] = user;
  fakeUserCodeDict[user->allyCode()] = user;
  return true;
}

FakeUserPtr FakeUserInventory::GetUserByID(std::int32_t id) const {
  auto it = fakeUserIdDict.find(id);
  return it == fakeUserIdDict.end() ? nullptr : it->second;
}
FakeUserPtr FakeUserInventory::GetUserByCode(std::int32_t code) const {
  auto it = fakeUserCodeDict.find(code);
  return it == fakeUserCodeDict.end() ? nullptr : it->second;
}
FakeUserPtr FakeUserInventory::GetRequestUserByIndex(int index) const { return At(fakeFirendRequestList, index); }
bool FakeUserInventory::isResquestUserExist(const FakeUserPtr& user) const { return Has(fakeFirendRequestList, user); }
bool FakeUserInventory::isWaitConfirmUserExist(const FakeUserPtr& user) const {
  return Has(fakeFirendWaitConfirmList, user);
}
std::string FakeUserInventory::GetPlayerIcon(int index) const { return At(playerIconList, index); }
std::string FakeUserInventory::GetClanName(int index) const { return At(clanList, index); }
// Takes a position, not a clan number: on a list that Start filled from empty, index 0 holds clan
// 1.
FakeClanPtr FakeUserInventory::GetFakeClanByIndex(int index) const {
  engine::Debug::Log("fakeClanList" + std::to_string(fakeClanList.size()));
  return At(fakeClanList, index);
}
// The first clan with the number wins. Entries are used without a null check, which relies on
// SetFakeClan refusing null; code that writes to the public list directly must keep that rule.
FakeClanPtr FakeUserInventory::GetFakeClan(std::int32_t clanID) const {
  for (const auto& clan : fakeClanList)
    if (clan->clanID() == clanID) return clan;
  return nullptr;
}
FakeUserClanProfilePtr FakeUserInventory::GetfakeUserClanProfileByUID(std::int32_t userID) const {
  for (const auto& profile : fakeUserClanProfileList)
    if (profile->userid() == userID) return profile;
  return nullptr;
}
// True when the user has no clan profile. Clan member lists and the user's own clanID play no part
// in the answer.
bool FakeUserInventory::IstFakeUserEmptyInClan(std::int32_t userID) const {
  const bool empty = GetfakeUserClanProfileByUID(userID) == nullptr;
  engine::Debug::Log(std::string("IstFakeUserEmptyInClan || ") + (empty ? "True" : "False"));
  return empty;
}

// Unlike clans and profiles, the friend lists are not checked for duplicates; callers can ask
// isResquestUserExist or isWaitConfirmUserExist first for the two lists those cover.
void FakeUserInventory::SetFakeFirendList(const FakeUserPtr& user) {
  if (user) fakeFirendList.push_back(user);
}
void FakeUserInventory::RemoveFakeFirendList(const FakeUserPtr& user) { RemoveOne(fakeFirendList, user); }
void FakeUserInventory::SetFakeFirendRequestList(const FakeUserPtr& user) {
  if (user) fakeFirendRequestList.push_back(user);
}
void FakeUserInventory::RemoveFakeFirendRequestList(const FakeUserPtr& user) {
  RemoveOne(fakeFirendRequestList, user);
}
void FakeUserInventory::SetFakeFirendWaitConfrimtList(const FakeUserPtr& user) {
  if (user) fakeFirendWaitConfirmList.push_back(user);
}
void FakeUserInventory::RemoveFakeFirendWaitConfrimtList(const FakeUserPtr& user) {
  RemoveOne(fakeFirendWaitConfirmList, user);
}

void FakeUserInventory::SetFakeClan(const FakeClanPtr& clan) { AppendOnce(fakeClanList, clan); }
void FakeUserInventory::SetFakeUserClanProfile(const FakeUserClanProfilePtr& profile) {
  AppendOnce(fakeUserClanProfileList, profile);
}

KORVANE_DEFINE_TYPE(FakeUserInventory)

}  // namespace Korvane::UI
