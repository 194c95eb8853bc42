// Matchmaking, room access, friends, teams and readiness: the phone's side of the master's
// matching, as the facade's requests, pushes and matching state.

#include <algorithm>
#include <chrono>
#include <utility>

#include "playerdata/korvane_op_code.h"
#include "client/playerdata/operations/operation_replies.h"
#include "client/session/korvane_game_manager.h"
#include "client/session/network_event_listener.h"
#include "client/session/room_connectors.h"
#include "client/session/session_access.h"
#include "engine/core/debug.h"
#include "engine/core/world_local.h"
#include "engine/net/network_writer.h"
#include "masterserver/modules/rooms/room_connector.h"
#include "masterserver/net/endian_bit_converter.h"
#include "masterserver/net/hrx.h"
#include "masterserver/net/refusal_text.h"
#include "masterserver/net/system_terms.h"

namespace Korvane {

namespace ms = Vessik::MasterServer;
namespace net = Vessik::Networking;
namespace ser = Vessik::Networking::SerializationExtensions;
using net::IncommingMessagePtr;
using net::ResponseStatus;
using StringMap = net::StringMap;

namespace {

// Sends matching, room, friend and team requests to the master and turns each answer into a call
// of the caller's callback, while pushes go to registered handlers that decode the bytes, update
// the stored state and then tell the listeners. The matching state follows the pushes and not the
// answers: a start or stop request only asks, and the started, refresh and ended pushes set or
// reset the current room. Room access decoded here is handed on to a room connector.
// RegisterMatchingHandlers and RegisterTeamHandlers have to run before the pushes can be handled,
// and a disconnection resets the matching state.
struct MatchingSession {
  // Replaced as a whole by the started and refresh pushes and reset to a default value when
  // matching ends. Its room ID decides whether a later push still concerns this phone.
  MatchingRoomInfo current;
  // What the team leader runs once the readiness query ends with everybody ready.
  // InitiateTeamReadinessQuery sets it, and puts the earlier one back if the master refuses the
  // query.
  std::function<void()> onTeamReadyCallback;
  // Number of the latest readiness query, counted up for each one sent, so that a late refusal can
  // tell whether its query is still the newest.
  std::uint64_t readinessQueries = 0;
  // Optional replacements for the room connector when access to a solo game or a single safe zone
  // is pushed. While empty, the connector handles the access.
  std::function<void(const std::string&, std::uint32_t)> soloPve;
  std::function<void(const std::string&)> singleSafeZone;
  // Token of the subscription to the connection's disconnect event. It has a meaning only while
  // `subscribed` is true.
  engine::EventToken disconnected;
  bool subscribed = false;
};
engine::WorldLocal<MatchingSession> matching;

// Gives an empty string while no username is known, so comparisons with a member's name need no
// separate check for a missing login.
std::string Self() { return KorvaneGameManager::state().username.value_or(""); }

// Body shared by the start, room search and availability requests, so they all describe a kind of
// match in the same form.
std::vector<std::uint8_t> Packet(const std::string& type, bool disableAutoMatching, const StringMap& properties) {
  MatchingPacket packet;
  packet.matchingType = type;
  packet.disableAutoMatching = disableAutoMatching;
  packet.matchingProperties = properties;
  return packet.ToBytes();
}

// The reply's text translated; empty without one (the room operations' form).
std::string RoomFailure(const IncommingMessagePtr& message) {
  // The answer's bytes are the text itself, without a length in front, so they are turned into a
  // string as they stand.
  const auto bytes = AnswerBytes(message);
  if (bytes.empty()) return {};
  return net::SystemTerms::Translate(std::string(bytes.begin(), bytes.end()));
}

// `roomForm`: a failure without text reports an empty text, not "Unknown error".
void SendForStatus(std::int16_t opCode, std::vector<std::uint8_t> data, SuccessCallback callback, bool roomForm = false) {
  // The callback is moved into the reply handler, which keeps it alive until the answer comes,
  // long after the calling method has returned.
  SendToMaster(opCode, std::move(data),
               [callback = std::move(callback), roomForm](ResponseStatus status, const IncommingMessagePtr& m) {
                 // Callers may pass an empty callback when the outcome doesn't matter to them;
                 // calling an empty std::function would throw.
                 if (!callback) return;
                 if (status == ResponseStatus::Success) {
                   callback(true, std::nullopt);
                 } else {
                   // Both forms hand over a text next to false, so a caller can tell a failure
                   // from a success, which carries nullopt. Only the wording for an answer without
                   // text differs.
                   callback(false, roomForm ? RoomFailure(m) : TranslatedFailure(m));
                 }
               });
}

// A negative tick count means there is no set time and is replaced by the present moment. Zero is
// not negative and is converted like any other time.
UtcTime TimeOrNow(std::int64_t ticks) { return ticks < 0 ? std::chrono::system_clock::now() : TimeOfTicks(ticks); }

// Guard for the start of a request: true tells the caller to stop. Methods that leave through it
// do so without calling their callback, so the return value, where there is one, is the only sign
// of it.
bool NotConnected() {
  if (KorvaneGameManager::IsConnected()) return false;
  engine::Debug::Log("Not connected");
  return true;
}

}  // namespace

// Builds the phone's view of a room from the master's packet. Everything is taken afresh from the
// packet, so nothing of an earlier room can linger.
MatchingRoomInfo MatchingRoomInfo::From(const MatchingRoomDataPacket& packet, const std::string& self) {
  MatchingRoomInfo info;
  info.matchingRoomID = packet.matchingRoomID;
  info.matchingType = packet.matchingType;
  info.maxMembersCount = packet.maxMembersCount;
  info.members = packet.members;
  // The master lists the leader first, so leadership is a matter of position. With members Ann and
  // Bob, only Ann's phone gets true; an empty list has no leader, and front() must not be called
  // on it.
  info.isLeader = !packet.members.empty() && packet.members.front().username == self;
  info.status = static_cast<std::uint8_t>(packet.status);
  info.roomData = packet.roomData;
  return info;
}

// Returns a reference to the live state, which later pushes overwrite. A caller that needs the
// values beyond the next push should copy them.
const MatchingRoomInfo& KorvaneGameManager::currentMatchingInfo() { return matching.Get().current; }

// ---- starting and stopping ----

bool KorvaneGameManager::StartMatching(bool withTeam, const std::string& matchingType, bool disableAutoMatching,
                                       const StringMap& matchingProperties) {
  // Both refusals come before any event is sent, so listeners don't hear of an attempt that never
  // left the phone.
  if (NotConnected()) return false;
  // This flag is set by the started push and cleared by the ended push or by ClearMatchingInfo,
  // not by this method.
  if (state().isCurrentlyMatching) {
    engine::Debug::Log("Matching already started");
    return false;
  }
  // Listeners hear of the attempt before the request goes out, so OnTryMatching comes ahead of any
  // OnTryMatchingFailed or OnStartMatching for it.
  PopulateMatchingEvent([](IClientMatchingEventListener& listener) { listener.OnTryMatching(); });
  engine::Debug::Log("Trying to start matching");
  // The team choice travels in the op code alone; the body is the same for both.
  SendToMaster(withTeam ? KorvaneOpCode::StartMatchingWithTeam : KorvaneOpCode::StartMatching,
               Packet(matchingType, disableAutoMatching, matchingProperties),
               [](ResponseStatus status, const IncommingMessagePtr&) {
                 // A Success changes nothing: the matching begins with the 5507 push.
                 if (status == ResponseStatus::Success) return;
                 // Any status but Success ends the attempt here. The master's reason is not passed
                 // on, since the event takes no text.
                 PopulateMatchingEvent([](IClientMatchingEventListener& listener) { listener.OnTryMatchingFailed(); });
               });
  // True means only that the request was sent. Whether it is accepted is learned later through the
  // matching events.
  return true;
}

// Limits the game mode to those in the settings before asking for a match.
bool KorvaneGameManager::StartPVPMatching(bool withTeam, std::uint8_t gameModeIndex) {
  const KorvaneGameSettings* settings = gameSettings();
  const std::size_t modes = settings ? settings->gameModeSettings.size() : 0;
  // The empty case is handled first because modes - 1 on an unsigned zero would wrap to a huge
  // number. With 3 modes, an index of 5 becomes 2 and an index of 1 stays 1; without settings or
  // modes the result is 0.
  const std::size_t index = modes == 0 ? 0 : std::min<std::size_t>(gameModeIndex, modes - 1);
  return StartMatching(withTeam, MatchingTypes::Pvp, false, {{MatchingKeys::GameModeIndex, std::to_string(index)}});
}

// Sends no properties, so no game mode is named in a ranked request.
bool KorvaneGameManager::StartRankedPVPMatching(bool withTeam) {
  return StartMatching(withTeam, MatchingTypes::RankedPvp, false, {});
}

// Asks for a match on one game level. The last two flags change how the request is sent as well as
// what it holds.
bool KorvaneGameManager::StartPVEMatching(bool withTeam, std::uint32_t gameLevelId, bool autoMatching, bool isTutorial) {
  StringMap properties{{MatchingKeys::GameLevelId, std::to_string(gameLevelId)}};
  // The key is added only for a tutorial, so for an ordinary level it is absent and not "false".
  if (isTutorial) properties[MatchingKeys::IsTutorial] = "true";
  // A tutorial is never played with the team.
  return StartMatching(withTeam && !isTutorial, MatchingTypes::Pve, !autoMatching, properties);
}

// Describes a room with the player's own settings. The numbers go out as text exactly as given,
// without the limit that StartPVPMatching puts on the game mode index.
bool KorvaneGameManager::StartCustomPVPMatching(bool withTeam, std::uint8_t gameModeIndex, std::uint8_t mapIndex,
                                                std::int32_t maxPlayers, const std::string& description,
                                                const std::string& password) {
  StringMap properties{{MatchingKeys::GameModeIndex, std::to_string(gameModeIndex)},
                       {MatchingKeys::MapIndex, std::to_string(mapIndex)},
                       {MatchingKeys::MaxPlayers, std::to_string(maxPlayers)}};
  // Empty texts are left out of the map, so a room without a password carries no password key at
  // all.
  if (!description.empty()) properties[MatchingKeys::Description] = description;
  if (!password.empty()) properties[MatchingKeys::Password] = password;
  return StartMatching(withTeam, MatchingTypes::CustomPvp, false, properties);
}

// Takes no team parameter because the request is always the one for a single player.
bool KorvaneGameManager::StartSafeZoneMatching() { return StartMatching(false, MatchingTypes::SafeZone, false, {}); }

// Only asks the master to stop. The matching flag and the current room stay as they are until the
// ended push arrives, so a successful callback may run while isCurrentlyMatching is still true.
void KorvaneGameManager::StopMatching(bool withTeam, SuccessCallback callback) {
  if (NotConnected()) return;
  SendForStatus(withTeam ? KorvaneOpCode::StopMatchingWithTeam : KorvaneOpCode::StopMatching, {}, std::move(callback));
}

// ---- matching rooms ----

namespace {

// Common part of the room searches: the body says which rooms are wanted, and the callback gets
// true with a list or false with null.
bool FindRooms(std::vector<std::uint8_t> body, KorvaneGameManager::FindMatchingRoomsCallback callback) {
  if (NotConnected()) return false;
  SendToMaster(KorvaneOpCode::FindMatchingRooms, std::move(body),
               [callback = std::move(callback)](ResponseStatus status, const IncommingMessagePtr& m) {
                 if (!callback) return;
                 SimpleMatchingRoomDatasPacket rooms;
                 if (status == ResponseStatus::Success) {
                   try {
                     // Decoding throws on an unreadable body. Catching it here makes the caller
                     // see an ordinary failed search, and the return keeps the callback from
                     // running twice.
                     net::SerializablePacket::FromBytes(AnswerBytes(m), rooms);
                   } catch (const std::exception& error) {
                     engine::Debug::LogError(std::string("Unreadable room list: ") + error.what());
                     callback(false, nullptr);
                     return;
                   }
                   // The list lives in this handler, so the pointer is valid only during the
                   // callback. A caller that wants to show the rooms later has to copy them.
                   callback(true, &rooms.datas);
                   return;
                 }
                 callback(false, nullptr);
               });
  return true;
}

}  // namespace

// The search body is an ordinary matching packet, here with the game level as its only property.
bool KorvaneGameManager::FindPVEMatchingRooms(std::uint32_t gameLevelId, FindMatchingRoomsCallback callback) {
  return FindRooms(Packet(MatchingTypes::Pve, false, {{MatchingKeys::GameLevelId, std::to_string(gameLevelId)}}),
                   std::move(callback));
}

// Sends no properties, so the search is not narrowed to a map, game mode or password.
bool KorvaneGameManager::FindCustomPVPMatchingRooms(FindMatchingRoomsCallback callback) {
  return FindRooms(Packet(MatchingTypes::CustomPvp, false, {}), std::move(callback));
}

bool KorvaneGameManager::JoinMatchingRoom(std::int32_t matchingRoomID, const std::string& password,
                                          SuccessCallback callback) {
  if (NotConnected()) return false;
  // The room ID travels as text because the body is a map of strings: room 42 without a password
  // is sent as just id = "42".
  StringMap body{{"id", std::to_string(matchingRoomID)}};
  if (!password.empty()) body["pw"] = password;
  // The last argument picks the room form of failures, so a refusal without text reaches the
  // callback as an empty text.
  SendForStatus(KorvaneOpCode::JoinMatchingRoom, ser::ToBytes(body), std::move(callback), true);
  return true;
}

// Asks the master to start the game in the room this phone is in; no room ID is sent with the
// request.
bool KorvaneGameManager::MatchingRoomStartGame(StartGameCallback callback) {
  if (NotConnected()) return false;
  SendToMaster(KorvaneOpCode::MatchingRoomStartGame, {},
               [callback = std::move(callback)](ResponseStatus status, const IncommingMessagePtr& m) {
                 if (!callback) return;
                 const auto bytes = AnswerBytes(m);
                 // A valid answer is exactly one 32-bit number, and the length is checked before
                 // it is read. Bytes 00 00 00 02, highest first, give the response with value 2.
                 if (status == ResponseStatus::Success && bytes.size() == 4) {
                   callback(true, std::nullopt,
                            static_cast<StartGameResponse>(net::EndianBitConverter::Big.ToInt32(bytes, 0)));
                 } else {
                   // A Success whose body isn't 4 bytes long also ends here, so the caller gets
                   // StartGameResponse::Error instead of a number made from partial data.
                   callback(false, RoomFailure(m), StartGameResponse::Error);
                 }
               });
  return true;
}

// Passes a free-form map to the master for the room. The meaning of its keys is not checked on the
// phone.
bool KorvaneGameManager::SendMatchingRoomRequest(const StringMap& request, SuccessCallback callback) {
  if (NotConnected()) return false;
  SendForStatus(KorvaneOpCode::MatchingRoomRequest, ser::ToBytes(request), std::move(callback), true);
  return true;
}

// ---- availability ----

bool KorvaneGameManager::CheckForMatchAvailabitiy(const std::string& matchingType, const StringMap& matchingProperties,
                                                  MatchAvaliablityDelegate callback) {
  if (NotConnected()) return false;
  // Automatic matching is passed as not disabled; the packet serves here only to name the kind of
  // match.
  SendToMaster(KorvaneOpCode::CheckForMatchAvailablity, Packet(matchingType, false, matchingProperties),
               [callback = std::move(callback)](ResponseStatus status, const IncommingMessagePtr& m) {
                 if (!callback) return;
                 const auto now = std::chrono::system_clock::now();
                 // A Failed answer still carries the times, for a match that can't be played now,
                 // so both statuses are decoded and only the first argument of the callback tells
                 // them apart.
                 if (status == ResponseStatus::Success || status == ResponseStatus::Failed) {
                   engine::NetworkReader reader(AnswerBytes(m));
                   // The reads follow the order of the body: start, end, then the affordable flag.
                   // This reader doesn't throw but remembers a failure, so one check after the
                   // last read covers all three.
                   const std::int64_t start = reader.ReadInt64();
                   const std::int64_t end = reader.ReadInt64();
                   const bool affordable = reader.ReadBoolean();
                   if (!reader.Failed()) {
                     // The last field is true only when neither time is set. Start -1 and end -1
                     // give now, now and true; start -1 with a real end gives now, that end and
                     // false.
                     callback(status == ResponseStatus::Success,
                              MatchingAvailability{TimeOrNow(start), TimeOrNow(end), affordable, start < 0 && end < 0});
                     return;
                   }
                 }
                 // Reached for other statuses and for bodies that are too short. The caller still
                 // gets an answer, with both times set to now and both flags false.
                 callback(false, MatchingAvailability{now, now, false, false});
               });
  return true;
}

// Shortcut that names the ranked type and leaves the properties empty.
bool KorvaneGameManager::CheckForRankedMatchAvailabitiy(MatchAvaliablityDelegate callback) {
  return CheckForMatchAvailabitiy(MatchingTypes::RankedPvp, {}, std::move(callback));
}

// A raid has no matching type of its own here: it is a PvE request marked by one extra property.
bool KorvaneGameManager::CheckForRaidAvailabitiy(MatchAvaliablityDelegate callback) {
  return CheckForMatchAvailabitiy(MatchingTypes::Pve, {{MatchingKeys::CheckForRaid, "true"}}, std::move(callback));
}

// Sister of CheckForMatchAvailabitiy with a shorter answer: just the two times, without the
// affordable flag or the mark for unset times.
bool KorvaneGameManager::GetNextAvailableMatchTime(const std::string& matchingType, const StringMap& matchingProperties,
                                                   SimpleMatchAvaliablityDelegate callback) {
  if (NotConnected()) return false;
  SendToMaster(KorvaneOpCode::GetNextAvailableMatchTime, Packet(matchingType, false, matchingProperties),
               [callback = std::move(callback)](ResponseStatus status, const IncommingMessagePtr& m) {
                 if (!callback) return;
                 const auto now = std::chrono::system_clock::now();
                 // As with the availability check, Failed can come with usable times, which are
                 // passed on together with false.
                 if (status == ResponseStatus::Success || status == ResponseStatus::Failed) {
                   engine::NetworkReader reader(AnswerBytes(m));
                   const std::int64_t start = reader.ReadInt64();
                   const std::int64_t end = reader.ReadInt64();
                   if (!reader.Failed()) {
                     callback(status == ResponseStatus::Success, SimpleMatchingAvailability{TimeOrNow(start), TimeOrNow(end)});
                     return;
                   }
                 }
                 // Answers that can't be used give false and now for both times, so the callback
                 // runs once whatever the master replied.
                 callback(false, SimpleMatchingAvailability{now, now});
               });
  return true;
}

bool KorvaneGameManager::GetNextRankedMatchAvailabitiy(SimpleMatchAvaliablityDelegate callback) {
  return GetNextAvailableMatchTime(MatchingTypes::RankedPvp, {}, std::move(callback));
}

// Marks the request in the same way as CheckForRaidAvailabitiy, so both ask about the same kind of
// match.
bool KorvaneGameManager::GetNextRaidAvailabitiy(SimpleMatchAvaliablityDelegate callback) {
  return GetNextAvailableMatchTime(MatchingTypes::Pve, {{MatchingKeys::CheckForRaid, "true"}}, std::move(callback));
}

// ---- pushes ----

namespace {

// Shared by the started and refresh pushes. An unreadable body is logged and gives nullopt, and
// the handlers then leave the stored room untouched.
std::optional<MatchingRoomDataPacket> ReadRoom(const IncommingMessagePtr& message) {
  MatchingRoomDataPacket packet;
  try {
    net::SerializablePacket::FromBytes(AnswerBytes(message), packet);
  } catch (const std::exception& error) {
    engine::Debug::LogError(std::string("Unreadable matching room: ") + error.what());
    return std::nullopt;
  }
  return packet;
}

// The point where matching begins for this phone. It doesn't compare room IDs, since whatever room
// the push names becomes the current one.
void OnClientMatchingStarted(const IncommingMessagePtr& message) {
  const auto packet = ReadRoom(message);
  if (!packet) return;
  // Flag and room are both stored before the listeners run, so one that reads state() or
  // currentMatchingInfo() sees the new matching.
  SessionAccess::Mutable().isCurrentlyMatching = true;
  matching.Get().current = MatchingRoomInfo::From(*packet, Self());
  const MatchingRoomInfo& info = matching.Get().current;
  KorvaneGameManager::PopulateMatchingEvent([&info](IClientMatchingEventListener& l) { l.OnStartMatching(info); });
}

void OnClientRefreshMatchingRoomData(const IncommingMessagePtr& message) {
  const auto packet = ReadRoom(message);
  // Only news of the current room counts. If room 15 is current, a late refresh for room 12 is
  // dropped, as it would replace the members and leader with those of another room.
  if (!packet || packet->matchingRoomID != matching.Get().current.matchingRoomID) return;
  matching.Get().current = MatchingRoomInfo::From(*packet, Self());
  const MatchingRoomInfo& info = matching.Get().current;
  KorvaneGameManager::PopulateMatchingEvent([&info](IClientMatchingEventListener& l) { l.OnRefreshMatchingRoomData(info); });
}

// Ends the current matching, whether it led to a game or not; the packet's own flag tells the
// listeners which.
void OnClientMatchingEnded(const IncommingMessagePtr& message) {
  MatchingEndedPacket packet;
  try {
    net::SerializablePacket::FromBytes(AnswerBytes(message), packet);
  } catch (const std::exception&) {
    engine::Debug::LogError("Unreadable matching end");
    return;
  }
  // A late ending of an earlier room must not stop the matching that followed it, so the IDs have
  // to agree before anything is reset.
  if (packet.matchingRoomID != matching.Get().current.matchingRoomID) return;
  // Reset before the event goes out: a listener that calls StartMatching from OnStopMatching would
  // otherwise be turned away as already matching.
  SessionAccess::Mutable().isCurrentlyMatching = false;
  matching.Get().current = MatchingRoomInfo{};
  const bool success = packet.endedSuccessfully;
  KorvaneGameManager::PopulateMatchingEvent([success](IClientMatchingEventListener& l) { l.OnStopMatching(success); });
}

// Common end of the two room access pushes, which differ only in the log text. The connection
// starts without any further step by the player.
void ConnectTo(const IncommingMessagePtr& message, const char* log) {
  engine::Debug::Log(log);
  ms::RoomAccessPacket access;
  try {
    net::SerializablePacket::FromBytes(AnswerBytes(message), access);
  } catch (const std::exception&) {
    engine::Debug::LogError("Unreadable room access");
    return;
  }
  ms::RoomConnector::Connect(access);
}

// Handles leave to play a level alone. The body holds the username and then the level, and both
// must be read in that order.
void OnSoloPveAccess(const IncommingMessagePtr& message) {
  std::string username;
  std::uint32_t level = 0;
  try {
    net::EndianBinaryReader reader(net::EndianBitConverter::Big, AnswerBytes(message));
    username = reader.ReadString();
    level = reader.ReadUInt32();
  } catch (const std::exception&) {
    engine::Debug::LogError("Unreadable solo game access");
    return;
  }
  // A handler set through SetLocalGameHandlers takes the access over completely, and the room
  // connector is then not called.
  if (matching.Get().soloPve) return matching.Get().soloPve(username, level);
  PveSoloGameAccessPacket access;
  access.username = username;
  access.gameLevelId = level;
  Korvane::KorvaneRoomConnector::AccessPveSoloGmae(access);
}

// Works like the solo game access, but the body is the username alone.
void OnSingleSafeZoneAccess(const IncommingMessagePtr& message) {
  std::string username;
  try {
    net::EndianBinaryReader reader(net::EndianBitConverter::Big, AnswerBytes(message));
    username = reader.ReadString();
  } catch (const std::exception&) {
    engine::Debug::LogError("Unreadable safe zone access");
    return;
  }
  // Here too an installed handler replaces the connector and doesn't run in addition to it.
  if (matching.Get().singleSafeZone) return matching.Get().singleSafeZone(username);
  SingleSafeZoneAccessPacket access;
  access.username = username;
  Korvane::KorvaneRoomConnector::AccessSingleSafeZoneGmae(access);
}

}  // namespace

// Sets both handlers in one call, so passing an empty function for one of them gives that access
// back to the room connector. ClearMatchingInfo doesn't touch them, so they outlast a
// disconnection.
void KorvaneGameManager::SetLocalGameHandlers(std::function<void(const std::string&, std::uint32_t)> soloPve,
                                              std::function<void(const std::string&)> singleSafeZone) {
  matching.Get().soloPve = std::move(soloPve);
  matching.Get().singleSafeZone = std::move(singleSafeZone);
}

// Returns the matching state to "not matching" without telling the listeners. It runs on a
// disconnection and can also be called directly.
void KorvaneGameManager::ClearMatchingInfo() {
  Mutable().isCurrentlyMatching = false;
  MatchingSession& session = matching.Get();
  session.current = MatchingRoomInfo{};
  if (session.subscribed && Vessik::MasterServer::Hrx::Connection()) {
    Vessik::MasterServer::Hrx::Connection()->Disconnected().Unsubscribe(session.disconnected);
  }
  // Cleared even when there was no connection to unsubscribe from, so the next
  // RegisterMatchingHandlers subscribes again.
  session.subscribed = false;
}

// Starts from a clean matching state and ties each matching push to its handler.
void KorvaneGameManager::RegisterMatchingHandlers() {
  Mutable().isCurrentlyMatching = false;
  MatchingSession& session = matching.Get();
  session.current = MatchingRoomInfo{};
  auto& client = ms::Hrx::Client();
  client.SetHandler(KorvaneOpCode::ClientMatchingStarted, &OnClientMatchingStarted);
  client.SetHandler(KorvaneOpCode::ClientRefreshMatchingRoomData, &OnClientRefreshMatchingRoomData);
  client.SetHandler(KorvaneOpCode::ClientMatchingEnded, &OnClientMatchingEnded);
  client.SetHandler(KorvaneOpCode::ClientObtainRoomAccess,
                    [](const IncommingMessagePtr& m) { ConnectTo(m, "OnObtainRoomAccess"); });
  client.SetHandler(KorvaneOpCode::ClientObtainRoomAccessWithTeam,
                    [](const IncommingMessagePtr& m) { ConnectTo(m, "OnObtainRoomAccessWithTeam"); });
  client.SetHandler(KorvaneOpCode::ClientObtainSoloPveGameAccess, &OnSoloPveAccess);
  client.SetHandler(KorvaneOpCode::ClientObtainSingleSafeZoneGameAccess, &OnSingleSafeZoneAccess);
  // The flag keeps repeated calls from adding a second subscription, which would run
  // ClearMatchingInfo twice for one disconnection. Without a connection nothing is subscribed and
  // a later call can make up for it.
  if (const auto& connection = ms::Hrx::Connection(); connection && !session.subscribed) {
    session.disconnected = connection->Disconnected().Subscribe([] { ClearMatchingInfo(); });
    session.subscribed = true;
  }
}

// ---- rooms ----

bool KorvaneGameManager::JoinRandomGame(std::uint8_t mapType, std::uint8_t gameModeIndex,
                                        std::function<void(const ms::RoomAccessPacket&)> onJoinRoomSucceed,
                                        std::function<void()> onRoomNotFound,
                                        std::function<void(const std::string&)> onJoinRoomFailed,
                                        std::function<void(StringMap&)> onModifyFilters, bool withTeam) {
  // Being offline is reported through the callback too, while the refusal below, for a room
  // operation under way, shows only in the return value.
  if (!IsConnected()) {
    if (onJoinRoomFailed) onJoinRoomFailed("Not connected");
    return false;
  }
  // Only one room operation may run at a time, whether it was started here or by the room helper.
  if (QeHrx::RoomLogicHelper::processing() || state().joiningRandomRoom) return false;
  // Held until the answer arrives. Meanwhile Create and JoinGame refuse as well, so two ways into
  // a room can't overlap.
  Mutable().joiningRandomRoom = true;
  StringMap filters;
  // The caller's filters go in first and the two below are written over them, so a callback that
  // sets mapType itself has no effect on that key.
  if (onModifyFilters) onModifyFilters(filters);
  filters["mapType"] = std::to_string(mapType);
  filters[MatchingKeys::GameModeIndex] = std::to_string(gameModeIndex);
  std::vector<std::uint8_t> body;
  net::EndianBinaryWriter writer(net::EndianBitConverter::Big, body);
  ser::WriteDictionary(writer, filters);
  SendToMaster(withTeam ? KorvaneOpCode::JoinRandomRoomWithTeam : KorvaneOpCode::JoinRandomRoom, std::move(body),
               [onJoinRoomSucceed = std::move(onJoinRoomSucceed), onRoomNotFound = std::move(onRoomNotFound),
                onJoinRoomFailed = std::move(onJoinRoomFailed)](ResponseStatus status, const IncommingMessagePtr& m) {
                 // Cleared before any callback runs, so a callback such as onRoomNotFound can
                 // create a room at once instead of being refused.
                 Mutable().joiningRandomRoom = false;
                 if (status == ResponseStatus::Success) {
                   ms::RoomAccessPacket access;
                   try {
                     net::SerializablePacket::FromBytes(AnswerBytes(m), access);
                   } catch (const std::exception&) {
                     if (onJoinRoomFailed) onJoinRoomFailed(net::SystemTerms::Translate(net::UnknownErrorText));
                     return;
                   }
                   // The caller hears of the access before the connection is started, which leaves
                   // it time to prepare for the change of game.
                   if (onJoinRoomSucceed) onJoinRoomSucceed(access);
                   ms::RoomConnector::Connect(access);
                 } else if (status == ResponseStatus::NotHandled) {
                   if (onRoomNotFound) onRoomNotFound();
                 } else if (onJoinRoomFailed) {
                   onJoinRoomFailed(TranslatedFailure(m));
                 }
               });
  return true;
}

// Same as JoinRandomGame with the team op code; the refusals and the order of callbacks are the
// same too.
bool KorvaneGameManager::JoinRandomGameWithTeam(std::uint8_t mapType, std::uint8_t gameModeIndex,
                                                std::function<void(const ms::RoomAccessPacket&)> onJoinRoomSucceed,
                                                std::function<void()> onRoomNotFound,
                                                std::function<void(const std::string&)> onJoinRoomFailed,
                                                std::function<void(StringMap&)> onModifyFilters) {
  return JoinRandomGame(mapType, gameModeIndex, std::move(onJoinRoomSucceed), std::move(onRoomNotFound),
                        std::move(onJoinRoomFailed), std::move(onModifyFilters), true);
}

namespace {

// Room name for every created room whose caller doesn't give one.
constexpr const char* kQuickGame = "Quick Game";

// The team's way into the room spawned for it: 5023 with the room and its password, then the
// connection to the granted game server.
void ObtainRoomAccessWithTeam(std::int32_t roomId, const std::string& password, ms::RoomAccessCallback callback) {
  // The room ID and password come from the room helper, which calls this function in place of its
  // own way of getting access.
  ms::RoomAccessRequestPacket request;
  request.RoomId = roomId;
  request.Password = password;
  SendToMaster(KorvaneOpCode::GetRoomAccessesWithTeam, request.ToBytes(),
               [callback = std::move(callback)](ResponseStatus status, const IncommingMessagePtr& m) {
                 if (status != ResponseStatus::Success) {
                   if (callback) callback(nullptr, TranslatedFailure(m));
                   return;
                 }
                 ms::RoomAccessPacket access;
                 try {
                   net::SerializablePacket::FromBytes(AnswerBytes(m), access);
                 } catch (const std::exception&) {
                   if (callback) callback(nullptr, net::SystemTerms::Translate(net::UnknownErrorText));
                   return;
                 }
                 // The access is a local of this handler, so the pointer holds only during the
                 // call. Exactly one of the two arguments carries a value: the access here, the
                 // text on failure.
                 if (callback) callback(&access, std::nullopt);
                 ms::RoomConnector::Connect(access);
               });
}

// Single way to the room helper for all creation methods. The null result means that nothing was
// started, so callers have to check for it.
KorvaneGameManager::RoomCreation Create(const std::string& roomName, std::function<void(StringMap&)> onModify,
                                        bool withTeam) {
  if (KorvaneGameManager::state().joiningRandomRoom) return nullptr;
  // The fourth argument decides how the spawned room is entered: with the team the access is
  // requested for all its members, otherwise the helper keeps its default.
  if (withTeam) return QeHrx::RoomLogicHelper::CreateRoom(roomName, "", std::move(onModify), ObtainRoomAccessWithTeam);
  return QeHrx::RoomLogicHelper::CreateRoom(roomName, "", std::move(onModify));
}

// Options of the given map type, and the one more when it has a name.
std::function<void(StringMap&)> MapOptions(int mapType, const char* key = nullptr, std::string value = {}) {
  // The key is held as a bare pointer, so it must outlive the returned function; the callers pass
  // constants. The value is moved in and belongs to the function.
  return [mapType, key, value = std::move(value)](StringMap& options) {
    if (key) options[key] = value;
    // Written for every room of this kind. MapOptions(1, "gameLevelId", "7") yields gameLevelId =
    // "7" and mapType = "1", while MapOptions(2) yields mapType alone.
    options["mapType"] = std::to_string(mapType);
  };
}

}  // namespace

// The caller fills in all options itself; unlike the methods built on MapOptions, this one adds no
// mapType.
KorvaneGameManager::RoomCreation KorvaneGameManager::CreateGame(std::function<void(StringMap&)> onModifyGameServerOptions) {
  return Create(kQuickGame, std::move(onModifyGameServerOptions), false);
}
KorvaneGameManager::RoomCreation KorvaneGameManager::CreateGameWithTeam(
    std::function<void(StringMap&)> onModifyGameServerOptions) {
  return Create(kQuickGame, std::move(onModifyGameServerOptions), true);
}
// Creates a named room from explicit choices, always without the team. The map is given by its
// index, and no mapType is set.
KorvaneGameManager::RoomCreation KorvaneGameManager::CreateGame(const std::string& roomName, std::uint8_t mapIndex,
                                                                std::uint8_t gameModeIndex, std::uint8_t maxPlayerIndex) {
  return Create(roomName,
                [mapIndex, gameModeIndex, maxPlayerIndex](StringMap& options) {
                  options["mapIndex"] = std::to_string(mapIndex);
                  options[MatchingKeys::GameModeIndex] = std::to_string(gameModeIndex);
                  options["maxPlayers"] = std::to_string(maxPlayerIndex);
                },
                false);
}
KorvaneGameManager::RoomCreation KorvaneGameManager::CreateSafeZone() { return Create(kQuickGame, MapOptions(2), false); }
KorvaneGameManager::RoomCreation KorvaneGameManager::CreateSafeZoneWithTeam() {
  return Create(kQuickGame, MapOptions(2), true);
}
KorvaneGameManager::RoomCreation KorvaneGameManager::CreateRandomPVEGame() { return Create(kQuickGame, MapOptions(1), false); }
KorvaneGameManager::RoomCreation KorvaneGameManager::CreateRandomPVEGameWithTeam() {
  return Create(kQuickGame, MapOptions(1), true);
}
// The mode index is sent as given, without the limit to the configured modes that StartPVPMatching
// applies.
KorvaneGameManager::RoomCreation KorvaneGameManager::CreateRandomPVPGame(std::uint8_t gameModeIndex) {
  return Create(kQuickGame, MapOptions(0, MatchingKeys::GameModeIndex, std::to_string(gameModeIndex)), false);
}
KorvaneGameManager::RoomCreation KorvaneGameManager::CreateRandomPVPGameWithTeam(std::uint8_t gameModeIndex) {
  return Create(kQuickGame, MapOptions(0, MatchingKeys::GameModeIndex, std::to_string(gameModeIndex)), true);
}
// Fixes the level of the room, where CreateRandomPVEGame sets only the map type and names no
// level.
KorvaneGameManager::RoomCreation KorvaneGameManager::CreatePVEGame(std::uint32_t gameLevelId) {
  return Create(kQuickGame, MapOptions(1, "gameLevelId", std::to_string(gameLevelId)), false);
}
KorvaneGameManager::RoomCreation KorvaneGameManager::CreatePVEGameWithTeam(std::uint32_t gameLevelId) {
  return Create(kQuickGame, MapOptions(1, "gameLevelId", std::to_string(gameLevelId)), true);
}

// Joins a known room through the room helper. False means that a random join is still waiting for
// its answer, and in that case neither callback runs.
bool KorvaneGameManager::JoinGame(std::int32_t roomId, const std::string& roomPassword,
                                  std::function<void(const ms::RoomAccessPacket&)> onJoinRoomSucceed,
                                  std::function<void(const std::string&)> onJoinRoomFailed) {
  if (state().joiningRandomRoom) return false;
  QeHrx::RoomLogicHelper::JoinRoom(roomId, roomPassword, std::move(onJoinRoomSucceed), std::move(onJoinRoomFailed));
  return true;
}

// A player without a team decides alone; in a team only the first member, the leader, may choose
// the room for everyone.
bool KorvaneGameManager::HasAuthorityToJoinOrCreateGame() {
  const auto& members = NetworkEventListener::teamMembers();
  return members.empty() || members.front().username == Self();
}

// Counts rooms of a map type with enough free places. The callback gets 0 for an offline phone, a
// refusal or a malformed answer as well as for a real count of zero.
void KorvaneGameManager::GetConcurrentRoomCount(std::uint8_t mapType, std::int32_t leastAvailableSlots,
                                                std::function<void(std::int32_t)> callback) {
  if (!IsConnected()) {
    if (callback) callback(0);
    return;
  }
  std::vector<std::uint8_t> body;
  net::EndianBinaryWriter writer(net::EndianBitConverter::Big, body);
  // The slot count is written as 16 bits ahead of the filters. The order and width are part of the
  // request's layout, so changing either would shift everything after it.
  writer.Write(static_cast<std::int16_t>(leastAvailableSlots));
  ser::WriteDictionary(writer, StringMap{{"mapType", std::to_string(mapType)}});
  SendToMaster(KorvaneOpCode::GetConcurrentRoomCount, std::move(body),
               [callback = std::move(callback)](ResponseStatus status, const IncommingMessagePtr& m) {
                 if (!callback) return;
                 const auto bytes = AnswerBytes(m);
                 // The length is checked before reading, so a short body gives 0 and is never read
                 // past its end.
                 callback(status == ResponseStatus::Success && bytes.size() == 4 ? net::EndianBitConverter::Big.ToInt32(bytes, 0)
                                                                                 : 0);
               });
}

// ---- friends, teams and readiness ----

void KorvaneGameManager::SendFriendInvitation(std::int32_t inviteeId, SuccessCallback callback) {
  // Invites by number, while the overload below invites by name under its own op code. For both,
  // the callback reports only the outcome; refreshed lists come as pushes.
  SendForStatus(KorvaneOpCode::FriendInvitationByInviteeId, Int32Body(inviteeId), std::move(callback));
}
void KorvaneGameManager::SendFriendInvitation(const std::string& inviteeName, SuccessCallback callback) {
  SendForStatus(KorvaneOpCode::FriendInvitationByInviteeName, TextBody(inviteeName), std::move(callback));
}
void KorvaneGameManager::AcceptFriendInvitation(const std::string& inviter, SuccessCallback callback) {
  SendForStatus(KorvaneOpCode::AcceptFriendInvitation, TextBody(inviter), std::move(callback));
}
void KorvaneGameManager::DeclineFriendInvitation(const std::string& inviter, SuccessCallback callback) {
  SendForStatus(KorvaneOpCode::DeclineFriendInvitation, TextBody(inviter), std::move(callback));
}
void KorvaneGameManager::RemoveFriend(const std::string& friendToRemove, SuccessCallback callback) {
  SendForStatus(KorvaneOpCode::RemoveFriend, TextBody(friendToRemove), std::move(callback));
}
void KorvaneGameManager::SendTeamMemberInvitation(const std::string& invitee, SuccessCallback callback) {
  SendForStatus(KorvaneOpCode::TeamMemberInvitation, TextBody(invitee), std::move(callback));
}
void KorvaneGameManager::AcceptTeamMemberInvitation(SuccessCallback callback) {
  // No body is sent, neither here nor when declining, so the inviter isn't named in the answer to
  // a team invitation.
  SendForStatus(KorvaneOpCode::AcceptTeamMemberInvitation, {}, std::move(callback));
}
void KorvaneGameManager::DeclineTeamMemberInvitation(SuccessCallback callback) {
  SendForStatus(KorvaneOpCode::DeclineTeamMemberInvitation, {}, std::move(callback));
}
void KorvaneGameManager::RemoveTeamMember(const std::string& teamMemberToRemove, SuccessCallback callback) {
  SendForStatus(KorvaneOpCode::RemoveTeamMember, TextBody(teamMemberToRemove), std::move(callback));
}
void KorvaneGameManager::LeaveTeam(SuccessCallback callback) {
  SendForStatus(KorvaneOpCode::LeaveTeam, {}, std::move(callback));
}
void KorvaneGameManager::SetReadyFrag(bool isReady, SuccessCallback callback) {
  // The new state is carried by the choice of op code, and the body stays empty.
  SendForStatus(isReady ? KorvaneOpCode::SetReadyFlag : KorvaneOpCode::UnsetReadyFlag, {}, std::move(callback));
}
void KorvaneGameManager::ReplyTeamReadinessQuery(bool ready, SuccessCallback callback) {
  // Here the reply is in the body, unlike the ready flag above: 1 stands for yes and 0 for no.
  SendForStatus(KorvaneOpCode::ReplyTeamReadinessQuery, Int32Body(ready ? 1 : 0), std::move(callback));
}

namespace {

// The last team the master pushed: the readiness query and the ready action read it.
struct TeamView {
  // The status as pushed by the master. Until the first push it is NotInTeam, which lets a player
  // without a team start without a readiness query.
  TeamStatus status = TeamStatus::NotInTeam;
  // The leader comes first, as in the push. The end of a readiness query compares this first name
  // with the phone's own.
  std::vector<PlayerTeamMemberInfo> members;
};
engine::WorldLocal<TeamView> teamView;

// Reads a packed count followed by that many strings. A failure is left in the reader, so callers
// check Failed() themselves and may get a partial list.
std::vector<std::string> ReadNames(engine::NetworkReader& reader) {
  std::vector<std::string> names;
  const std::uint32_t count = reader.ReadPackedUInt32();
  // Each name takes at least one byte: a count beyond the data is no list.
  if (count > static_cast<std::uint32_t>(reader.Remaining())) {
    reader.Fail("count beyond the data");
    return names;
  }
  // The loop also stops at the first failed read, so a broken string doesn't lead to many more
  // useless ones.
  for (std::uint32_t i = 0; i < count && !reader.Failed(); ++i) names.push_back(reader.ReadString());
  return names;
}

// Online friends come first with team flag and level, then the offline ones as bare names.
void OnRefreshFriendsList(const IncommingMessagePtr& message) {
  engine::NetworkReader reader(AnswerBytes(message));
  std::vector<PlayerFriendInfo> online, offline;
  const std::uint32_t count = reader.ReadPackedUInt32();
  // The count is not trusted on its own: reading stops as soon as the data runs out, so a huge
  // count costs nothing.
  for (std::uint32_t i = 0; i < count && !reader.Failed() && reader.Remaining() > 0; ++i) {
    PlayerFriendInfo info;
    info.username = reader.ReadString();
    info.inTeam = reader.ReadBoolean();
    info.level = reader.ReadPackedUInt32();
    online.push_back(std::move(info));
  }
  // Nothing but the name is sent for offline friends, so they get no team and level 0 as
  // placeholders.
  for (const std::string& name : ReadNames(reader)) offline.push_back({name, false, 0});
  // The loop may end early without a failed read. If the count says 3 but only 2 entries were
  // there, the sizes differ and the whole list is dropped, so listeners keep what they had.
  if (reader.Failed() || online.size() != count) {
    engine::Debug::LogError("Unreadable friends list");
    return;
  }
  KorvaneGameManager::PopulateEvent([&](IClientEventListener& l) { l.OnRefreshFriendsList(online, offline); });
}

void OnRefreshFriendInvitations(const IncommingMessagePtr& message) {
  engine::NetworkReader reader(AnswerBytes(message));
  std::vector<PlayerFriendInfo> inviters;
  // Inviters use the same type as friends, but only the name is real; the flag and the level are
  // filler.
  for (const std::string& name : ReadNames(reader)) inviters.push_back({name, false, 0});
  if (reader.Failed()) {
    engine::Debug::LogError("Unreadable friend invitations");
    return;
  }
  KorvaneGameManager::PopulateEvent([&](IClientEventListener& l) { l.OnRefreshFriendInvitations(inviters); });
}

void OnRefreshTeamInfo(const IncommingMessagePtr& message) {
  engine::NetworkReader reader(AnswerBytes(message));
  const std::uint32_t statusValue = reader.ReadPackedUInt32();
  // A value beyond the last known status marks the reader as failed. The code runs on, but the
  // check before the state is stored then rejects the push.
  if (statusValue > static_cast<std::uint32_t>(TeamStatus::TeamLeader)) reader.Fail("no team status");
  const auto status = static_cast<TeamStatus>(statusValue);
  std::uint64_t teamId = 0;
  std::vector<PlayerTeamMemberInfo> members, pending;
  // Without a team the message ends after the status, so reading further would fail. The ID stays
  // 0 and both lists stay empty.
  if (status != TeamStatus::NotInTeam) {
    teamId = reader.ReadPackedUInt64();
    const auto names = ReadNames(reader);
    for (std::size_t i = 0; i < names.size(); ++i) {
      engine::Debug::Log("Team Member: " + names[i]);
      // The first name is the leader's. Names Ann, Bob, Cid become Ann with true and the other two
      // with false; pending members are never marked as leader.
      members.push_back({names[i], i == 0});
    }
    for (const std::string& name : ReadNames(reader)) {
      engine::Debug::Log("Pending Team Member: " + name);
      pending.push_back({name, false});
    }
  }
  if (reader.Failed()) {
    engine::Debug::LogError("Unreadable team");
    return;
  }
  // Stored only after the whole message was read, so a broken push leaves the last good team in
  // place. It comes before the event so that a listener that starts a readiness query already
  // works with the new team.
  teamView.Get() = TeamView{status, members};
  KorvaneGameManager::PopulateEvent([&](IClientEventListener& l) { l.OnRefreshTeamInfo(status, teamId, members, pending); });
}

void OnObtainTeamInvitation(const IncommingMessagePtr& message) {
  const auto bytes = AnswerBytes(message);
  // The whole body is the inviter's name, without a length or other fields around it.
  const PlayerTeamMemberInfo inviter{std::string(bytes.begin(), bytes.end()), false};
  KorvaneGameManager::PopulateEvent([&](IClientEventListener& l) { l.OnObtainTeamInvitation(inviter); });
}

// Passes the progress of a readiness query to the listeners and, when it has ended well, runs the
// leader's stored action.
void OnRefreshTeamReadinessState(const IncommingMessagePtr& message) {
  engine::NetworkReader reader(AnswerBytes(message));
  const auto status = static_cast<RefreshTeamReadinessQueryStatus>(reader.ReadPackedUInt32());
  std::vector<PlayerTeamReadinessInfo> entries;
  if (status != RefreshTeamReadinessQueryStatus::None) {
    const std::uint32_t count = reader.ReadPackedUInt32();
    for (std::uint32_t i = 0; i < count && !reader.Failed() && reader.Remaining() > 0; ++i) {
      PlayerTeamReadinessInfo info;
      info.username = reader.ReadString();
      info.readyState = static_cast<TeamMemberReadyState>(reader.ReadPackedUInt32());
      entries.push_back(std::move(info));
    }
    // Turns a list that ended too early into a read failure, so the single check below catches it.
    // This matters because the action must not start on the word of only some of the members.
    if (entries.size() != count) reader.Fail("entries beyond the data");
  }
  if (reader.Failed()) {
    engine::Debug::LogError("Unreadable readiness state");
    return;
  }
  // Null tells the listeners that there is no query state at all, as opposed to a list with
  // entries. The pointer is good only during the event.
  const auto* list = status == RefreshTeamReadinessQueryStatus::None ? nullptr : &entries;
  KorvaneGameManager::PopulateEvent([&](IClientEventListener& l) { l.OnRefreshTeamReadinessState(list, status); });
  // The leader's phone runs the stored ready action once everybody said yes.
  const TeamView& team = teamView.Get();
  // Three conditions must hold: the query has ended, this phone belongs to the leader, and no
  // entry differs from Ready. With Ready, Ready the action runs; with one member not ready nothing
  // happens beyond the event above.
  if (status == RefreshTeamReadinessQueryStatus::End && !team.members.empty() && team.members.front().username == Self() &&
      std::all_of(entries.begin(), entries.end(),
                  [](const PlayerTeamReadinessInfo& e) { return e.readyState == TeamMemberReadyState::Ready; })) {
    // The action is copied before it is called, because it may itself start another query and so
    // replace the stored function while it is running.
    if (const auto ready = matching.Get().onTeamReadyCallback) ready();
  }
}

}  // namespace

// Asks the team whether everybody is ready and leaves the action to be run by the push that ends
// the query.
void KorvaneGameManager::InitiateTeamReadinessQuery(SuccessCallback callback, std::function<void()> onTeamReadyCallback) {
  const TeamView& team = teamView.Get();
  // A player who doesn't lead a team has nobody to ask, so the action runs at once. No request is
  // sent and `callback` is not called.
  if (team.status != TeamStatus::TeamLeader || team.members.empty()) {
    if (onTeamReadyCallback) onTeamReadyCallback();
    return;
  }
  // Kept from the moment the query goes out: the master may push its end before the answer
  // reaches the phone, and a refused query gives the earlier one its action back.
  MatchingSession& session = matching.Get();
  // The new action is stored and the old one taken out in one step, so the reply handler can hold
  // the old one in case the query is refused.
  std::function<void()> previous = std::exchange(session.onTeamReadyCallback, std::move(onTeamReadyCallback));
  const std::uint64_t query = ++session.readinessQueries;
  SendToMaster(KorvaneOpCode::InitiateTeamReadinessQuery, {},
               [callback = std::move(callback), previous = std::move(previous), query](ResponseStatus status,
                                                                                      const IncommingMessagePtr& m) {
                 if (status == ResponseStatus::Success) {
                   // An accepted query has only begun. The stored action stays where it is and
                   // waits for the End push.
                   if (callback) callback(true, std::nullopt);
                   return;
                 }
                 MatchingSession& current = matching.Get();
                 // Restores only if no newer query was sent. Say query 1 stores A and query 2
                 // stores B: a late refusal of 1 finds the counter at 2 and leaves B alone, while
                 // a refusal of 2 puts A back.
                 if (current.readinessQueries == query) current.onTeamReadyCallback = previous;
                 if (callback) callback(false, TranslatedFailure(m));
               });
}

// Ties the friend and team pushes to their handlers.
void KorvaneGameManager::RegisterTeamHandlers() {
  // Forgets the team of an earlier session, so until the first team push the player counts as
  // being without a team.
  teamView.Get() = TeamView{};
  auto& client = ms::Hrx::Client();
  client.SetHandler(KorvaneOpCode::ClientRefreshFriendsList, &OnRefreshFriendsList);
  client.SetHandler(KorvaneOpCode::ClientRefreshFriendInvitations, &OnRefreshFriendInvitations);
  client.SetHandler(KorvaneOpCode::ClientRefreshTeamInfo, &OnRefreshTeamInfo);
  client.SetHandler(KorvaneOpCode::ClientObtainTeamInvitation, &OnObtainTeamInvitation);
  client.SetHandler(KorvaneOpCode::TeamReadinessStateRefresh, &OnRefreshTeamReadinessState);
}

}  // namespace Korvane
