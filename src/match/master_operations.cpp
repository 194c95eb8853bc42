/*
 * Carries the match's requests to the master server and brings its answers back. A request looks
 * up a connected connection, writes its body in the layout the master reads for that code and,
 * where the answer matters, goes out with a handler. The queries report failure through the same
 * callback as success, at once without a connection, otherwise when the answer arrives; the
 * submissions take no callback and at most log. Result lists have paired write and read functions,
 * and the reading side checks a list before handing it over.
 */
#include "match/master_operations.h"
#include "match/master_connection.h"

#include <exception>
#include <optional>

#include "engine/core/debug.h"
#include "engine/core/world_local.h"
#include "engine/net/network_writer.h"
#include "masterserver/net/client_socket.h"
#include "masterserver/net/endian_binary_writer.h"
#include "masterserver/net/hrx.h"
#include "masterserver/net/incomming_message.h"
#include "masterserver/net/peer.h"
#include "match/player_records.h"
#include "content/items/progression.h"
#include "playerdata/player_data.h"

namespace Korvane {

namespace {

using Vessik::Networking::IMsgDispatcher;
using Vessik::Networking::IncommingMessagePtr;
using Vessik::Networking::ResponseStatus;

// An honest match holds a few dozen players.
constexpr std::uint32_t kMaxResults = 1024;

engine::WorldLocal<std::shared_ptr<IMsgDispatcher>> connectionSlot;

std::shared_ptr<IMsgDispatcher> Connection() {
  // A connection set through SetConnection takes precedence even while it is disconnected; the
  // framework's own serves only when the slot is empty.
  if (auto& set = connectionSlot.Get()) return set;
  if (Vessik::MasterServer::Hrx::Exists()) return Vessik::MasterServer::Hrx::Connection();
  return nullptr;
}

// A peer answers for itself; a client socket through the peer it holds.
std::shared_ptr<Vessik::Networking::IPeer> PeerOf(const std::shared_ptr<IMsgDispatcher>& connection) {
  if (!connection) return nullptr;
  auto peer = std::dynamic_pointer_cast<Vessik::Networking::IPeer>(connection);
  return peer ? peer : connection->Peer();
}

// Connected means that a peer can be found and reports so; a socket that holds no peer counts as
// not connected. The dispatcher is returned, not the peer, because requests are sent through it.
std::shared_ptr<IMsgDispatcher> ConnectedOrNull() {
  auto connection = Connection();
  const auto peer = PeerOf(connection);
  return peer && peer->IsConnected() ? connection : nullptr;
}

// Only the three results a match can end with.
template <typename Result>
bool ReadResults(std::optional<std::vector<Result>> read, std::vector<Result>& results) {
  // The limit of 1024 entries is tested before the loop, and `results` is assigned only after it,
  // so a refused list leaves the caller's vector as it was.
  if (!read || read->size() > kMaxResults) return false;
  // The casts to unsigned let one comparison refuse both ends: a negative result would turn into a
  // very large number and fail just as one past Draw does.
  for (const Result& result : *read)
    if (static_cast<std::uint32_t>(result.gameResult) > static_cast<std::uint32_t>(GameResult::Draw)) return false;
  results = std::move(*read);
  return true;
}

}  // namespace

std::shared_ptr<IMsgDispatcher> MatchMasterOperations::ConnectedConnection() { return ConnectedOrNull(); }

// False without a connected peer, whatever was sent before the connection was lost, so false alone
// does not prove that the requests were answered.
bool MatchMasterOperations::AwaitingAnswers() {
  const auto peer = PeerOf(ConnectedOrNull());
  return peer && peer->PendingRequestCount() > 0;
}

void MatchMasterOperations::SetConnection(std::shared_ptr<IMsgDispatcher> connection) {
  connectionSlot.Get() = std::move(connection);
}

void MatchMasterOperations::GetRandomPlayerData(std::int32_t minLevel,
                                                std::function<void(std::shared_ptr<PlayerData>)> callback) {
  auto connection = ConnectedOrNull();
  if (!connection) {
    // This runs inside the call, before it returns, so the caller's state must already be fit for
    // the callback.
    callback(nullptr);
    return;
  }
  // A bare int, big-endian as the master reads every bare int.
  std::vector<std::uint8_t> body;
  Vessik::Networking::EndianBinaryWriter w(Vessik::Networking::EndianBitConverter::Big, body);
  // Four bytes go out: a minimum level of 5 becomes 0, 0, 0, 5.
  w.Write(minLevel);
  connection->SendMessage(MasterOperationCodes::GetRandomPlayerData, body,
                          [callback](ResponseStatus status, const IncommingMessagePtr& response) {
                            if (status != ResponseStatus::Success || !response) {
                              callback(nullptr);
                              return;
                            }
                            auto data = std::make_shared<PlayerData>();
                            // Bytes that do not parse are answered with null, not with a
                            // half-filled object.
                            callback(data->Deserialize(response->AsBytes()) ? data : nullptr);
                          });
}

void MatchMasterOperations::GetPlayerClanData(const std::string& username,
                                              std::function<void(std::shared_ptr<PlayerClanData>)> callback) {
  auto connection = ConnectedOrNull();
  if (!connection) {
    callback(nullptr);
    return;
  }
  // The name as bare text, as the master reads every request naming a player.
  connection->SendMessage(MasterOperationCodes::GetPlayerClanData, std::vector<std::uint8_t>(username.begin(), username.end()),
                          [callback](ResponseStatus status, const IncommingMessagePtr& response) {
                            // An empty answer counts as a failure even when the status is Success,
                            // so null covers both a refused request and one that brought no data.
                            if (status != ResponseStatus::Success || !response || !response->HasData()) {
                              callback(nullptr);
                              return;
                            }
                            auto clan = std::make_shared<PlayerClanData>();
                            callback(clan->Deserialize(response->AsBytes()) ? clan : nullptr);
                          });
}

void MatchMasterOperations::GetPlayerBattleRankingDataInfo(
    const std::string& seasonIdentifier, const std::string& username,
    std::function<void(bool, std::uint32_t, std::uint32_t)> callback) {
  auto connection = ConnectedOrNull();
  if (!connection) {
    callback(false, 0, 0);
    return;
  }
  // The season and the name, as the master's ranking requests read them.
  std::vector<std::uint8_t> body;
  Vessik::Networking::EndianBinaryWriter w(Vessik::Networking::EndianBitConverter::Big, body);
  // The order is part of the format: season first, then player. Swapped, the two strings would
  // still be written without an error.
  w.Write(seasonIdentifier);
  w.Write(username);
  connection->SendMessage(MasterOperationCodes::GetPlayerBattleRankingDataInfo, body,
                          [callback](ResponseStatus status, const IncommingMessagePtr& response) {
                            if (status != ResponseStatus::Success || !response) {
                              callback(false, 0, 0);
                              return;
                            }
                            engine::NetworkReader r(response->AsBytes());
                            const std::uint32_t rank = r.ReadPackedUInt32();
                            const std::uint32_t total = r.ReadPackedUInt32();
                            // The reader is asked once, after both reads, so an answer with a rank
                            // but no total is reported as a failure.
                            if (r.Failed()) {
                              callback(false, 0, 0);
                              return;
                            }
                            callback(true, rank, total);
                          });
}

void MatchMasterOperations::GivePveReward(
    const GameLevel* gameLevel, const std::string& playerName,
    std::function<void(bool isSuccessful, const std::vector<LootboxDraw>& draws)> callback) {
  auto connection = ConnectedOrNull();
  // Only the level's id is used, and before the call returns, so `gameLevel` need not live until
  // the answer comes.
  if (!gameLevel || playerName.empty() || !connection) {
    callback(false, {});
    return;
  }
  engine::NetworkWriter w;
  // This body is written with NetworkWriter, not with the big-endian writer of the ranking and
  // random-player requests; the two are not interchangeable.
  w.WritePackedUInt32(gameLevel->id);
  w.Write(playerName);
  connection->SendMessage(MasterOperationCodes::GivePveReward, w.ToArray(),
                          [callback](ResponseStatus status, const IncommingMessagePtr& response) {
                            if (status != ResponseStatus::Success || !response) {
                              callback(false, {});
                              return;
                            }
                            engine::NetworkReader r(response->AsBytes());
                            const std::uint32_t count = r.ReadPackedUInt32();
                            // The count comes from the answer and sizes the vector below, so it is
                            // bounded first: 1024 draws pass, 1025 are refused. A count of 0 is a
                            // success with an empty list.
                            if (r.Failed() || count > kMaxResults) {
                              callback(false, {});
                              return;
                            }
                            std::vector<LootboxDraw> draws(count);
                            for (auto& draw : draws) {
                              draw.lootboxPveID = r.ReadPackedUInt32();
                              draw.lootboxPveItemIndex = r.ReadPackedUInt32();
                            }
                            // Checked once after the loop, so an answer that announces 3 draws and
                            // carries 2 is refused whole instead of being passed on partly filled.
                            if (r.Failed()) {
                              callback(false, {});
                              return;
                            }
                            // The list lives only until this handler returns; a callback that
                            // needs it longer must copy it.
                            callback(true, draws);
                          });
}

std::vector<std::uint8_t> MatchMasterOperations::WritePvpResults(const std::vector<PlayerPvpResult>& results) {
  return SerializeResultList(results);
}

std::vector<std::uint8_t> MatchMasterOperations::WriteRankedBattleResults(
    const std::vector<PlayerRankedBattleResult>& results) {
  return SerializeResultList(results);
}

bool MatchMasterOperations::ReadPvpResults(std::span<const std::uint8_t> body, std::vector<PlayerPvpResult>& results) {
  // False leaves `results` untouched; true replaces its earlier content rather than adding to it.
  return ReadResults(DeserializePvpResults(body), results);
}

bool MatchMasterOperations::ReadRankedBattleResults(std::span<const std::uint8_t> body,
                                                    std::vector<PlayerRankedBattleResult>& results) {
  return ReadResults(DeserializeRankedResults(body), results);
}

void MatchMasterOperations::SubmitPlayerPvpResults(const std::vector<PlayerPvpResult>& results) {
  if (results.empty()) return;
  auto connection = ConnectedOrNull();
  if (!connection) {
    // The results are not kept for a later try, so the connection must be up by the time they are
    // submitted.
    engine::Debug::LogWarning("The match's results are not submitted: no master connection");
    return;
  }
  connection->SendMessage(MasterOperationCodes::SubmitPlayerPvpResults, WritePvpResults(results));
}

void MatchMasterOperations::SubmitPlayerRankedBattleResults(const std::vector<PlayerRankedBattleResult>& results) {
  if (results.empty()) return;
  auto connection = ConnectedOrNull();
  if (!connection) {
    engine::Debug::LogWarning("The ranked results are not submitted: no master connection");
    return;
  }
  connection->SendMessage(MasterOperationCodes::SubmitPlayerRankedBattleResults, WriteRankedBattleResults(results));
}

void MatchMasterOperations::GivePlayersGameEndRewards(std::vector<std::uint8_t> body) {
  auto connection = ConnectedOrNull();
  if (!connection) {
    engine::Debug::LogError("Award Players Unsuccessfully: no master connection");
    return;
  }
  connection->SendMessage(MasterOperationCodes::GivePlayersGameEndRewards, std::move(body),
                          [](ResponseStatus status, const IncommingMessagePtr& response) {
                            if (status == ResponseStatus::Success) {
                              engine::Debug::Log("Award Players Successfully");
                              return;
                            }
                            // The master's own text is preferred; a missing or empty answer falls
                            // back to the number of the status, so the log line still names a
                            // cause.
                            std::string error = response && response->HasData() ? response->AsString() : "";
                            if (error.empty()) error = "status " + std::to_string(static_cast<int>(status));
                            engine::Debug::LogError("Award Players Unsuccessfully: " + error);
                          });
}

void MatchMasterOperations::ReduceStamina(const std::string& playerName, std::int32_t staminaUsage) {
  auto connection = ConnectedOrNull();
  if (!connection) {
    // Logged as plain information, here and on a refusal, where the rewards request logs an error.
    engine::Debug::Log("Reduce stamina unsuccessfully: no master connection");
    return;
  }
  engine::NetworkWriter w;
  w.Write(playerName);
  w.Write(staminaUsage);
  connection->SendMessage(MasterOperationCodes::ReduceStamina, w.ToArray(),
                          [](ResponseStatus status, const IncommingMessagePtr& response) {
                            if (status == ResponseStatus::Success) {
                              engine::Debug::Log("Reduce stamina successfully");
                              return;
                            }
                            std::string error = response && response->HasData() ? response->AsString() : "";
                            if (error.empty()) error = "status " + std::to_string(static_cast<int>(status));
                            engine::Debug::Log("Reduce stamina unsuccessfully: " + error);
                          });
}

}  // namespace Korvane
