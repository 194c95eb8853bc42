/*
 * Reads and changes the stored friends, clans, memberships, pending requests and server notices.
 * Changes that span documents go through Step, which hands a rule a fresh SocialStep, compares
 * each document as read with what the rule left, and writes the differing ones in the same
 * transaction. A version that no longer matches or a duplicate key starts the whole attempt again.
 * Setup has to come first, because its unique indexes are what expose two writers making the same
 * document. The lookups outside a step show only the moment they ran, so a decision that leads to
 * a write belongs in a rule.
 */
#include "gameops/social_store.h"

#include <algorithm>
#include <stdexcept>

#include "gameops/store_collections.h"
#include "masterserver/modules/account_names.h"

namespace Korvane::GameOps {

namespace social_store_detail {

namespace DocDb = Vessik::MasterServer::DocDb;
using json = nlohmann::json;

// A missing or non-integer version reads as 0, which is also the version Step gives a document it
// inserts.
std::int64_t StoredVersion(const json& document) {
  const auto version = document.find("Version");
  return version != document.end() && version->is_number_integer() ? version->get<std::int64_t>() : 0;
}

// Another writer changed a document between the step's read and its write.
struct Conflict {};

// The field clans are listed in the order of: when each was made.
constexpr const char* kClanOrder = "Order";

// Notices are read by their end, latest first: the running ones come before every ended one.
constexpr const char* kNoticeEnd = "End";
constexpr std::size_t kNoticePage = 100;

}  // namespace social_store_detail

using namespace social_store_detail;

// The first call for a key reads the database and keeps two copies, one to compare against and one
// for the rule to edit; later calls return the edited one. A std::map does not move its elements,
// so a reference stays valid while the rule fetches more documents. One document fetched by two
// key fields gets two independent slots, so a rule should keep to one key field per document.
nlohmann::json& SocialStep::Get(const std::string& collection, const std::string& keyField, const std::string& key) {
  auto [slot, made] = slots_.try_emplace(std::make_tuple(collection, keyField, key));
  if (made) {
    auto document = database_.GetCollection(collection).FindOne({{keyField, key}});
    slot->second.read = document ? std::move(*document) : json();
    slot->second.working = slot->second.read;
  }
  return slot->second.working;
}

// Goes to the database at each call and past the slots, so edits the rule has made to its working
// copies do not show here.
std::optional<nlohmann::json> SocialStep::Find(const std::string& collection, const std::string& field,
                                               const std::string& value) {
  return database_.GetCollection(collection).FindOne({{field, value}});
}

SocialStore::SocialStore(std::shared_ptr<DocDb::Database> database) : database_(std::move(database)) {}

void SocialStore::Setup() {
  using namespace SocialCollections;
  database_->GetCollection(kFriends).CreateUniqueIndex("UsernameKey");
  auto clans = database_->GetCollection(kClans);
  // A rule that makes a clan has to look for the name itself and refuse when it is taken.
  // Otherwise the duplicate key comes back at each attempt until Step throws.
  clans.CreateUniqueIndex("ClanNameLower");
  clans.CreateSortedIndex(kClanOrder);
  database_->GetCollection(kClanPendings).CreateUniqueIndex("UsernameKey");
  database_->GetCollection(kClanPendings).CreateIndex("ClanId");
  database_->GetCollection(kPlayerClans).CreateUniqueIndex("UsernameKey");
  database_->GetCollection(kPlayerClans).CreateIndex("ClanId");
  database_->GetCollection(kServerNotices).CreateSortedIndex("Start");
  database_->GetCollection(kServerNotices).CreateSortedIndex(kNoticeEnd);
}

// Returns nullptr on success. The rule can run up to kStepAttempts times, so it must not act
// outside the step, and any result it captures has to be set afresh on each run. Its refusal code
// is returned after the step is gone and so needs static lifetime, as a literal has. Exceptions
// other than the two caught here end the step without another attempt.
const char* SocialStore::Step(const Rule& rule) {
  for (int attempt = 0; attempt < kStepAttempts; ++attempt) {
    const char* refusal = nullptr;
    try {
      database_->Transaction([&] {
        SocialStep step(*database_);
        refusal = rule(step);
        if (refusal) return;
        for (auto& [where, slot] : step.slots_) {
          // Documents the rule only looked at, and absent ones it left null, cause no write.
          if (slot.working == slot.read) continue;
          auto collection = database_->GetCollection(std::get<0>(where));
          if (slot.working.is_null()) {
            // Removed only while it holds the version read.
            if (collection.RemoveMany({{"_id", slot.read["_id"]}, {"Version", StoredVersion(slot.read)}}) != 1)
              throw Conflict{};
            continue;
          }
          json body = slot.working;
          body.erase("_id");
          // The key comes from the slot, so a rule need not set it on a new document and cannot
          // alter it by editing the field.
          body[std::get<1>(where)] = std::get<2>(where);
          if (slot.read.is_null()) {
            body["Version"] = 0;
            // A rule may choose the id of a document it makes, for instance to refer to it from
            // another document in the same step.
            if (slot.working.contains("_id")) body["_id"] = slot.working["_id"];
            collection.Insert(body);
          } else if (!collection.ReplaceIfVersion(slot.read["_id"].get<std::string>(), StoredVersion(slot.read), body)) {
            // Has to leave the transaction as an exception: a plain return would keep the writes
            // already made for earlier slots.
            throw Conflict{};
          }
        }
      });
      return refusal;
    } catch (const Conflict&) {
    } catch (const DocDb::DuplicateKeyError&) {
      // Another writer made the document first: the next attempt reads it.
    }
  }
  throw std::runtime_error("a social step kept meeting other writers");
}

std::optional<nlohmann::json> SocialStore::Friends(const std::string& username) const {
  return database_->GetCollection(SocialCollections::kFriends)
      .FindOne({{"UsernameKey", Vessik::MasterServer::UsernameKey(username)}});
}

// Returns the name as stored, not as the caller spelled it. A level that is not an unsigned number
// is given as 0, while a name that is not a string makes the whole result empty.
std::optional<SocialStore::Player> SocialStore::PlayerOf(const std::string& username) const {
  static constexpr std::string_view kKeep[] = {"Username", "LevelingData"};
  const auto document = database_->GetCollection(Collections::kPlayers)
                            .FindOne({{"UsernameKey", Vessik::MasterServer::UsernameKey(username)}}, kKeep);
  if (!document || !(*document)["Username"].is_string()) return std::nullopt;
  Player player{(*document)["Username"].get<std::string>(), 0};
  const json& leveling = (*document)["LevelingData"];
  if (leveling.is_object() && leveling["level"].is_number_unsigned()) player.level = leveling["level"].get<std::uint32_t>();
  return player;
}

std::optional<std::string> SocialStore::NameOfUserId(std::int32_t userId) const {
  static constexpr std::string_view kKeep[] = {"Username"};
  const auto document = database_->GetCollection(Collections::kPlayers).FindOne({{"UserId", userId}}, kKeep);
  if (!document || !(*document)["Username"].is_string()) return std::nullopt;
  return (*document)["Username"].get<std::string>();
}

std::optional<nlohmann::json> SocialStore::Membership(const std::string& username) const {
  return database_->GetCollection(SocialCollections::kPlayerClans)
      .FindOne({{"UsernameKey", Vessik::MasterServer::UsernameKey(username)}});
}

std::optional<nlohmann::json> SocialStore::Pending(const std::string& username) const {
  return database_->GetCollection(SocialCollections::kClanPendings)
      .FindOne({{"UsernameKey", Vessik::MasterServer::UsernameKey(username)}});
}

std::optional<nlohmann::json> SocialStore::Clan(const std::string& clanId) const {
  return database_->GetCollection(SocialCollections::kClans).FindOne({{"_id", clanId}});
}

std::optional<nlohmann::json> SocialStore::ClanByName(const std::string& clanname) const {
  return database_->GetCollection(SocialCollections::kClans)
      .FindOne({{"ClanNameLower", Vessik::MasterServer::UsernameKey(clanname)}});
}

std::vector<nlohmann::json> SocialStore::ClanPage(std::size_t skip, std::size_t limit) const {
  return database_->GetCollection(SocialCollections::kClans).FindSorted({}, kClanOrder, false, skip, limit);
}

std::size_t SocialStore::ClanCount() const {
  return database_->GetCollection(SocialCollections::kClans).CountWhere({}, kClanOrder, -1);
}

// The text goes through the same key function as the name in ClanByName, so both searches compare
// against ClanNameLower in the same form.
std::vector<nlohmann::json> SocialStore::ClansContaining(const std::string& text, std::uint32_t status,
                                                          std::size_t limit) const {
  DocDb::Filter equal;
  if (status != 0) equal.push_back({"clanStatus", status});
  return database_->GetCollection(SocialCollections::kClans)
      .FindContaining(equal, "ClanNameLower", Vessik::MasterServer::UsernameKey(text), limit);
}

void SocialStore::AddNotice(const std::string& text, std::int64_t startTicks, std::int64_t endTicks) {
  database_->GetCollection(SocialCollections::kServerNotices)
      .Insert({{"Text", text}, {"Start", startTicks}, {"End", endTicks}, {"Version", 0}});
}

// With ends 90, 70 and 40 and nowTicks 50, the scan takes the first two and stops at 40. A notice
// yet to start is skipped without stopping, since the order by end says nothing about starts.
std::vector<SocialStore::Notice> SocialStore::LiveNotices(std::int64_t nowTicks) const {
  std::vector<Notice> live;
  const auto notices = database_->GetCollection(SocialCollections::kServerNotices);
  // Latest end first, a page at a time, up to the first one over: however many have ended,
  // only those still to end are read (and the one page that reaches the ended ones).
  for (std::size_t skip = 0;; skip += kNoticePage) {
    const auto page = notices.FindSorted({}, kNoticeEnd, true, skip, kNoticePage);
    // A short page is the last one. When exactly 100 notices are still to end, the first page is
    // full and a second, empty one ends the loop.
    bool over = page.size() < kNoticePage;
    for (const auto& document : page) {
      const std::int64_t start = document.value("Start", std::int64_t{0});
      const std::int64_t end = document.value(kNoticeEnd, std::int64_t{0});
      if (end <= nowTicks) {
        over = true;
        break;
      }
      if (start > nowTicks || !document["Text"].is_string()) continue;
      live.push_back({document["_id"].get<std::string>(), document["Text"].get<std::string>(), start, end});
    }
    if (over) break;
  }
  // The scan yields notices by end, so they are put in order of start here; the id settles equal
  // starts and keeps the order the same between calls.
  std::sort(live.begin(), live.end(), [](const Notice& a, const Notice& b) {
    return a.start != b.start ? a.start < b.start : a.id < b.id;
  });
  return live;
}

// Works from the earliest end and reads at offset 0 each time, because removing a page moves the
// next one to the front; an advancing offset would skip notices. With 250 ended, the rounds remove
// 100, 100 and 50, and the short third round returns 250.
std::size_t SocialStore::PruneEndedNotices(std::int64_t nowTicks) {
  const auto notices = database_->GetCollection(SocialCollections::kServerNotices);
  std::size_t removed = 0;
  while (true) {
    const auto page = notices.FindSorted({}, kNoticeEnd, false, 0, kNoticePage);
    std::size_t ended = 0;
    for (const auto& document : page) {
      if (document.value(kNoticeEnd, std::int64_t{0}) > nowTicks) break;
      ended += notices.RemoveMany({{"_id", document["_id"]}});
    }
    removed += ended;
    if (ended < kNoticePage) return removed;
  }
}

}  // namespace Korvane::GameOps
