#pragma once
// The stored side of friends, clans and server notices.
//
// A change touches a few documents of several players at once (both friends' lists; a
// clan, its member's membership and a pending request). Each runs as one transaction of
// versioned writes: the rule reads what it needs through the step, decides on the latest
// values, and the step writes every document the rule changed (an insert for a new one, a
// removal for one it emptied) only over the version it read. A writer that got in between
// (another user's strand, another master process) makes the step read again and the rule
// decide again, so no change is ever lost and a refusal leaves everything as it was.
//
// Every call blocks on the database: for a user's strand, never the main thread.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "masterserver/docdb/database.h"

namespace Korvane::GameOps {

namespace SocialCollections {
inline constexpr const char* kFriends = "friends";
inline constexpr const char* kClans = "clans";
inline constexpr const char* kClanPendings = "clanPendings";
inline constexpr const char* kPlayerClans = "playerClans";
inline constexpr const char* kServerNotices = "serverNotices";
}  // namespace SocialCollections

// One attempt of a step: the documents the rule read, by (collection, key field, key).
class SocialStep {
 public:
  // The document, or null when there is none; the rule changes it in place, sets it to an
  // object to make it and to null to remove it. Read once per attempt.
  nlohmann::json& Get(const std::string& collection, const std::string& keyField, const std::string& key);
  // A read inside the step's transaction that changes nothing.
  std::optional<nlohmann::json> Find(const std::string& collection, const std::string& field, const std::string& value);

 private:
  friend class SocialStore;
  explicit SocialStep(Vessik::MasterServer::DocDb::Database& database) : database_(database) {}
  struct Slot {
    nlohmann::json read;
    nlohmann::json working;
  };
  Vessik::MasterServer::DocDb::Database& database_;
  std::map<std::tuple<std::string, std::string, std::string>, Slot> slots_;
};

class SocialStore {
 public:
  static constexpr int kStepAttempts = 16;

  explicit SocialStore(std::shared_ptr<Vessik::MasterServer::DocDb::Database> database);

  // The collections' indexes; at start-up.
  void Setup();

  // Runs `rule` in one transaction and writes what it changed, unless it refused (its
  // code, and nothing is written). Throws when other writers keep getting in between.
  using Rule = std::function<const char*(SocialStep&)>;
  const char* Step(const Rule& rule);

  // ---- reads outside a step ----
  std::optional<nlohmann::json> Friends(const std::string& username) const;
  // The player's stored name and level, by any spelling of the name; none without a record.
  struct Player {
    std::string username;
    std::uint32_t level = 0;
  };
  std::optional<Player> PlayerOf(const std::string& username) const;
  std::optional<std::string> NameOfUserId(std::int32_t userId) const;
  std::optional<nlohmann::json> Membership(const std::string& username) const;
  std::optional<nlohmann::json> Pending(const std::string& username) const;
  std::optional<nlohmann::json> Clan(const std::string& clanId) const;
  std::optional<nlohmann::json> ClanByName(const std::string& clanname) const;
  // A page of every clan, in the order they were made, and how many there are.
  std::vector<nlohmann::json> ClanPage(std::size_t skip, std::size_t limit) const;
  std::size_t ClanCount() const;
  // Clans whose name holds `text` (by lookup key), at most `limit`; `status` 0 for any.
  std::vector<nlohmann::json> ClansContaining(const std::string& text, std::uint32_t status, std::size_t limit) const;

  // ---- notices ----
  void AddNotice(const std::string& text, std::int64_t startTicks, std::int64_t endTicks);
  struct Notice {
    std::string id;
    std::string text;
    std::int64_t start = 0;
    std::int64_t end = 0;
  };
  // The notices running at `nowTicks` (start <= now < end), oldest start first.
  std::vector<Notice> LiveNotices(std::int64_t nowTicks) const;
  // Removes the notices ended by `nowTicks`; how many.
  std::size_t PruneEndedNotices(std::int64_t nowTicks);

  Vessik::MasterServer::DocDb::Database& Database() { return *database_; }

 private:
  std::shared_ptr<Vessik::MasterServer::DocDb::Database> database_;
};

}  // namespace Korvane::GameOps
