/*
 * Asks the master for score rankings and ranked-season places, submits match results, and handles
 * cooperative rewards and the end of solo games. The request packets with a page or a season are
 * written big-endian through one helper, while the other bodies use the engine's writer or the
 * shared body helpers. Answers go through a shared reader for pages of rows or are read field by
 * field, and the fields must be taken in the order they were written. Two kinds of failure are
 * treated differently: an unreadable ranking answer ends without a callback, whereas an unreadable
 * reward or solo-game answer calls back with failure. The only state kept here is the per-world
 * function that names the signed-in user.
 */
#include "client/playerdata/operations/ranking_operations.h"

#include "playerdata/korvane_op_code.h"
#include "client/playerdata/operations/operation_replies.h"
#include "engine/core/world_local.h"
#include "masterserver/net/endian_binary_reader.h"
#include "masterserver/net/endian_binary_writer.h"
#include "playerdata/binary_form.h"

namespace Korvane {

namespace net = Vessik::Networking;
using net::IncommingMessagePtr;
using net::ResponseStatus;

namespace {

// Holds a function and not a name, so the name is asked for at each request and follows a change
// of user.
engine::WorldLocal<std::function<std::optional<std::string>()>> signedInUsername;

// A row's least bytes: the name's count and six packed values.
constexpr int kScoreRowMinBytes = 2 + 6;
// Comes to 12 bytes against the score row's 8, so each page request must pass the minimum of its
// own row type to ReadPage.
constexpr int kRankedRowMinBytes = 2 + 4 + 6;

// The writer works on the local buffer by way of the callback, so a packet only has to list its
// fields in order.
std::vector<std::uint8_t> BigEndian(const std::function<void(net::EndianBinaryWriter&)>& write) {
  std::vector<std::uint8_t> bytes;
  net::EndianBinaryWriter writer(net::EndianBitConverter::Big, bytes);
  write(writer);
  return bytes;
}

// maxPages, a count, the rows; none when the answer does not hold them.
template <typename Row>
std::optional<std::pair<std::uint32_t, std::vector<Row>>> ReadPage(const IncommingMessagePtr& message, int minRowBytes) {
  // Read with the engine's reader, not the big-endian one that the request packets use.
  engine::NetworkReader reader(AnswerBytes(message));
  const std::uint32_t maxPages = reader.ReadPackedUInt32();
  // Checked against the least size of a row before it sizes the reserve, since the number comes
  // from the message.
  const std::uint32_t count = CheckedCount(reader, reader.ReadPackedUInt32(), minRowBytes);
  std::vector<Row> rows;
  rows.reserve(count);
  for (std::uint32_t i = 0; i < count && !reader.Failed(); ++i) rows.push_back(Row::Deserialize(reader));
  // A row that ran short may already be in the list, so the whole page is dropped instead of being
  // handed on in part.
  if (reader.Failed()) return std::nullopt;
  // The pair keeps the wire order, pages first and rows second; the callbacks take them the other
  // way round.
  return std::make_pair(maxPages, std::move(rows));
}

// Serves both GetPlayerRankings and GetMyPlayerRankings, whose answers have the same form.
net::ResponseCallback ScorePageAnswer(GetPlayerRankingsCallback callback) {
  return [callback = std::move(callback)](ResponseStatus status, const IncommingMessagePtr& message) {
    if (!callback) return;
    if (status != ResponseStatus::Success) return callback(false, nullptr, 0, TranslatedFailure(message));
    const auto page = ReadPage<PlayerScoreDataInfo>(message, kScoreRowMinBytes);
    if (!page) return;
    // The rows belong to the local page, so the pointer holds only until the callback returns.
    callback(true, &page->second, page->first, std::nullopt);
  };
}

// The answer is the rank, the total number of players, then the row. The row comes last, so both
// numbers must be read before it.
net::ResponseCallback RankedPlaceAnswer(GetPlayerBattleRankingDataInfoCallback callback) {
  return [callback = std::move(callback)](ResponseStatus status, const IncommingMessagePtr& message) {
    if (!callback) return;
    if (status != ResponseStatus::Success) return callback(false, {}, 0, 0, TranslatedFailure(message));
    engine::NetworkReader reader(AnswerBytes(message));
    const std::uint32_t rank = reader.ReadPackedUInt32();
    const std::uint32_t total = reader.ReadPackedUInt32();
    const PlayerBattleRankingDataInfo row = PlayerBattleRankingDataInfo::Deserialize(reader);
    if (reader.Failed()) return;
    callback(true, row, rank, total, std::nullopt);
  };
}

}  // namespace

// Two 32-bit numbers, 8 bytes in all: page 2 puts 00 00 00 02 in the last four. FromBytes expects
// the same order and length.
std::vector<std::uint8_t> GetRankingsRequestMessage::ToBytes() const {
  return BigEndian([this](net::EndianBinaryWriter& writer) {
    writer.Write(static_cast<std::int32_t>(sorting));
    writer.Write(currentPage);
  });
}

std::optional<GetRankingsRequestMessage> GetRankingsRequestMessage::FromBytes(std::span<const std::uint8_t> bytes) {
  // The packet has a fixed size, so a shorter or a longer body is turned away before anything is
  // read.
  if (bytes.size() != 8) return std::nullopt;
  net::EndianBinaryReader reader(net::EndianBitConverter::Big, bytes);
  GetRankingsRequestMessage message;
  message.sorting = static_cast<PlayerRankingSorting>(reader.ReadInt32());
  message.currentPage = reader.ReadInt32();
  return message;
}

// The season comes before the name; both are plain strings, so swapping them would still make a
// well-formed packet that asks for the wrong thing.
std::vector<std::uint8_t> GetRankedBattleRankingInfo::ToBytes() const {
  return BigEndian([this](net::EndianBinaryWriter& writer) {
    writer.Write(seasonIdentifier);
    writer.Write(username);
  });
}

std::vector<std::uint8_t> GetRankedBattleRankingInfosPageRequestMessage::ToBytes() const {
  return BigEndian([this](net::EndianBinaryWriter& writer) {
    writer.Write(seasonIdentifier);
    writer.Write(currentPage);
  });
}

// ---- score rankings ----

void PlayerScoreRecordOperation::SubmitPlayerPvpResults(const std::vector<PlayerPvpResult>& results) {
  if (results.empty()) return;
  // The whole list goes out as one message, and no callback is passed, so the caller does not
  // learn whether it was accepted.
  SendToMaster(KorvaneOpCode::SubmitPlayerPvpResults, SerializeResultList(results));
}

void PlayerScoreRecordOperation::GetPlayerRankings(PlayerRankingSorting sorting, std::int32_t currentPage,
                                                   GetPlayerRankingsCallback callback) {
  SendToMaster(KorvaneOpCode::GetPlayerRankings, GetRankingsRequestMessage{sorting, currentPage}.ToBytes(),
               ScorePageAnswer(std::move(callback)));
}

void PlayerScoreRecordOperation::GetMyPlayerRankings(PlayerRankingSorting sorting, GetPlayerRankingsCallback callback) {
  // Sends the sorting alone, without a page or a name, and takes the same page answer as
  // GetPlayerRankings.
  SendToMaster(KorvaneOpCode::GetMyPlayerRankings, Int32Body(static_cast<std::int32_t>(sorting)),
               ScorePageAnswer(std::move(callback)));
}

void PlayerScoreRecordOperation::GetMyPlayerRankingOnly(PlayerRankingSorting sorting, GetMyPlayerRankingCallback callback) {
  SendToMaster(KorvaneOpCode::GetMyPlayerRankingOnly, Int32Body(static_cast<std::int32_t>(sorting)),
               [callback = std::move(callback)](ResponseStatus status, const IncommingMessagePtr& message) {
                 if (!callback) return;
                 if (status != ResponseStatus::Success) return callback(false, {}, 0, TranslatedFailure(message));
                 engine::NetworkReader reader(AnswerBytes(message));
                 // Only a rank stands ahead of the row here; there is no total as in the
                 // ranked-season answer.
                 const std::uint32_t rank = reader.ReadPackedUInt32();
                 const PlayerScoreDataInfo row = PlayerScoreDataInfo::Deserialize(reader);
                 if (reader.Failed()) return;
                 callback(true, row, rank, std::nullopt);
               });
}

// ---- ranked seasons ----

std::function<std::optional<std::string>()>& PlayerBattleRankingOperations::SignedInUsername() {
  // Handed out by reference so that the session can put its function into the slot of the current
  // world.
  return signedInUsername.Get();
}

void PlayerBattleRankingOperations::SubmitPlayerRankedBattleResults(const std::vector<PlayerRankedBattleResult>& results) {
  if (results.empty()) return;
  SendToMaster(KorvaneOpCode::SubmitPlayerRankedBattleResult, SerializeResultList(results));
}

void PlayerBattleRankingOperations::GetPlayerBattleRankingDataInfo(const std::string& seasonIdentifier,
                                                                   const std::string& username,
                                                                   GetPlayerBattleRankingDataInfoCallback callback) {
  SendToMaster(KorvaneOpCode::GetPlayerBattleRankingDataInfo, GetRankedBattleRankingInfo{seasonIdentifier, username}.ToBytes(),
               RankedPlaceAnswer(std::move(callback)));
}

void PlayerBattleRankingOperations::GetMyPlayerBattleRankingDataInfo(const std::string& seasonIdentifier,
                                                                     GetPlayerBattleRankingDataInfoCallback callback) {
  const auto& username = SignedInUsername();
  // Two cases end in no name: the function has not been set yet, or it is set and reports nobody
  // signed in. Calling an empty std::function would throw, hence the test first.
  const std::optional<std::string> name = username ? username() : std::nullopt;
  if (!name) {
    if (callback) callback(false, {}, 0, 0, std::nullopt);
    return;
  }
  // From here it is an ordinary request for a named player, with the same packet and the same
  // answer handling.
  GetPlayerBattleRankingDataInfo(seasonIdentifier, *name, std::move(callback));
}

void PlayerBattleRankingOperations::GetPlayerBattleRankingDataInfosPage(const std::string& seasonIdentifier,
                                                                        std::int32_t currentPage,
                                                                        GetPlayerBattleRankingDataInfosCallback callback) {
  SendToMaster(KorvaneOpCode::GetPlayerBattleRankingDataInfosPage,
               GetRankedBattleRankingInfosPageRequestMessage{seasonIdentifier, currentPage}.ToBytes(),
               [callback = std::move(callback)](ResponseStatus status, const IncommingMessagePtr& message) {
                 if (!callback) return;
                 if (status != ResponseStatus::Success) return callback(false, {}, 0, TranslatedFailure(message));
                 // The row type and its minimum size belong together; the score minimum would be
                 // too low for these rows.
                 const auto page = ReadPage<PlayerBattleRankingDataInfo>(message, kRankedRowMinBytes);
                 if (!page) return;
                 callback(true, page->second, page->first, std::nullopt);
               });
}

// ---- cooperative rewards and solo games ----

void PlayerPveRewardOperations::GivePveReward(const GameLevel* gameLevel, const std::string& rewardedPlayerUsername,
                                              GivePveRewardCallback callback) {
  // Checked before the writer is filled, as the level's id is read through the pointer.
  if (!gameLevel || rewardedPlayerUsername.empty()) {
    if (callback) callback(false, {});
    return;
  }
  engine::NetworkWriter writer;
  writer.WritePackedUInt32(gameLevel->id);
  writer.Write(rewardedPlayerUsername);
  SendToMaster(KorvaneOpCode::GivePveReward, writer.ToArray(),
               [callback = std::move(callback)](ResponseStatus status, const IncommingMessagePtr& message) {
                 if (!callback) return;
                 if (status != ResponseStatus::Success) return callback(false, {});
                 engine::NetworkReader reader(AnswerBytes(message));
                 const auto draws = LootboxPveInfo::DeserializeList(reader);
                 // Draws already read are thrown away when the list runs short, so the callback
                 // gets either the full list or an empty one with false.
                 if (reader.Failed()) return callback(false, {});
                 callback(true, draws);
               });
}

void PlayerPveSoloGameOperations::RequestPveSoloGamePaidRespawn(std::function<void(bool)> callback) {
  if (!IsMasterConnected()) {
    if (callback) callback(false);
    return;
  }
  SendToMaster(KorvaneOpCode::RequestPveSoloGamePaidRespawn, {},
               [callback = std::move(callback)](ResponseStatus status, const IncommingMessagePtr&) {
                 // The answer has no body to read; a refusal and other failed statuses all arrive
                 // as false, without a text.
                 if (callback) callback(status == ResponseStatus::Success);
               });
}

// The callback can end in three ways: failure with null, success with null when the answer holds
// no rewards, and success with rewards. Callers must test the pointer even when the flag is true.
void PlayerPveSoloGameOperations::EndPveSoloGame(GameResult gameResult, const EndGameInfos& endGameInfos,
                                                 std::span<const std::uint8_t> missionProgressionInfos,
                                                 EndPveSoloGameCallback callback) {
  if (!IsMasterConnected()) {
    if (callback) callback(false, nullptr);
    return;
  }
  engine::NetworkWriter writer;
  writer.WritePackedUInt32(static_cast<std::uint32_t>(gameResult));
  endGameInfos.Serialize(writer);
  // The progress is already in written form, so it is appended as bytes behind the result and the
  // end-game figures and is not interpreted here.
  writer.WriteBytes(missionProgressionInfos);
  SendToMaster(KorvaneOpCode::EndPveSoloGame, writer.ToArray(),
               [callback = std::move(callback)](ResponseStatus status, const IncommingMessagePtr& message) {
                 if (!callback) return;
                 if (status != ResponseStatus::Success) return callback(false, nullptr);
                 engine::NetworkReader reader(AnswerBytes(message));
                 // The leading number tells whether rewards follow. A readable 0 calls back (true,
                 // null); an empty body fails the reader and calls back (false, null); any other
                 // number goes on to read the rewards. The failure test is needed in both places,
                 // as a failed read must not pass for a 0.
                 if (reader.ReadPackedUInt32() == 0 || reader.Failed()) return callback(!reader.Failed(), nullptr);
                 PveSoloRewardsInfo rewards;
                 rewards.Deserialize(reader);
                 if (reader.Failed()) return callback(false, nullptr);
                 // The rewards are local to this answer, so the callback must copy what it wants
                 // to keep.
                 callback(true, &rewards);
               });
}

}  // namespace Korvane
