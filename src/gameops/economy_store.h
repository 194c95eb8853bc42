#pragma once
// The stored side of the economy: every change a request makes is one atomic step over the
// player record and the few other documents of the player it touches (a season record, the
// daily and advertisement claims, a redeem code and its use). The step reads them all,
// lets the rule decide on the latest values, and writes them in one transaction with
// versioned replaces; a writer that got in between (another connection of the same user,
// another master process) makes the step read again. So a balance is checked and charged
// in the same write, and money is never spent twice.
//
// Every call blocks on the database: for a user's fiber, never the main thread.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "content/items/currency.h"
#include "gameops/player_store.h"
#include "masterserver/docdb/database.h"

namespace Korvane::GameOps {

// One more document of the player's that a step reads and may change: found by one field.
// When it is missing, the rule starts from `fresh` (when it is an object), which is stored
// only when the rule changed it: a new player's document costs one insert, and one nobody
// changed costs nothing. A writer that inserted it first makes the step read again.
struct SideDocument {
  std::string collection;
  std::string keyField;
  std::string key;
  nlohmann::json fresh = nullptr;
};

struct StepResult {
  const char* refusal = nullptr;  // the rule's refusal: nothing was written
  bool noRecord = false;          // the user has no player record: nothing was written
  std::optional<StoredPlayer> player;
  RecordChange change;
  std::vector<nlohmann::json> sides;  // the side documents as committed (or as read on a refusal)
  bool Applied() const { return !refusal && !noRecord; }
};

// A redeem code's reward.
struct RedeemReward {
  CurrencyAmount currencyAmount;
  std::vector<std::uint32_t> items;
};

class EconomyStore {
 public:
  static constexpr int kStepAttempts = 16;

  EconomyStore(std::shared_ptr<Vessik::MasterServer::DocDb::Database> database, PlayerStore& players);

  // The indexes of the economy's collections; at start-up.
  void Setup();

  // The rule gets the latest record and side documents; it returns a refusal (and must
  // then have asked for nothing to be written) or null, with what it changed in `change`.
  // A side document it changed is written too.
  using Rule = std::function<const char*(PlayerData& record, std::vector<nlohmann::json>& sides, RecordChange& change)>;
  // `held`: the record as the caller read or wrote it within the group open now, which the
  // step then need not read again where one writer at a time holds the store.
  StepResult Step(const std::string& username, const std::vector<SideDocument>& sides, const Rule& rule,
                  const StoredPlayer* held = nullptr);

  // Stores `made`, the side document a user's first record is made with, grown from the
  // side's fresh form, as the step would: one insert and no reads, for a record made in this
  // same sign-in (StoredPlayer::madeNow), so that nothing of the user's can have been written
  // in between but the document itself. None when it exists already: the caller then takes
  // the step.
  std::optional<nlohmann::json> InsertMade(const SideDocument& side, const nlohmann::json& made);

  // The side documents of a user's claims of daily and advertisement rewards, and the
  // battle records of a season.
  SideDocument DailyRewards(const std::string& username);
  SideDocument AdRewards(const std::string& username);
  SideDocument Missions(const std::string& username);
  SideDocument BattleData(const std::string& season, const std::string& username);
  SideDocument BattlePass(const std::string& season, const std::string& username, const std::vector<std::string>& passes);

  // Redeem codes. A code is kept trimmed and upper-cased; `maxUses` 0 means unlimited.
  static std::optional<std::string> NormalizeCode(const std::string& typed);
  void AddRedeemCode(const std::string& code, const RedeemReward& reward, std::uint32_t maxUses, UtcTime expiry);
  // The code's use by the user and its reward, in one step with the record; "ICP" for a
  // code that does not exist, expired, ran out of uses or was used by the user.
  StepResult Redeem(const std::string& username, const std::string& code, UtcTime now);

  Vessik::MasterServer::DocDb::Database& Database() { return *database_; }

 private:
  std::shared_ptr<Vessik::MasterServer::DocDb::Database> database_;
  PlayerStore& players_;
};

}  // namespace Korvane::GameOps
