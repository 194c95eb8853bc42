#pragma once
// The core of the master's game operations: the one road every request of the game's own
// codes takes, and the player record's lifecycle around sign-in and sign-out. The family
// modules (player data, progress, battle, ranked seasons, clans) register their handlers
// through Handle and need this module on the same object.
//
// The road of a request:
//   1. main thread: the peer's rate (requestsPerSecond, burst requestBurst) or "PTAL";
//   2. who sends: a signed-in client, or a game server (the game-server level, or a
//      process a spawner started); anybody else gets "YMSF";
//   3. the family's parser reads the body; an unparsable one answers "IM" and changes
//      nothing;
//   4. whom it names: a client only itself, a game server only players admitted to its
//      rooms; otherwise "NP";
//   5. the work runs on the named user's strand (by the name's key, signed in or not), so
//      one user's work stays in order while different users' work runs side by side;
//   6. the answer, and after it the pushes of what the work committed, go out from the
//      main thread once the work's writes are durable: the works of every strand share
//      one group commit of the game store (a failed group answers each of its requests
//      "ISE", and none of their writes stays).
// A transferred account, or one whose transfer is under way, is refused
// ("AccountIsTransferred") on every code but 5002, 11000, 11001 and 11006.
//
// Logs carry codes and refusal reasons, never bodies: report texts, e-mail addresses and
// the like stay out.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "playerdata/player_data.h"
#include "content/settings/content_set.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "gameops/name_strands.h"
#include "gameops/player_store.h"
#include "masterserver/docdb/commit_stage.h"
#include "masterserver/docdb/database.h"
#include "masterserver/modules/master_settings.h"
#include "masterserver/net/incomming_message.h"
#include "masterserver/net/logging.h"
#include "masterserver/net/server_module_behaviour.h"

namespace Vessik::MasterServer {
class AuthModule;
class IUserExtension;
}  // namespace Vessik::MasterServer

namespace Korvane::GameOps {

class GameOpsModule : public Vessik::MasterServer::ServerModuleBehaviour {
  KORVANE_DECLARE_TYPE(GameOpsModule, Vessik::MasterServer::ServerModuleBehaviour, "Korvane.GameOps.GameOpsModule")

 public:
  enum class Sender {
    Self,              // a signed-in client, on its own account
    SelfOrGameServer,  // or a game server, for a player admitted to its rooms
    AnyName,           // a client naming anybody, or a game server one of its players
    GameServer,        // a game server only, naming nobody
    Anyone,            // a client or a game server, for work about nobody (a count of rooms)
  };

  struct Call {
    Vessik::Networking::IncommingMessagePtr message;
    // The user the work is for: the client's own name, or the one the game server named.
    std::string username;
    bool fromGameServer = false;
    // The store the work reads through: the group's, or for a read that needs none
    // (HandleRead) the read connection's. Set before the work runs.
    PlayerStore* store = nullptr;
    PlayerStore& Store() const { return *store; }
    // Main thread, once the answer went, whatever came of the work (a refusal, a throw, a
    // group that failed) and before the reply's `then`: where a parser lets go of what it
    // held of the live state for the work.
    std::function<void()> always = {};
  };

  struct Push {
    std::string username;
    std::int16_t opCode = 0;
    std::vector<std::uint8_t> data;
  };

  struct Reply {
    Vessik::Networking::ResponseStatus status = Vessik::Networking::ResponseStatus::Success;
    std::vector<std::uint8_t> data;
    // Sent after the answer, to users who are signed in then.
    std::vector<Push> pushes;
    // Main thread, after the answer and the pushes.
    std::function<void()> then = {};
    // The answer waits for something on the main thread: `then` sends it.
    bool deferred = false;

    static Reply Refused(Vessik::Networking::ResponseStatus status, std::string_view code);
    static Reply Ok(std::vector<std::uint8_t> data = {}) {
      return Reply{Vessik::Networking::ResponseStatus::Success, std::move(data), {}, {}, false};
    }
  };

  using Work = std::function<Reply(const Call&)>;
  // Main thread: reads the body and returns the work, or none for an unparsable body. It
  // may set call.username when the body names a user.
  using Parser = std::function<std::optional<Work>(Call&)>;
  // The work, for a request that must carry no body; none when it carries one.
  static std::optional<Work> WithEmptyBody(const Call& call, Work work) {
    if (call.message->HasData()) return std::nullopt;
    return work;
  }

  GameOpsModule();
  ~GameOpsModule() override;
  GameOpsModule(const GameOpsModule&) = delete;
  GameOpsModule& operator=(const GameOpsModule&) = delete;

  // Set before the host initializes the module.
  std::shared_ptr<const ContentSet> Content;
  // A connection of the game's own (its transactions hold no other store's calls), or the
  // connection of the accounts store on the same SQLite file together with `Commits`.
  std::shared_ptr<Vessik::MasterServer::DocDb::Database> Database;
  // The group commit of Database when another store writes through it as well; null: one
  // of the game store's own.
  std::shared_ptr<Vessik::MasterServer::DocDb::CommitStage> Commits;
  // A second connection to the same database for the reads of HandleRead; null: every
  // request waits for a group. On it a read sees only what is committed, which is durable.
  std::shared_ptr<Vessik::MasterServer::DocDb::Database> ReadDatabase;
  Vessik::MasterServer::MasterGameOpsSettings Settings;
  std::int32_t GameServerPermissionLevel = 100;
  // Whether the game server hosts the signed-in user in one of its rooms.
  std::function<bool(Vessik::Networking::IPeer& gameServer, const std::string& username)> IsUserHostedBy;
  // The places of the rooms a game server hosts: its rate grows by kReadsPerHostedPlace a
  // second (and in a burst) per place, so admitting a full room never waits on a client's
  // limit. Null: none.
  std::function<std::size_t(Vessik::Networking::IPeer& gameServer)> PlacesHostedBy;
  static constexpr double kReadsPerHostedPlace = 4;
  // A game server that a spawner started, with no level of its own.
  std::function<bool(Vessik::Networking::IPeer& peer)> IsSpawnedGameServer;
  // Seconds, for the rate limits; the engine's real time by default.
  std::function<double()> Realtime;
  // Main thread, once a request's writes are durable and before its answer goes: where a
  // test kills the process between the two.
  std::function<void()> BeforeDurableAnswer;

  void Initialize(Vessik::MasterServer::IServer& server) override;

  // Registers the handler of `opCode` on the host.
  void Handle(std::int16_t opCode, Sender sender, Parser parser);
  // The same for a request whose work only reads, through call.Store(). With ReadDatabase,
  // when none of the user's earlier works waits for its group, it reads what is durable
  // through that connection and is answered at once instead of waiting for a commit.
  void HandleRead(std::int16_t opCode, Sender sender, Parser parser);

  const ContentSet& GameContent() const { return *Content; }
  PlayerStore& Store() { return *store_; }
  NewPlayerDefaults Defaults() const;
  RestRules Rest() const { return RestRules::Of(Content->restSettings); }

  // Main thread: sends `data` as `opCode` to the user's client when the user is signed in.
  void PushToUser(const std::string& username, std::int16_t opCode, std::vector<std::uint8_t> data);
  // Any thread: whether the user is signed in, as the sign-in and sign-out events have told
  // (the strands ask it while the main thread changes the world's objects, so it reads no
  // handle of the world).
  bool IsSignedIn(const std::string& username) const;
  // Any thread: whether the account counts as transferred (or moving) from now on; a
  // sign-in sets it again from the stored record.
  void SetTransferred(const std::string& username, bool transferred);
  // Main thread: `make` runs on a worker, and what it makes goes as `opCode` to every user
  // signed in when it is done.
  void PushToEveryone(std::int16_t opCode, std::function<std::vector<std::uint8_t>()> make);
  // Main thread: the keys (UsernameKey) of the users signed in now.
  const std::set<std::string>& OnlineUsers() const { return online_; }

  // The 5025 push of a committed record's changed parts.
  static Push PlayerDataPush(const std::string& username, const PlayerData& committed, std::uint32_t parts);

  // Main thread: whether the peer may send a report now (one per reportIntervalSeconds).
  bool TakeReportSlot(Vessik::Networking::IPeer& peer);

  // A family's work at each sign-in, on the user's strand once the record is stored and
  // before any request of the user; the pushes it returns wait for the sign-in chain's last
  // answer (5803), so they never race the chain's own answers.
  // Registered at the family's start-up; a step that throws is logged and skipped. `record`
  // is the player record as the sign-in stored it, in the group open now.
  using SignInStep =
      std::function<std::vector<Push>(GameOpsModule& core, const std::string& username, const StoredPlayer& record)>;
  void AddSignInStep(SignInStep step) { signInSteps_.push_back(std::move(step)); }
  // A family's change to the record at each sign-in, made in the sign-in's own write of the
  // record (a first record is stored with it): returns the parts it changed (PlayerDataParts),
  // 0 for none. A signed-in player's 5025 of them waits for the chain's end, as a step's pushes.
  using SignInRecordChange = std::function<std::uint32_t(GameOpsModule& core, PlayerData& record)>;
  void AddSignInRecordChange(SignInRecordChange change) { signInRecordChanges_.push_back(std::move(change)); }

  // What a work on a strand hands to the main thread: it goes there once the group of the
  // game store holding the work's writes has ended, in the order handed over, so nothing is
  // told before what it reports is stored.
  class Outcome {
   public:
    // Runs only when the work's writes are durable.
    void Then(std::function<void()> onMain);
    // Runs in any case, with whether they are.
    void Finally(std::function<void(bool durable)> onMain);
    // For long works: what the work wrote and handed over so far goes with the group open
    // now, and the rest with a later one, so the work does not hold every other user's
    // answers back.
    void Checkpoint();

    // Whether the work runs inside the group; false for a read that needs none.
    bool Grouped() const { return stage_ != nullptr; }

   private:
    friend class GameOpsModule;
    struct Waiting;
    Outcome(Vessik::MasterServer::DocDb::CommitStage* stage, std::shared_ptr<Waiting> waiting, std::string key)
        : stage_(stage), waiting_(std::move(waiting)), key_(std::move(key)) {}
    void Enter();
    void Leave();

    Vessik::MasterServer::DocDb::CommitStage* stage_;
    std::shared_ptr<Waiting> waiting_;
    std::string key_;
    std::vector<std::function<void(bool)>> onMain_;
  };

  // Runs on the user's strand, inside the game store's group commit; tests wait on it.
  void RunForUser(const std::string& username, std::function<void(Outcome&)> work);
  void RunForUser(const std::string& username, std::function<void()> work);

  // For work that is seldom due: `due` runs on the user's strand and reads through the store
  // it is given (durable data only, as a HandleRead work's, when nothing of the user's
  // waits for its group), so a sign-in with nothing to do costs no place in a group. When
  // it returns true (or throws), `work` runs as RunForUser's.
  void RunForUserWhenDue(const std::string& username, std::function<bool(PlayerStore& reads)> due,
                         std::function<void(Outcome&)> work);

  // Main thread: runs `onMain` once the user's sign-in chain has been answered (at once when
  // it has, or when the user is not signed in): for pushes that read the live state when
  // they go, so they never race the chain's answers either.
  void AfterSignInChain(const std::string& username, std::function<void()> onMain);

  // Whether a work of the user still waits for its group to end; for tests.
  bool WaitsForItsGroup(const std::string& username) const;

  Vessik::Networking::WqLogger& Logger() const { return *logger_; }

 protected:
  void OnDestroy() override;

 private:
  struct RateState;
  class Gate;

  // Runs `work` on the strand of `key` inside the store's group commit, or for a read with
  // nothing of the key's waiting for its group, outside it.
  void PostToStrand(const std::string& key, std::function<void(Outcome&)> work, bool readOnly = false);
  bool IsGameServer(Vessik::Networking::IPeer& peer) const;
  bool TakeToken(Vessik::Networking::IPeer& peer, bool gameServer);
  void Register(std::int16_t opCode, Sender sender, Parser parser, bool readOnly);
  void OnMessage(std::int16_t opCode, Sender sender, const Parser& parser,
                 const Vessik::Networking::IncommingMessagePtr& message, bool readOnly);
  void OnLoggedIn(Vessik::MasterServer::IUserExtension& user);
  // Makes the record on a first sign-in, else brings its rest up to date, with the families'
  // sign-in changes in the same write; `ready` learns whether that is stored.
  void PrepareRecord(const std::string& username, std::function<void(bool)> ready);
  void OnLoggedOut(Vessik::MasterServer::IUserExtension& user);
  bool IsTransferred(const std::string& username) const;

  Vessik::Networking::WqLogger* logger_ = nullptr;
  std::unique_ptr<PlayerStore> store_;
  std::unique_ptr<PlayerStore> readStore_;
  std::shared_ptr<Outcome::Waiting> waiting_;
  std::shared_ptr<Vessik::MasterServer::DocDb::CommitStage> commits_;
  std::unique_ptr<NameStrands> strands_;
  engine::Ref<Vessik::MasterServer::AuthModule> auth_;
  Vessik::MasterServer::IServer* server_ = nullptr;
  engine::EventToken loggedInToken_;
  engine::EventToken loggedOutToken_;
  mutable std::mutex transferredLock_;
  std::set<std::string> transferred_;
  // Written on the main thread only, under the lock; the main thread reads it without.
  mutable std::mutex onlineLock_;
  std::set<std::string> online_;
  std::vector<SignInStep> signInSteps_;
  std::vector<SignInRecordChange> signInRecordChanges_;
  // Main thread, by user key: the sign-in pushes waiting for the chain's end, and whether
  // it ended since the sign-in.
  struct AfterChain {
    bool chainDone = false;
    std::vector<Push> waiting;
    std::vector<std::function<void()>> actions = {};
  };
  std::map<std::string, AfterChain> afterChain_;
  // Work on the fibers and workers enters through it; going down closes it and waits for
  // the work inside, so no work outlives the module or what it reads.
  std::shared_ptr<Gate> gate_;
};

}  // namespace Korvane::GameOps
