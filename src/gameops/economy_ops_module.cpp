/*
 * Answers the players' economy requests: market purchases, item upgrades and disintegration,
 * redeem codes, battle level and pass rewards, and daily and advertisement rewards. A handler
 * works in two stages: the outer function checks the message body and returns no work when it is
 * malformed, and the work it returns looks up the content and runs a step of the shared store. The
 * step's callback checks the rules against the player's record and its side documents, changes
 * them in place and returns a refusal code or null. Answer then turns the result into the reply,
 * and the handlers add pushes so that the client sees the new values. Register must create the
 * store before a handler runs, since they reach it through the shared state.
 */
#include "gameops/economy_ops_module.h"

#include <algorithm>
#include <cmath>

#include "gameops/korvane_op_codes.h"
#include "gameops/player_documents.h"
#include "gameops/request_forms.h"
#include "masterserver/modules/account_names.h"
#include "masterserver/modules/user_extension.h"
#include "masterserver/net/endian_bit_converter.h"
#include "masterserver/net/v_timer.h"

namespace Korvane::GameOps {

namespace {

using nlohmann::json;
using Vessik::Networking::ResponseStatus;
using Call = GameOpsModule::Call;
using Reply = GameOpsModule::Reply;
using Sender = GameOpsModule::Sender;
using Work = GameOpsModule::Work;
namespace Op = KorvaneOpCode;

// Battle data push flags.
constexpr std::uint32_t kEpicPassInfo = 2;
// Bit 1, which has no name here, stands for the leveling data in BattleDataPush.
constexpr std::uint32_t kRewardedLevels = 4;
// Battle pass push flags.
constexpr std::uint32_t kPassPurchasedInfo = 1;
constexpr std::uint32_t kPassRewardedLevels = 2;

// Status Failed with the code as its message, the form these handlers use for a request that was
// well formed but is not granted.
Reply Refused(const char* code) { return Reply::Refused(ResponseStatus::Failed, code); }

// The four bytes of the value, highest first: 5 becomes 0, 0, 0, 5. Used where the reply's data is
// a single number.
std::vector<std::uint8_t> BigEndianInt(std::int32_t value) {
  const auto bytes = Vessik::Networking::EndianBitConverter::Big.GetBytes(value);
  return {bytes.begin(), bytes.end()};
}

// The answer of a step: its refusal, or success with the pushes of what it committed.
Reply Answer(const StepResult& result, const std::string& username, std::vector<std::uint8_t> data = {}) {
  // The order matters: a missing record or a refusal ends here, so `data` goes out only with a
  // success.
  if (result.noRecord) return Refused(GameOpsMsg::NotAvailable);
  if (result.refusal) return Refused(result.refusal);
  Reply reply = Reply::Ok(std::move(data));
  // Parts is a bit set of what the step changed in the record. When it is 0, as when nothing but a
  // side document changed, there is no player data to push.
  if (result.player && result.change.parts != 0)
    reply.pushes.push_back(GameOpsModule::PlayerDataPush(username, result.player->record, result.change.parts));
  return reply;
}

// Writes the flags first and then just the fields they name, in rising bit order. Flags 6, for
// example, give the epic pass flag followed by the rewarded levels. A new field needs its own bit
// and its place in that order, or the reader loses its position in the message.
GameOpsModule::Push BattleDataPush(const std::string& username, const PlayerBattleData& record, std::uint32_t flags) {
  engine::NetworkWriter writer;
  writer.WritePackedUInt32(flags);
  if (flags & 1) record.LevelingData.Serialize(writer);
  if (flags & kEpicPassInfo) writer.Write(record.IsEpicPass);
  if (flags & kRewardedLevels) SerializeRewardedLevels(writer, record.RewardedLevels);
  return {username, KorvaneOpCode::ClientRefreshPlayerBattleData, writer.ToArray()};
}

// The identifier goes before the flags because a season can have several passes and the push
// concerns one of them. The optional fields follow in rising bit order, as in BattleDataPush.
GameOpsModule::Push PassPush(const std::string& username, const PlayerBattlePassData& pass, std::uint32_t flags) {
  engine::NetworkWriter writer;
  writer.Write(pass.Identifier);
  writer.WritePackedUInt32(flags);
  if (flags & kPassPurchasedInfo) writer.Write(pass.Purchased);
  if (flags & kPassRewardedLevels) SerializeRewardedLevels(writer, pass.RewardedLevels);
  return {username, Op::ClientRefreshPlayerBattlePassData, writer.ToArray()};
}

// A side document's record form, and back over the stored fields it keeps.
PlayerBattlePassSeasonData PassRecordOf(const json& document) {
  // A null document means nothing is stored for this player yet, which counts as a default record.
  return document.is_null() ? PlayerBattlePassSeasonData() : BattlePassOfDocument(document);
}
// The update overwrites the keys the record form has and leaves the document's other keys alone;
// assigning the new document instead would drop them. A null document becomes an object here.
void WritePassRecord(json& document, const PlayerBattlePassSeasonData& record) {
  document.update(BattlePassDocument(record));
}
PlayerBattleData BattleRecordOf(const json& document) {
  return document.is_null() ? PlayerBattleData() : BattleDataOfDocument(document);
}
void WriteBattleRecord(json& document, const PlayerBattleData& record) { document.update(BattleDataDocument(record)); }

// The identifiers of the season's passes, leaving out null entries. The same list goes to the
// store when it names the side document and to Initialize when the record is read.
std::vector<std::string> SeasonPasses(const BattlePassSeason& season) {
  std::vector<std::string> passes;
  for (const auto& pass : season.battlePasses) {
    if (pass) passes.push_back(pass->identifier);
  }
  return passes;
}

// Drops the level and the type of the reward, which the claim handlers have to check before they
// give it.
Grant GrantOf(const BattleLevelReward& reward) { return {reward.content.items, reward.content.currencyAmount}; }


// Reads 0 when the document is no object, or the field is missing or not an integer. Callers take
// 0 as "never happened".
std::int64_t TicksField(const json& document, const char* name) {
  const json value = document.is_object() ? document.value(name, json()) : json();
  return value.is_number_integer() ? value.get<std::int64_t>() : 0;
}
std::int32_t IntField(const json& document, const char* name) {
  const json value = document.is_object() ? document.value(name, json()) : json();
  return value.is_number_integer() ? value.get<std::int32_t>() : 0;
}

// Sets one currency and leaves the others at their defaults. An entry of kind None gives nothing,
// yet claiming it still uses up the day and moves the calendar on.
CurrencyAmount DailyAmount(const DailyRewardItem& item) {
  CurrencyAmount amount;
  switch (item.dailyRewardFor) {
    case DailyRewardFor::SilverCoin: amount.coinAmount = item.amount; break;
    case DailyRewardFor::GoldCoin: amount.diamondAmount = item.amount; break;
    case DailyRewardFor::Medal: amount.medalAmount = item.amount; break;
    case DailyRewardFor::Copper: amount.copperAmount = item.amount; break;
    case DailyRewardFor::Steel: amount.steelAmount = item.amount; break;
    case DailyRewardFor::ArenaTicket: amount.arenaTicketAmount = item.amount; break;
    case DailyRewardFor::None: break;
  }
  return amount;
}

// What an advertisement lootbox gives.
Grant AdLootboxGrant(const LootboxAds& box) {
  // Either one currency or one item entry is filled in, never both. The amount plays no part for
  // an item, whose entry takes nothing but the id from the box.
  Grant grant;
  switch (box.rewardType) {
    case LootBoxRewardType::SilverCoin: grant.currencyAmount.coinAmount = box.amount; break;
    case LootBoxRewardType::GoldCoin: grant.currencyAmount.diamondAmount = box.amount; break;
    case LootBoxRewardType::Copper: grant.currencyAmount.copperAmount = box.amount; break;
    case LootBoxRewardType::Steel: grant.currencyAmount.steelAmount = box.amount; break;
    case LootBoxRewardType::Medal: grant.currencyAmount.medalAmount = box.amount; break;
    case LootBoxRewardType::Stamina: grant.currencyAmount.staminaAmount = box.amount; break;
    case LootBoxRewardType::ArenaTicket: grant.currencyAmount.arenaTicketAmount = box.amount; break;
    case LootBoxRewardType::Item: {
      BattleLevelRewardItem entry;
      entry.item.id = box.item.id;
      grant.items.push_back(entry);
      break;
    }
  }
  return grant;
}

// Ties a kind of ad reward to the document field that counts what is left today and to the setting
// that holds its daily maximum. The setting is a member pointer, so it is read from whichever
// settings object is current.
struct AdKindFields {
  const char* count;
  std::uint32_t KorvaneGameSettings::*dailyMax;
};

AdKindFields FieldsOf(AdRewardKind kind) {
  switch (kind) {
    case AdRewardKind::Lootbox: return {"remainingAdRewardCount", &KorvaneGameSettings::adRewardCountPerDay};
    case AdRewardKind::Stamina:
      return {"remainingAdStaminaRecoveryCount", &KorvaneGameSettings::adStaminaRewardCountPerDay};
    case AdRewardKind::ArenaTicket:
      return {"remainingAdArenaTickRewardCount", &KorvaneGameSettings::adArenaTicketRewardCountPerDay};
  }
  // Reached only by a value the switch does not name. The null pointer must not be applied to the
  // settings.
  return {"", nullptr};
}

// A new day gives every kind its daily maximum again; true when it did.
bool RefreshAdCounts(json& record, const KorvaneGameSettings& settings, std::int64_t now) {
  // Compares calendar days, not 24 hours: a refresh late one evening is out of date right after
  // the day changes. A stored time of 0 counts as a new day, so a player without one gets the full
  // counts.
  if (DayOfTicks(TicksField(record, "lastRefreshAdRewardTime")) == DayOfTicks(now) && TicksField(record, "lastRefreshAdRewardTime") != 0)
    return false;
  for (const AdRewardKind kind : {AdRewardKind::Lootbox, AdRewardKind::Stamina, AdRewardKind::ArenaTicket}) {
    const AdKindFields fields = FieldsOf(kind);
    // The cap keeps the unsigned setting from turning negative in the signed field: 3,000,000,000
    // is stored as 2,147,483,647. A negative count would read as used up.
    record[fields.count] = static_cast<std::int32_t>(std::min<std::uint32_t>(settings.*fields.dailyMax, INT32_MAX));
  }
  record["lastRefreshAdRewardTime"] = now;
  return true;
}

}  // namespace

// The state is held by shared pointer because the handlers capture it by value and may run their
// work after this module is gone.
EconomyOpsModule::EconomyOpsModule() : state_(std::make_shared<State>()) {}

// The store is built and set up before the handlers are registered, as their work uses it without
// a null check. The cooldown is copied into the state for the same reason the handlers capture the
// state: they do not reach back into the module. Changing AdRewardCooldownSeconds after this call
// has no effect on claims.
void EconomyOpsModule::Register(GameOpsModule& core) {
  state_->store = std::make_unique<EconomyStore>(core.Database, core.Store());
  state_->store->Setup();
  state_->cooldownSeconds = AdRewardCooldownSeconds;
  RegisterTransactions(core);
  RegisterBattleRewards(core);
  RegisterDailyRewards(core);

  // The weekly dummy reset, in the sign-in's own write of the record.
  core.AddSignInRecordChange([state = state_](GameOpsModule& module, PlayerData& record) {
    return ResetDummyItems(module.GameContent(), record, state->now());
  });
}

// ---- transactions ----------------------------------------------------------------------------

void EconomyOpsModule::RegisterTransactions(GameOpsModule& core) {
  // A local copy lets the lambdas below capture the state itself and not `this`.
  const auto state = state_;

  // Buys a market item, which may also unlock a battle pass. The work runs after this function has
  // returned and gets its own Call, so the id and the currency are copied out of the packet.
  core.Handle(Op::PurchaseMarketItem, Sender::Self, [&core, state](Call& call) -> std::optional<Work> {
    const auto packet = ReadWholePacket<MarketItemTransactionPacket>(call.message->AsBytes());
    if (!packet || packet->marketItemID.empty() || packet->marketItemID.size() > kMarketIdMaxBytes ||
        !IsBoundedText(packet->marketItemID, kMarketIdMaxBytes))
      return std::nullopt;
    return [&core, state, id = packet->marketItemID, currency = packet->transactionCurrency](const Call& call) {
      // The lookup is optional: while none is set, any id is answered as unknown.
      const MarketOffer* offer = state->catalog.FindItem ? state->catalog.FindItem(id) : nullptr;
      if (!offer) return Refused(GameOpsMsg::InvalidRequest);
      const ContentSet& content = core.GameContent();
      const BattlePassSeason* season = content.battleSettings.currentBattlePassSeason.get();
      // Null when the offer sells no pass, when there is no current season, or when the season
      // does not have that pass. The purchase rule then gets a null pass and no side document is
      // opened.
      const BattlePass* passItem =
          !offer->battlePassToPurchase.empty() && season ? season->GetBattlePass(offer->battlePassToPurchase) : nullptr;
      const bool charge = passItem && passItem->type == BattlePassType::Charge;
      std::vector<SideDocument> sides;
      // The order of these two lines fixes the indexes in the callback: docs[0] is the pass
      // document and docs[1] the battle data, which is there only for a Charge pass.
      if (passItem) sides.push_back(state->store->BattlePass(season->seasonIdentifier, call.username, SeasonPasses(*season)));
      if (charge) sides.push_back(state->store->BattleData(season->seasonIdentifier, call.username));
      // Declared outside the callback because the pushes are built from them after the step has
      // ended.
      PlayerBattlePassData boughtPass;
      PlayerBattleData battle;
      bool passBought = false;
      const StepResult result = state->store->Step(
          call.username, sides, [&](PlayerData& record, std::vector<json>& docs, RecordChange& change) -> const char* {
            PlayerBattlePassSeasonData passes;
            PlayerBattlePassData* pass = nullptr;
            if (passItem) {
              passes = PassRecordOf(docs[0]);
              // Initialize gets the season's passes before the search, so that a player with no
              // stored document can be served as well. `pass` points into this vector, which must
              // therefore not grow or shrink until the record is written back.
              passes.Initialize(SeasonPasses(*season));
              for (auto& held : passes.BattlePasses) {
                if (held.Identifier == passItem->identifier) pass = &held;
              }
            }
            const char* refusal = PurchaseMarketItem(*offer, currency, record, pass, change, passBought);
            // An ordinary item is finished here: its side documents, if it has any, stay as they
            // were. What follows applies to a bought pass, and `pass` is then read without a null
            // check.
            if (refusal || !passBought) return refusal;
            boughtPass = *pass;
            WritePassRecord(docs[0], passes);
            // A Charge pass also opens the Epic rewards of the battle levels: this flag is what
            // RequestPlayerBattleReward checks. Both documents change in the same step as the
            // payment.
            if (charge) {
              battle = BattleRecordOf(docs[1]);
              battle.IsEpicPass = true;
              WriteBattleRecord(docs[1], battle);
            }
            return nullptr;
          });
      Reply reply = Answer(result, call.username);
      // Nothing is pushed for a step that was not applied, as the two copies would then show
      // values that were not stored. The player data push from Answer comes first here, while the
      // reward claims put theirs in front of it.
      if (result.Applied() && passBought) {
        reply.pushes.push_back(PassPush(call.username, boughtPass, kPassPurchasedInfo));
        if (charge) reply.pushes.push_back(BattleDataPush(call.username, battle, kEpicPassInfo));
      }
      return reply;
    };
  });

  core.Handle(Op::PurchaseMarketCurrencyItem, Sender::Self, [state](Call& call) -> std::optional<Work> {
    const auto packet = ReadWholePacket<MarketCurrencyItemTransactionPacket>(call.message->AsBytes());
    if (!packet || packet->marketCurrencyItemID.empty() || packet->marketCurrencyItemID.size() > kMarketIdMaxBytes ||
        !IsBoundedText(packet->marketCurrencyItemID, kMarketIdMaxBytes))
      return std::nullopt;
    return [state, id = packet->marketCurrencyItemID, currency = packet->transactionCurrency](const Call& call) {
      const MarketCurrencyOffer* offer = state->catalog.FindCurrencyItem ? state->catalog.FindCurrencyItem(id) : nullptr;
      if (!offer) return Refused(GameOpsMsg::InvalidRequest);
      const StepResult result =
          state->store->Step(call.username, {}, [&](PlayerData& record, std::vector<json>&, RecordChange& change) {
            return PurchaseMarketCurrencyItem(*offer, currency, record, change);
          });
      return Answer(result, call.username);
    };
  });

  // Upgrading and disintegrating share the packet and the flow and differ in the rule alone. The
  // item id is passed on unchecked, so a rule has to refuse an item the record does not hold.
  const auto itemStep = [&core, state](std::int16_t code, auto rule) {
    core.Handle(code, Sender::Self, [&core, state, rule](Call& call) -> std::optional<Work> {
      const auto packet = ReadWholePacket<ItemUpgradeTransactionPacket>(call.message->AsBytes());
      if (!packet) return std::nullopt;
      return [&core, state, rule, itemId = packet->itemID](const Call& call) {
        const StepResult result =
            state->store->Step(call.username, {}, [&](PlayerData& record, std::vector<json>&, RecordChange& change) {
              return rule(core.GameContent(), record, itemId, change);
            });
        return Answer(result, call.username);
      };
    });
  };
  itemStep(Op::UpgradeItem, UpgradeItem);
  itemStep(Op::DisintegrateItem, DisintegrateItem);

  core.Handle(Op::SubmitRedeemCode, Sender::Self, [this, &core, state](Call& call) -> std::optional<Work> {
    const auto packet = ReadWholePacket<RedeemCodePacket>(call.message->AsBytes());
    // The length is checked before the code is normalised. A malformed code ends here or two lines
    // below and does not count as a failed attempt.
    if (!packet || packet->redeemCode.size() > kRedeemCodeMaxBytes) return std::nullopt;
    const auto code = EconomyStore::NormalizeCode(packet->redeemCode);
    if (!code) return std::nullopt;
    // Main thread: codes are guessed by typing, so failures are limited per account.
    const auto user = call.message->Peer()->GetExtension<Vessik::MasterServer::IUserExtension>();
    const std::string account = user ? Vessik::MasterServer::UsernameKey(user->Username()) : std::string();
    const double now = core.Realtime();
    // An attempt exactly as old as the window still counts.
    const auto stale = [now](double at) { return now - at > kFailedCodeWindowSeconds; };
    // The lookup below cleans just the account that is asking, so entries of accounts that never
    // come back would pile up. The 256th code since the last sweep walks the whole map and drops
    // them.
    if (++codesSinceSweep_ >= 256) {
      codesSinceSweep_ = 0;
      for (auto it = failedCodes_.begin(); it != failedCodes_.end();) {
        std::erase_if(it->second, stale);
        // erase returns the next position; stepping on from an erased entry would be invalid.
        it = it->second.empty() ? failedCodes_.erase(it) : std::next(it);
      }
    }
    if (const auto found = failedCodes_.find(account); found != failedCodes_.end()) {
      std::erase_if(found->second, stale);
      // The count is copied because the entry may be erased on the next line. An account at the
      // limit is refused without looking the code up, and that refusal is not recorded, so waiting
      // until old failures leave the window is enough to try again.
      const std::size_t recent = found->second.size();
      if (recent == 0) failedCodes_.erase(found);
      if (recent >= kFailedCodesAllowed) return [](const Call&) { return Refused(GameOpsMsg::PleaseTryAgainLater); };
    }
    engine::Ref<EconomyOpsModule> self = this;
    return [state, self, account, now, code = *code](const Call& call) {
      const StepResult result = state->store->Redeem(call.username, code, state->now());
      Reply reply = Answer(result, call.username);
      // Only a refused code counts against the account; a missing player record does not.
      if (result.refusal) {
        // The failure is noted in a follow-up of the reply and not in the work itself, because
        // failedCodes_ belongs to the main thread. The module may be gone by then, hence the
        // check. The time noted is that of the request.
        reply.then = [self, account, now] {
          if (EconomyOpsModule* module = self.Get()) module->failedCodes_[account].push_back(now);
        };
      }
      return reply;
    };
  });
}

// ---- battle level and pass rewards ----------------------------------------------------------------

void EconomyOpsModule::RegisterBattleRewards(GameOpsModule& core) {
  const auto state = state_;

  core.Handle(Op::RequestPlayerBattleReward, Sender::Self, [&core, state](Call& call) -> std::optional<Work> {
    const auto level = Int32Body(call.message->AsBytes());
    if (!level) return std::nullopt;
    return [&core, state, level = *level](const Call& call) {
      const BattlePassSeason* season = core.GameContent().battleSettings.currentBattlePassSeason.get();
      // The reward is found in the season's content before the step, so a level without a reward
      // never opens the player's documents.
      const BattleLevelReward* reward = season ? season->GetBattleLevelReward(level) : nullptr;
      if (!reward) return Refused(GameOpsMsg::InvalidRequest);
      PlayerBattleData battle;
      const StepResult result =
          state->store->Step(call.username, {state->store->BattleData(season->seasonIdentifier, call.username)},
                             [&](PlayerData& record, std::vector<json>& docs, RecordChange& change) -> const char* {
                               battle = BattleRecordOf(docs[0]);
                               // A negative level would become a huge one, -1 turning into
                               // 4,294,967,295, and fail the comparison with the player's level.
                               const auto claimed = static_cast<std::uint32_t>(level);
                               // A level can be claimed once, when it has been reached, and in any
                               // order. At level 7 with 1, 2 and 3 claimed, 5 passes while 3 and 8
                               // are refused.
                               if (claimed > battle.LevelingData.level ||
                                   std::find(battle.RewardedLevels.begin(), battle.RewardedLevels.end(), claimed) !=
                                       battle.RewardedLevels.end())
                                 return GameOpsMsg::InvalidRequest;
                               if (reward->rewardType == BattleRewardType::Epic && !battle.IsEpicPass)
                                 return GameOpsMsg::NotPermitted;
                               // The claim is recorded in the same step that gives the reward;
                               // without this entry the level could be claimed again.
                               battle.RewardedLevels.push_back(claimed);
                               WriteBattleRecord(docs[0], battle);
                               change.parts |= GiveGrant(record, GrantOf(*reward));
                               return nullptr;
                             });
      Reply reply = Answer(result, call.username);
      // Put at the front, so the new claim stands before the player data push that Answer may have
      // added.
      if (result.Applied()) reply.pushes.insert(reply.pushes.begin(), BattleDataPush(call.username, battle, kRewardedLevels));
      return reply;
    };
  });

  core.Handle(Op::RequestPlayerBattlePassReward, Sender::Self, [&core, state](Call& call) -> std::optional<Work> {
    engine::NetworkReader reader(call.message->AsBytes());
    std::string identifier = reader.ReadString();
    const std::uint32_t level = reader.ReadPackedUInt32();
    // Bytes left over after the two fields make the request malformed, just as missing ones do.
    if (reader.Failed() || reader.Remaining() != 0 || identifier.empty() || identifier.size() > kPassIdentifierMaxBytes ||
        !IsBoundedText(identifier, kPassIdentifierMaxBytes))
      return std::nullopt;
    return [&core, state, identifier = std::move(identifier), level](const Call& call) {
      const BattlePassSeason* season = core.GameContent().battleSettings.currentBattlePassSeason.get();
      const BattlePass* passItem = season ? season->GetBattlePass(identifier) : nullptr;
      // The bound comes before the cast: 2,147,483,648 would otherwise turn negative.
      const BattleLevelReward* reward =
          passItem && level <= INT32_MAX ? passItem->GetBattleLevelReward(static_cast<std::int32_t>(level)) : nullptr;
      if (!reward) return Refused(GameOpsMsg::InvalidRequest);
      PlayerBattlePassData claimedPass;
      const StepResult result = state->store->Step(
          call.username, {state->store->BattlePass(season->seasonIdentifier, call.username, SeasonPasses(*season))},
          [&](PlayerData& record, std::vector<json>& docs, RecordChange& change) -> const char* {
            PlayerBattlePassSeasonData passes = PassRecordOf(docs[0]);
            passes.Initialize(SeasonPasses(*season));
            PlayerBattlePassData* pass = nullptr;
            for (auto& held : passes.BattlePasses) {
              if (held.Identifier == identifier) pass = &held;
            }
            if (!pass) return GameOpsMsg::InvalidRequest;
            // Charge passes have to be bought first; the other types are open to any player.
            if (passItem->type == BattlePassType::Charge && !pass->Purchased) return GameOpsMsg::NotPermitted;
            // The level reached belongs to the season record and is shared by its passes, while
            // the claimed levels are kept for each pass. At level 4 a player can therefore claim
            // level 4 once on each pass open to them.
            if (level > passes.LevelingData.level ||
                std::find(pass->RewardedLevels.begin(), pass->RewardedLevels.end(), level) != pass->RewardedLevels.end())
              return GameOpsMsg::InvalidRequest;
            // `pass` points into `passes`, so this entry is part of what is written below. The
            // copy for the push is taken after it, to include the new level.
            pass->RewardedLevels.push_back(level);
            claimedPass = *pass;
            WritePassRecord(docs[0], passes);
            change.parts |= GiveGrant(record, GrantOf(*reward));
            return nullptr;
          });
      Reply reply = Answer(result, call.username);
      if (result.Applied()) reply.pushes.insert(reply.pushes.begin(), PassPush(call.username, claimedPass, kPassRewardedLevels));
      return reply;
    };
  });
}

// ---- daily and advertisement rewards ---------------------------------------------------------------

void EconomyOpsModule::RegisterDailyRewards(GameOpsModule& core) {
  const auto state = state_;

  core.Handle(Op::RequestObtainDailyReward, Sender::Self, [&core, state](Call& call) {
    return GameOpsModule::WithEmptyBody(call, [&core, state](const Call& call) {
      const auto& calendar = core.GameContent().dailyRewards.dailyRewardItems;
      // Also keeps the remainders below from dividing by zero.
      if (calendar.empty()) return Refused(GameOpsMsg::NotAvailable);
      const std::int64_t now = TicksOf(state->now());
      std::uint32_t index = 0;
      const StepResult result = state->store->Step(
          call.username, {state->store->DailyRewards(call.username)},
          [&](PlayerData& record, std::vector<json>& docs, RecordChange& change) -> const char* {
            json& daily = docs[0];
            const std::int64_t signedAt = TicksField(daily, "signRewardDate");
            // One claim for each calendar day, whatever the hours between two claims.
            if (signedAt != 0 && DayOfTicks(signedAt) == DayOfTicks(now)) return EconomyMsg::AlreadyObtained;
            const json current = daily.value("currentIndex", json(0));
            // The remainder keeps an old index valid after the calendar has become shorter: a
            // stored 9 in a calendar of 7 gives entry 2. Anything but an unsigned number counts as
            // 0.
            index = (current.is_number_unsigned() ? current.get<std::uint32_t>() : 0) % calendar.size();
            change.parts |= Give(record, DailyAmount(calendar[index]));
            daily["signRewardDate"] = now;
            // The position moves with claims and not with days, so a missed day skips nothing.
            // After the last entry it starts again: with 7 entries, 6 is followed by 0.
            daily["currentIndex"] = static_cast<std::uint32_t>((index + 1) % calendar.size());
            return nullptr;
          });
      // The client is told the entry it has just received, not the next one.
      return Answer(result, call.username, BigEndianInt(static_cast<std::int32_t>(index)));
    });
  });

  // The query for an ad reward: how many are left today and how long to wait. It runs as a step
  // because asking on a new day also renews the stored counts.
  const auto record = [&core, state](std::int16_t code, AdRewardKind kind) {
    core.Handle(code, Sender::Self, [&core, state, kind](Call& call) {
      return GameOpsModule::WithEmptyBody(call, [&core, state, kind](const Call& call) {
        const std::int64_t now = TicksOf(state->now());
        const StepResult result =
            state->store->Step(call.username, {state->store->AdRewards(call.username)},
                               [&](PlayerData&, std::vector<json>& docs, RecordChange&) -> const char* {
                                 RefreshAdCounts(docs[0], core.GameContent().gameSettings, now);
                                 return nullptr;
                               });
        if (!result.Applied()) return Answer(result, call.username);
        const json& ads = result.sides[0];
        // Times are in ticks of 100 nanoseconds, 10,000,000 to the second: 45,000,000 ticks ahead
        // is 4.5 seconds. A time already past gives 0.
        const double seconds = std::max<double>(0, static_cast<double>(TicksField(ads, "nextObtainAdRewardTime") - now) / 1e7);
        engine::NetworkWriter writer;
        // The client reads the count first and the seconds after it.
        writer.Write(std::max(0, IntField(ads, FieldsOf(kind).count)));
        writer.Write(static_cast<float>(seconds));
        return Reply::Ok(writer.ToArray());
      });
    });
  };
  record(Op::ObtainAdRewardRecord, AdRewardKind::Lootbox);
  record(Op::ObtainAdStaminaRewardRecord, AdRewardKind::Stamina);
  record(Op::ObtainAdArenaTicketRewardRecord, AdRewardKind::ArenaTicket);

  const auto claim = [&core, state](std::int16_t code, AdRewardKind kind) {
    core.Handle(code, Sender::Self, [&core, state, kind](Call& call) {
      return GameOpsModule::WithEmptyBody(call, [&core, state, kind](const Call& call) {
        // A verifier, when one is set, can turn the claim down before any document is opened.
        if (state->verifier && !state->verifier(call.username, kind)) return Refused(GameOpsMsg::NotPermitted);
        const ContentSet& content = core.GameContent();
        const std::int64_t now = TicksOf(state->now());
        // Kept outside the callback because the reply names the box that was drawn.
        const LootboxAds* box = nullptr;
        const StepResult result = state->store->Step(
            call.username, {state->store->AdRewards(call.username)},
            [&](PlayerData& record, std::vector<json>& docs, RecordChange& change) -> const char* {
              json& ads = docs[0];
              // Must come before the count is read, or a player who used up yesterday's rewards
              // would be refused today.
              RefreshAdCounts(ads, content.gameSettings, now);
              const char* count = FieldsOf(kind).count;
              // The count is checked first, so a player with none left hears that and not to try
              // again later.
              if (IntField(ads, count) <= 0) return GameOpsMsg::NotAvailable;
              // The three kinds have their own counts but share this one time: a stamina claim
              // also delays the next lootbox or arena ticket.
              if (TicksField(ads, "nextObtainAdRewardTime") > now) return GameOpsMsg::PleaseTryAgainLater;
              Grant grant;
              switch (kind) {
                case AdRewardKind::Lootbox: {
                  // The draw is given the ids of the items the player already holds. When it
                  // yields no box, the claim is refused before a count is spent or the wait
                  // begins.
                  std::vector<std::uint32_t> owned;
                  for (const auto& item : record.InventoryData->items) owned.push_back(item.itemID);
                  box = content.lootboxDatabase.GetRandomLootboxAds(&owned);
                  if (!box) return GameOpsMsg::NotAvailable;
                  grant = AdLootboxGrant(*box);
                  break;
                }
                case AdRewardKind::Stamina: grant.currencyAmount.staminaAmount = content.gameSettings.adStaminaReward; break;
                case AdRewardKind::ArenaTicket:
                  grant.currencyAmount.arenaTicketAmount = content.gameSettings.adArenaTicketReward;
                  break;
              }
              change.parts |= GiveGrant(record, grant);
              ads[count] = IntField(ads, count) - 1;
              // Widened to 64 bits before the multiplication: 300 seconds is 3,000,000,000 ticks,
              // more than a signed 32-bit number holds. The cast drops any fraction of a second.
              ads["nextObtainAdRewardTime"] = now + static_cast<std::int64_t>(state->cooldownSeconds) * 10'000'000LL;
              return nullptr;
            });
        // Stamina and arena tickets are answered without data, since their amounts are fixed by
        // the settings; a lootbox claim returns the id of its box.
        return Answer(result, call.username,
                      kind == AdRewardKind::Lootbox && box ? BigEndianInt(static_cast<std::int32_t>(box->id))
                                                           : std::vector<std::uint8_t>{});
      });
    });
  };
  claim(Op::ObtainAdReward, AdRewardKind::Lootbox);
  claim(Op::ObtainAdStaminaReward, AdRewardKind::Stamina);
  claim(Op::ObtainAdArenaTicketReward, AdRewardKind::ArenaTicket);
}

}  // namespace Korvane::GameOps

KORVANE_DEFINE_TYPE(Korvane::GameOps::EconomyOpsModule)
