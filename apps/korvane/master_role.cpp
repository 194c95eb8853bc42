#include "master_role.h"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "content/settings/content_set.h"
#include "gameops/game_server_args.h"
#include "masterserver/modules/spawners/korvane_spawners_module.h"
#include "gameops/install.h"
#include "gameops/matching_ops_module.h"
#include "gameops/results_ops_module.h"
#include "gameops/request_forms.h"
#include "gameops/social_ops_module.h"
#include "playerdata/binary_form.h"
#include "masterserver/docdb/database.h"
#include "masterserver/docdb/open_database.h"
#include "masterserver/modules/auth_database.h"
#include "masterserver/modules/auth_db_mongo.h"
#include "masterserver/modules/auth_module.h"
#include "masterserver/modules/account_names.h"
#include "masterserver/modules/chat/chat_module.h"
#include "masterserver/modules/fibers/fiber_module.h"
#include "masterserver/modules/lobbies/demo_lobby_factories.h"
#include "masterserver/modules/lobbies/lobbies_module.h"
#include "masterserver/modules/lobbies/lobby_factory.h"
#include "masterserver/modules/master_server_behaviour.h"
#include "masterserver/modules/master_settings.h"
#include "masterserver/modules/matchmaker/matchmaker_module.h"
#include "masterserver/modules/profiles/korvane_player_profile.h"
#include "masterserver/modules/profiles/profiles_database.h"
#include "masterserver/modules/profiles/profiles_db_mongo.h"
#include "masterserver/modules/profiles/profiles_module.h"
#include "masterserver/modules/rooms/registered_room.h"
#include "masterserver/modules/rooms/rooms_module.h"
#include "masterserver/modules/smtp_mailer.h"
#include "masterserver/modules/spawners/spawners_module.h"
#include "masterserver/net/hrx.h"
#include "masterserver/net/hrx_helper.h"
#include "spawner_role.h"

namespace korvane {
namespace {

namespace ms = Vessik::MasterServer;

// A key for a spawner in this process, at the game-server level: made here from the
// system's random generator, held only in memory and never logged, so a deployment needs no
// key in its settings to run a spawner beside its master.
std::string AddLocalSpawnerKey(ms::MasterSettings& settings) {
  const std::int32_t level = settings.GameServerPermissionLevel();
  std::string key = ms::HrxHelper::NewGuidText() + ms::HrxHelper::NewGuidText();
  settings.permissionKeys.push_back(ms::PermissionEntry{key, level});
  return key;
}

// Without an SMTP host there is no mailer, and password resets fail with the module's code.
ms::Mailer* AddMailer(engine::GameObject& object, const ms::MasterSmtpSettings& smtp, std::int32_t queueLimit) {
  if (smtp.host.empty()) {
    engine::Debug::LogWarning("korvane: no SMTP host in the settings; password resets are refused");
    return nullptr;
  }
  auto* mailer = object.AddComponent<ms::SmtpMailer>();
  mailer->SmtpHost = smtp.host;
  mailer->SmtpPort = smtp.port;
  mailer->SmtpUsername = smtp.user;
  mailer->SmtpPassword = smtp.password;
  mailer->EmailFrom = smtp.from;
  mailer->SenderDisplayName = smtp.displayName;
  mailer->SmtpCaFile = smtp.caFile;
  mailer->MailQueueLimit = queueLimit;
  return mailer;
}

// The hub's name of a region channel, beside the "KRM_" one.
constexpr const char* kHubRegionChannelPrefix = "Region_";

// A region channel ("KRM_Region_" or "Region_", and a room id) belongs to the players of that
// room; team and matching-room channels belong to their members, as the matching family knows
// them.
bool IsChannelMember(ms::RoomsModule& rooms, ms::IUserExtension& user, const std::string& channel) {
  std::string_view prefix = ms::ChatModule::RegionChannelPrefix;
  if (channel.rfind(prefix, 0) != 0) prefix = kHubRegionChannelPrefix;
  if (channel.rfind(prefix, 0) != 0) return false;
  const auto roomId = ms::HrxArgs::ParseInt32(channel.substr(prefix.size()));
  if (!roomId) return false;
  const auto room = rooms.GetRoom(*roomId);
  return room && room->HasPlayer(user.Peer().Id());
}

// Membership is checked when a user joins a channel, so whoever ends one takes the user out
// of its channel at once: a clan's leaver (resigned, kicked, or the last, whose leaving ends
// the clan) before the clan's name can be taken again, a team's leaver, and a room's player
// once gone from it.
void WireChannelLeaving(engine::GameObject& object, ms::ChatModule& chat, ms::RoomsModule& rooms) {
  const engine::Ref<ms::ChatModule> chatRef(&chat);
  if (auto* clans = object.GetComponent<Korvane::GameOps::ClanOpsModule>()) {
    clans->LeftClan = [chatRef](const std::string& username, const std::string& clanName) {
      if (ms::ChatModule* alive = chatRef.Get())
        alive->RemoveFromChannels(username, [&clanName](const std::string& channel) {
          return Korvane::GameOps::ClanOpsModule::IsChannelOf(channel, clanName);
        });
    };
  }
  if (auto* matching = object.GetComponent<Korvane::GameOps::MatchingOpsModule>()) {
    matching->LeftTeam = [chatRef, matchingRef = engine::Ref<Korvane::GameOps::MatchingOpsModule>(matching)](
                             const std::string& username) {
      ms::ChatModule* alive = chatRef.Get();
      const Korvane::GameOps::MatchingOpsModule* family = matchingRef.Get();
      if (!alive || !family) return;
      alive->RemoveFromChannels(username, [family, &username](const std::string& channel) {
        return family->IsTeamChannelLeft(username, channel);
      });
    };
  }
  rooms.RoomRegistered().Subscribe([chatRef](ms::RegisteredRoom& room) {
    const std::int32_t roomId = room.RoomId();
    // The room forgets its subscribers when it goes.
    room.PlayerLeft().Subscribe([chatRef, roomId](Vessik::Networking::IPeer& player) {
      ms::ChatModule* alive = chatRef.Get();
      const auto user = player.GetExtension<ms::IUserExtension>();
      if (!alive || !user || user->Username().empty()) return;
      const std::string id = std::to_string(roomId);
      alive->RemoveFromChannels(user->Username(), [&id](const std::string& channel) {
        return channel == ms::ChatModule::RegionChannelPrefix + id || channel == kHubRegionChannelPrefix + id;
      });
    });
  });
}

// The lobby kinds clients can ask for, by the ids they name in "hrx.lobbyFactory".
void AddLobbies(engine::GameObject& object, const ms::MasterLimits& limits) {
  auto* lobbies = object.AddComponent<ms::LobbiesModule>();
  lobbies->LobbiesPerConnection = limits.lobbiesPerConnection;
  lobbies->MaxLobbies = limits.lobbies;
  const std::pair<const char*, ms::LobbyCreationFactory> kinds[] = {
      {"OneVsOne", ms::DemoLobbyFactories::OneVsOne},
      {"Deathmatch", ms::DemoLobbyFactories::Deathmatch},
      {"TwoVsTwoVsFour", ms::DemoLobbyFactories::TwoVsTwoVsFour},
      {"ThreeVsThreeQueue", ms::DemoLobbyFactories::ThreeVsThreeQueue},
  };
  for (const auto& [id, kind] : kinds) lobbies->AddFactory(std::make_shared<ms::LobbyFactoryAnonymous>(id, *lobbies, kind));
}

// A game server's reports count for the players the matching family admitted to its rooms,
// those who left during the match included.
void WireResultRooms(engine::GameObject& object, ms::RoomsModule& rooms) {
  auto* results = object.GetComponent<Korvane::GameOps::ResultsOpsModule>();
  auto* matching = object.GetComponent<Korvane::GameOps::MatchingOpsModule>();
  if (!results || !matching) return;
  results->Rooms().HasRoom = [&rooms](Vessik::Networking::IPeer& gameServer) {
    return !rooms.RoomsOf(gameServer).empty();
  };
  results->Rooms().RoomOf = [&rooms, matching](Vessik::Networking::IPeer& gameServer, const std::string& username)
      -> std::optional<Korvane::GameOps::ReportRoom> {
    const std::string key = ms::UsernameKey(username);
    for (const auto& room : rooms.RoomsOf(gameServer)) {
      const auto* indexed = matching->Indexed(room->RoomId());
      if (!indexed || !indexed->admitted.contains(key)) continue;
      Korvane::GameOps::ReportRoom report;
      report.uid = indexed->uid;
      report.gameLevelId = indexed->kind.gameLevelId.value_or(0);
      report.rankedSeason = indexed->kind.season;
      report.customGame = indexed->kind.custom;
      return report;
    }
    return std::nullopt;
  };
}

}  // namespace

bool StartMaster(MasterProcess& process) {
  // Big buffers (game lists, queued answers, received messages) go back to the system when
  // freed. glibc would otherwise raise its threshold after the first big free and keep the
  // later ones in its heap, where what an attack made the master hold stays resident.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  const ms::HrxArgs& args = ms::Hrx::Args();
  if (!args.Errors().empty()) {
    engine::Debug::LogError("korvane: the command line has errors; the master server does not start");
    return false;
  }
  ms::MasterSettings settings;
  try {
    settings = ms::MasterSettings::Load(args);
  } catch (const ms::MasterSettingsError& error) {
    engine::Debug::LogError(std::string("korvane: master settings: ") + error.what());
    return false;
  }
  if (settings.source && !settings.fileFound) {
    engine::Debug::LogWarning("korvane: settings file " + settings.source->string() + " not found; using defaults");
  } else if (settings.source) {
    engine::Debug::Log("korvane: settings from " + settings.source->string());
  }

  // The game's content, read-only, before anything listens: a master that cannot serve the
  // game's operations does not start half-way.
  std::shared_ptr<const Korvane::ContentSet> content;
  if (!settings.gameOps.contentFolder.empty()) {
    const Korvane::ContentLoadResult loaded = Korvane::LoadContentSetFromFolder(settings.gameOps.contentFolder);
    if (!loaded.ok()) {
      engine::Debug::LogError("korvane: the game content in " + settings.gameOps.contentFolder +
                              " cannot be loaded; the master server does not start:\n" + loaded.ErrorText());
      return false;
    }
    if (const auto problem = Korvane::GameOps::CheckContent(*loaded.content)) {
      engine::Debug::LogError("korvane: the game content cannot serve the game: " + *problem);
      return false;
    }
    content = loaded.content;
    engine::Debug::Log("korvane: game content loaded from " + settings.gameOps.contentFolder);
  } else {
    engine::Debug::LogWarning("korvane: no game content folder in the settings; the game's operations are not served");
  }

  const std::filesystem::path dataFolder =
      settings.dataFolder.empty() ? std::filesystem::path(engine::Application::persistentDataPath())
                                  : std::filesystem::path(settings.dataFolder);
  // One connection per store: the accounts store commits bursts of requests in groups and
  // the profile store writes from its own worker, so neither joins the other's transaction
  // (each write is durable when its caller is told so). The game store is the exception on
  // SQLite, where it shares the accounts store's groups instead of waiting for their lock.
  std::shared_ptr<ms::DocDb::Database> shared, accountsDatabase, profilesDatabase;
  std::shared_ptr<ms::AuthDbMongo> accountsStore;
  Korvane::GameOps::GameStore gameStore;
  try {
    shared = ms::DocDb::OpenDatabase(settings.dbConnectionString, dataFolder);
    accountsDatabase = ms::DocDb::OpenDatabase(settings.dbConnectionString, dataFolder);
    profilesDatabase = ms::DocDb::OpenDatabase(settings.dbConnectionString, dataFolder);
    accountsStore = std::make_shared<ms::AuthDbMongo>(accountsDatabase);
    // On one SQLite file the game store writes through the accounts store's connection.
    if (content) {
      gameStore = Korvane::GameOps::GameStoreBeside(*accountsStore, accountsDatabase, [&] {
        return ms::DocDb::OpenDatabase(settings.dbConnectionString, dataFolder);
      });
    }
  } catch (const std::exception& error) {
    // The connection string may carry a password: the error names the backend's problem only.
    engine::Debug::LogError(std::string("korvane: cannot open the database: ") + error.what());
    return false;
  }
  process.databases = {shared, accountsDatabase, profilesDatabase};
  if (gameStore.database && gameStore.database != accountsDatabase) process.databases.push_back(gameStore.database);
  if (gameStore.reads) process.databases.push_back(gameStore.reads);
  engine::Debug::Log("korvane: database: " + std::string(shared->BackendName()));
  ms::Hrx::Server().DbAccessors.SetAccessor<ms::DocDb::Database>(shared);
  ms::Hrx::Server().DbAccessors.SetAccessor<ms::IAuthDatabase>(accountsStore);
  ms::Hrx::Server().DbAccessors.SetAccessor<ms::IProfilesDatabase>(
      std::make_shared<ms::ProfilesDbMongo>(profilesDatabase));

  // Settings first, then activation: the socket is made (and bound) in Awake.
  engine::GameObject* object = engine::GameObject::Create("MasterServer");
  object->SetActive(false);
  auto* master = object->AddComponent<ms::MasterServerBehaviour>();
  if (process.withSpawner) process.gameServerKey = AddLocalSpawnerKey(settings);
  master->ApplySettings(settings);
  // On the master's own object, so the host finds the module when it starts and
  // initializes it.
  auto* accounts = object->AddComponent<ms::AuthModule>();
  accounts->GameVersion = settings.gameVersion;
  // Asking who another peer is, registering a spawner and registering a room need the
  // game-server level. Game servers that a spawner started get no level: their spawn code
  // gives them rights over their own spawn and rooms only.
  const std::int32_t gameServerLevel = settings.GameServerPermissionLevel();
  accounts->GetPeerDataPermissionsLevel = gameServerLevel;
  accounts->Security = settings.Security();
  accounts->mailer = AddMailer(*object, settings.smtp, settings.limits.mailQueueLimit);
  ms::AuthModuleConfig& accountLimits = accounts->Config;
  accountLimits.RegistrationsPerAddressPerHour = settings.limits.registrationsPerAddressPerHour;
  accountLimits.RegistrationsPerNetworkPerHour = settings.limits.registrationsPerNetworkPerHour;
  accountLimits.FailedSignInsPerAccount = settings.limits.failedSignInsPerAccount;
  accountLimits.FailedSignInsPerAddress = settings.limits.failedSignInsPerAddress;
  accountLimits.FailedSignInWindowSeconds = settings.limits.failedSignInWindowSeconds;
  accountLimits.PasswordHashIterations = settings.passwordHashIterations;
  auto* spawners = AddSpawnersModule(*object, gameServerLevel);
  // The master writes every game server's match arguments; with the game's content the
  // matchmaking family checks them against its tables as well.
  spawners->ClientSpawnArguments = [](const Vessik::Networking::StringMap& options) -> std::optional<std::string> {
    const auto args = Korvane::GameOps::GameServerArgs::FromClientOptions(options, nullptr);
    return args ? args->CustomArgs() : std::nullopt;
  };
  spawners->NamesMatch = &Korvane::GameOps::GameServerArgs::NamesMatch;
  auto* rooms = object->AddComponent<ms::RoomsModule>();
  rooms->RegisterRoomPermissionLevel = gameServerLevel;
  auto* chat = object->AddComponent<ms::ChatModule>();
  chat->IsMember = [rooms, object](ms::IUserExtension& user, const std::string& channel) {
    if (auto* matching = object->GetComponent<Korvane::GameOps::MatchingOpsModule>();
        matching && matching->IsChannelMember(user.Username(), channel))
      return true;
    return IsChannelMember(*rooms, user, channel);
  };
  // The hub's channels of teams, regions and clans are the game's, so the master names them.
  chat->RestrictedPrefixes = {Korvane::GameOps::MatchingOpsModule::HubTeamChannelPrefix, kHubRegionChannelPrefix,
                              Korvane::GameOps::ClanOpsModule::ChatChannelPrefix};
  // Clan members are in the store only.
  chat->IsMemberAsync = [object](ms::IUserExtension& user, const std::string& channel,
                                 ms::ChatModule::MembershipAnswer answer) {
    auto* clans = object->GetComponent<Korvane::GameOps::ClanOpsModule>();
    if (!clans) return answer(false);
    clans->IsChannelMember(user.Username(), channel, std::move(answer));
  };
  object->AddComponent<Korvane::FiberModule>();
  auto* profiles = object->AddComponent<ms::ProfilesModule>();
  profiles->EditProfilePermissionLevel = gameServerLevel;
  // A game server changes the profiles of the players admitted to its rooms only; one that a
  // spawner started has no level and needs none for that.
  profiles->IsUserHostedBy = [rooms](Vessik::Networking::IPeer& gameServer, const std::string& username) {
    return rooms->HostsUser(gameServer, username);
  };
  profiles->IsSpawnedGameServer = [](Vessik::Networking::IPeer& peer) {
    return ms::SpawnersModule::IsSpawnedProcess(peer);
  };
  object->AddComponent<Korvane::KorvanePlayerProfile>();
  AddLobbies(*object, settings.limits);
  object->AddComponent<ms::MatchmakerModule>()->MaxResults = settings.limits.findGamesResults;
  if (content) {
    auto& gameOps = Korvane::GameOps::AddGameOps(*object, content, gameStore.database, settings.gameOps);
    gameOps.Commits = gameStore.commits;
    gameOps.ReadDatabase = gameStore.reads;
    gameOps.GameServerPermissionLevel = gameServerLevel;
    gameOps.PlacesHostedBy = [rooms](Vessik::Networking::IPeer& gameServer) { return rooms->PlacesHostedBy(gameServer); };
    gameOps.IsUserHostedBy = [rooms](Vessik::Networking::IPeer& gameServer, const std::string& username) {
      return rooms->HostsUser(gameServer, username);
    };
    gameOps.IsSpawnedGameServer = [](Vessik::Networking::IPeer& peer) {
      return ms::SpawnersModule::IsSpawnedProcess(peer);
    };
    WireResultRooms(*object, *rooms);
    WireChannelLeaving(*object, *chat, *rooms);
  }
  object->SetActive(true);

  master->StartServer();
  if (!master->IsRunning()) {
    engine::Debug::LogError("korvane: the master server could not listen on " + settings.bindAddress + ":" +
                            std::to_string(master->Port));
    return false;
  }
  engine::Debug::Log("korvane: master server listening on " + settings.bindAddress + ":" +
                     std::to_string(master->ListeningPort()));
  process.port = master->ListeningPort();
  return true;
}


namespace {

// The value after `name`, or none.
std::optional<std::string> ValueOf(const std::vector<std::string>& args, std::string_view name) {
  for (std::size_t i = 1; i + 1 < args.size(); ++i)
    if (args[i] == name) return args[i + 1];
  return std::nullopt;
}

std::optional<double> NumberOf(const std::vector<std::string>& args, std::string_view name, double fallback) {
  const auto text = ValueOf(args, name);
  if (!text) return fallback;
  try {
    std::size_t used = 0;
    const double value = std::stod(*text, &used);
    if (used != text->size() || !std::isfinite(value) || value < 0 || value > 24 * 366) return std::nullopt;
    return value;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

bool PostServerNotice(const std::vector<std::string>& args) {
  const auto text = ValueOf(args, PostServerNoticeArgument);
  const auto hours = NumberOf(args, "-noticeHours", 1);
  const auto startsIn = NumberOf(args, "-noticeStartsInMinutes", 0);
  if (!text || text->empty() || !Korvane::GameOps::IsBoundedText(*text, Korvane::GameOps::kNoticeMaxChars) || !hours ||
      *hours <= 0 || !startsIn) {
    engine::Debug::LogError(
        "korvane: usage: -postServerNotice <text of 1 to 500 characters> [-noticeHours <hours>] "
        "[-noticeStartsInMinutes <minutes>]");
    return false;
  }
  ms::MasterSettings settings;
  try {
    settings = ms::MasterSettings::Load(ms::Hrx::Args());
  } catch (const ms::MasterSettingsError& error) {
    engine::Debug::LogError(std::string("korvane: master settings: ") + error.what());
    return false;
  }
  const std::filesystem::path dataFolder =
      settings.dataFolder.empty() ? std::filesystem::path(engine::Application::persistentDataPath())
                                  : std::filesystem::path(settings.dataFolder);
  try {
    const auto database = ms::DocDb::OpenDatabase(settings.dbConnectionString, dataFolder);
    const auto start = std::chrono::system_clock::now() +
                       std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(*startsIn * 60));
    const auto end = start + std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(*hours * 3600));
    Korvane::GameOps::NoticesOpsModule::Post(*database, *text, Korvane::TicksOf(start), Korvane::TicksOf(end));
  } catch (const std::exception& error) {
    engine::Debug::LogError(std::string("korvane: the server notice could not be written: ") + error.what());
    return false;
  }
  engine::Debug::Log("korvane: server notice written");
  return true;
}

}  // namespace korvane
