#include "gameops/game_ops_module.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <functional>
#include <stdexcept>
#include <thread>
#include <unordered_map>

#include "engine/core/debug.h"
#include "engine/core/main_thread.h"
#include "engine/core/time.h"
#include "gameops/korvane_op_codes.h"
#include <utility>
#include "masterserver/modules/account_names.h"
#include "masterserver/modules/auth_module.h"
#include "masterserver/modules/peer_security_extension.h"
#include "masterserver/modules/user_extension.h"
#include "masterserver/net/v_timer.h"

namespace Korvane::GameOps {

namespace ms = Vessik::MasterServer;
using Vessik::Networking::IncommingMessagePtr;
using Vessik::Networking::IPeer;
using Vessik::Networking::ResponseStatus;

// A peer's token bucket and the time of its last report; kept on the peer, so it goes
// with the connection.
struct GameOpsModule::RateState {
  double tokens = 0;
  double refilledAt = -1;
  double reportedAt = -1;
};

// The module as work on other threads sees it. Work holds the gate, not the module: while
// the gate is open the work may go through it to the module, and closing it (when the
// module goes down) waits for the work inside, so the module and everything it reads (the
// store, the auth module, the content) stay until the last of that work is done. Work that
// comes later finds the gate closed and does nothing.
class GameOpsModule::Gate {
 public:
  explicit Gate(GameOpsModule& module) : module_(&module) {}

  // Any thread: runs `use` on the module unless the gate is closed.
  template <typename Use>
  void Through(Use&& use) {
    GameOpsModule* module = nullptr;
    {
      std::lock_guard guard(lock_);
      if (!module_) return;
      module = module_;
      ++inside_;
    }
    struct Leave {
      Gate& gate;
      ~Leave() {
        std::lock_guard guard(gate.lock_);
        if (--gate.inside_ == 0) gate.idle_.notify_all();
      }
    } leave{*this};
    use(*module);
  }

  // Main thread, where the gate is closed: the module, or null once it is going down. Not
  // counted, so that main-thread work which brings the master down cannot wait for itself.
  GameOpsModule* Open() const {
    std::lock_guard guard(lock_);
    return module_;
  }

  // Main thread. Later calls only wait as well.
  void Close() {
    std::unique_lock guard(lock_);
    module_ = nullptr;
    idle_.wait(guard, [this] { return inside_ == 0; });
  }

 private:
  mutable std::mutex lock_;
  std::condition_variable idle_;
  GameOpsModule* module_;
  int inside_ = 0;
};

// The keys with works whose groups have not ended: a read of such a key goes through the
// group too, so it sees (and is told after) what those works wrote.
struct GameOpsModule::Outcome::Waiting {
  void Add(const std::string& key) {
    std::lock_guard guard(lock);
    ++counts[key];
  }
  void Done(const std::string& key) {
    std::lock_guard guard(lock);
    if (const auto found = counts.find(key); found != counts.end() && --found->second <= 0) counts.erase(found);
  }
  bool None(const std::string& key) const {
    std::lock_guard guard(lock);
    return !counts.contains(key);
  }

  mutable std::mutex lock;
  std::unordered_map<std::string, int> counts;
};

GameOpsModule::Reply GameOpsModule::Reply::Refused(ResponseStatus status, std::string_view code) {
  return Reply{status, std::vector<std::uint8_t>(code.begin(), code.end()), {}, {}, false};
}

GameOpsModule::GameOpsModule()
    : logger_(&Vessik::Networking::LogManager::GetLogger("GameOpsModule")),
      gate_(std::make_shared<Gate>(*this)) {
  AddDependency<ms::AuthModule>();
}

GameOpsModule::~GameOpsModule() {
  // Also here: a module that was never awakened gets no OnDestroy.
  gate_->Close();
  // The queued work is bound to this world: none of it may run once the world is gone. The
  // accounts store may share the group commit, and goes on without gathering on strands.
  if (commits_) commits_->GatherWith({});
  strands_.reset();
}

void GameOpsModule::Initialize(ms::IServer& server) {
  ServerModuleBehaviour::Initialize(server);
  if (!Content || !Database) throw std::logic_error("the game operations need the content and a database");
  server_ = &server;
  if (!Realtime) Realtime = [] { return engine::Time::realtimeSinceStartupAsDouble(); };
  // The lookups below are read from many strands at once: their indexes are built now.
  Content->itemDatabase.InitializeItemDictionary();
  Content->stageDatabase.InitializeItemDictionary();
  Content->missionItemDatabase.InitializeItemDictionary();
  Content->battleRewardDatabase.InitializeItemDictionary();
  store_ = std::make_unique<PlayerStore>(Database);
  store_->Setup();
  if (ReadDatabase) readStore_ = std::make_unique<PlayerStore>(ReadDatabase);
  waiting_ = std::make_shared<Outcome::Waiting>();
  if (Commits && &Commits->Db() != Database.get())
    throw std::logic_error("the game operations' group commit must be over their database");
  commits_ = Commits ? Commits : std::make_shared<ms::DocDb::CommitStage>(Database);
  if (!commits_->OnGroupFailed) {
    commits_->OnGroupFailed = [](const std::string& error) {
      engine::Debug::LogError("the game store could not commit a group; its requests are answered with an error: " +
                              error);
    };
  }
  strands_ = std::make_unique<NameStrands>(Settings.offlineWorkers);
  // A group its last writer leaves while other names have work stays open for the writers
  // among that work: its end is queued behind it, under a name of its own each time, so
  // that it goes behind everything queued by then and never behind an end before it.
  commits_->GatherWith({.coming = [strands = strands_.get()] { return strands->ActiveNames() > 1; },
                        .later = [strands = strands_.get(), next = std::uint64_t{0}](std::function<void()> close) mutable {
                          strands->Post("\n group end " + std::to_string(next++),
                                        engine::MainThread::Bind(std::move(close)));
                        }});
  auth_ = server.GetModule<ms::AuthModule>();
  if (ms::AuthModule* auth = auth_.Get()) {
    loggedInToken_ = auth->LoggedIn().Subscribe([gate = gate_](ms::IUserExtension& user) {
      if (GameOpsModule* self = gate->Open()) self->OnLoggedIn(user);
    });
    loggedOutToken_ = auth->LoggedOut().Subscribe([gate = gate_](ms::IUserExtension& user) {
      if (GameOpsModule* self = gate->Open()) self->OnLoggedOut(user);
    });
    auth->BeforeSignInAnswer = [gate = gate_](ms::IUserExtension& user, std::function<void(bool)> ready) {
      GameOpsModule* self = gate->Open();
      if (!self || user.Username().empty()) {
        ready(self != nullptr);
        return;
      }
      self->PrepareRecord(user.Username(), std::move(ready));
    };
  }
}

void GameOpsModule::OnDestroy() {
  // Now, while every module the work reads is still there: the host releases them in the
  // order they were added, this one after the modules it depends on.
  gate_->Close();
  if (ms::AuthModule* auth = auth_.Get()) {
    auth->LoggedIn().Unsubscribe(loggedInToken_);
    auth->LoggedOut().Unsubscribe(loggedOutToken_);
    auth->BeforeSignInAnswer = nullptr;
  }
}

NewPlayerDefaults GameOpsModule::Defaults() const {
  NewPlayerDefaults defaults;
  const CharacterSettings& settings = Content->characterSettings;
  const std::int64_t ids[] = {settings.defaultPrimaryWeapon.id, settings.defaultSecondaryWeapon.id,
                              settings.defaultMeleeWeapon.id,   settings.defaultGrenade.id,
                              settings.defaultHelmet.id,        settings.defaultVest.id,
                              settings.defaultBag.id,           settings.defaultSkin.id,
                              settings.defaultFullSkin.id};
  for (const std::int64_t id : ids) {
    if (id >= 0 && id <= UINT32_MAX) defaults.defaultItems.push_back(static_cast<std::uint32_t>(id));
  }
  for (const auto& emotion : settings.defaultEmotionItems) {
    if (emotion.id >= 0 && emotion.id <= UINT32_MAX) defaults.defaultItems.push_back(static_cast<std::uint32_t>(emotion.id));
  }
  defaults.rest = Rest();
  return defaults;
}

bool GameOpsModule::IsGameServer(IPeer& peer) const {
  const auto security = peer.GetExtension<ms::PeerSecurityExtension>();
  if (security && security->PermissionLevel >= GameServerPermissionLevel) return true;
  return IsSpawnedGameServer && IsSpawnedGameServer(peer);
}

bool GameOpsModule::TakeToken(IPeer& peer, bool gameServer) {
  auto state = peer.GetExtension<RateState>();
  if (!state) state = peer.AddExtension<RateState>(std::make_shared<RateState>());
  const double now = Realtime();
  // A game server's budget grows with the rooms it hosts: it reads each player it admits.
  const double hosted =
      gameServer && PlacesHostedBy ? kReadsPerHostedPlace * static_cast<double>(PlacesHostedBy(peer)) : 0.0;
  const double burst = std::max(1, Settings.requestBurst) + hosted;
  const double rate = Settings.requestsPerSecond + hosted;
  if (state->refilledAt < 0) {
    state->tokens = burst;
  } else {
    state->tokens = std::min(burst, state->tokens + (now - state->refilledAt) * rate);
  }
  state->refilledAt = now;
  if (state->tokens < 1) return false;
  state->tokens -= 1;
  return true;
}

bool GameOpsModule::TakeReportSlot(IPeer& peer) {
  auto state = peer.GetExtension<RateState>();
  if (!state) state = peer.AddExtension<RateState>(std::make_shared<RateState>());
  const double now = Realtime();
  if (state->reportedAt >= 0 && now - state->reportedAt < Settings.reportIntervalSeconds) return false;
  state->reportedAt = now;
  return true;
}

void GameOpsModule::Handle(std::int16_t opCode, Sender sender, Parser parser) {
  Register(opCode, sender, std::move(parser), false);
}

void GameOpsModule::HandleRead(std::int16_t opCode, Sender sender, Parser parser) {
  Register(opCode, sender, std::move(parser), true);
}

void GameOpsModule::Register(std::int16_t opCode, Sender sender, Parser parser, bool readOnly) {
  server_->SetHandler(opCode, [gate = gate_, opCode, sender, readOnly, parser = std::move(parser)](
                                  const IncommingMessagePtr& message) {
    if (GameOpsModule* self = gate->Open()) self->OnMessage(opCode, sender, parser, message, readOnly);
  });
}

void GameOpsModule::OnMessage(std::int16_t opCode, Sender sender, const Parser& parser,
                              const IncommingMessagePtr& message, bool readOnly) {
  const std::shared_ptr<IPeer> peer = message->Peer();
  if (!peer) return;
  Call call;
  call.message = message;
  const auto user = peer->GetExtension<ms::IUserExtension>();
  const std::string ownName = user ? user->Username() : std::string();
  const bool gameServer = ownName.empty() && IsGameServer(*peer);
  if (!TakeToken(*peer, gameServer)) {
    message->Respond(GameOpsMsg::PleaseTryAgainLater, ResponseStatus::Failed);
    return;
  }
  if (ownName.empty()) {
    if (!gameServer) {
      message->Respond(GameOpsMsg::YouMustSigninFirst, ResponseStatus::Unauthorized);
      return;
    }
    call.fromGameServer = true;
  }
  std::optional<Work> work = parser(call);
  if (!work) {
    message->Respond(GameOpsMsg::InvalidMessage, ResponseStatus::Invalid);
    return;
  }
  bool permitted = true;
  if (call.fromGameServer) {
    // A game server names a player admitted to one of its rooms, and only where the code
    // is one a game server sends.
    if (sender == Sender::GameServer || sender == Sender::Anyone) {
      permitted = call.username.empty();
    } else {
      permitted = sender != Sender::Self && !call.username.empty() && IsUserHostedBy &&
                  IsUserHostedBy(*peer, call.username);
    }
    if (!permitted) Logger().Warn("a game server was refused code " + std::to_string(opCode));
  } else if (sender == Sender::GameServer) {
    permitted = false;
  } else if (call.username.empty()) {
    call.username = ownName;
  } else if (sender != Sender::AnyName) {
    permitted = call.username == ownName;
  }
  if (!permitted) {
    message->Respond(GameOpsMsg::NotPermitted, ResponseStatus::Unauthorized);
    return;
  }

  // A moved account is refused by its own flag: a client asking about a moved player is not
  // the one that moved. A game server has no account, so its player's flag counts.
  const std::string flagOf = call.fromGameServer ? call.username : ownName;
  PostToStrand(ms::UsernameKey(call.username), [gate = gate_, opCode, call, flagOf, work = std::move(*work)](Outcome& outcome) {
    gate->Through([&](GameOpsModule& module) {
      Reply reply;
      const bool answersTransferred = opCode == KorvaneOpCode::GetPlayerData ||
                                      opCode == KorvaneOpCode::SourceGetAccountTransferInfo ||
                                      opCode == KorvaneOpCode::SourceInitiateAccountTransfer ||
                                      opCode == KorvaneOpCode::SourceCheckIfAccountTransferred;
      if (!answersTransferred && module.IsTransferred(flagOf)) {
        reply = Reply::Refused(ResponseStatus::Failed, GameOpsMsg::AccountIsTransferred);
      } else {
        try {
          Call reading = call;
          reading.store = outcome.Grouped() ? module.store_.get() : module.readStore_.get();
          reply = work(reading);
        } catch (const std::exception& error) {
          module.Logger().Error("code " + std::to_string(opCode) + " failed: " + error.what());
          reply = Reply::Refused(ResponseStatus::Error, GameOpsMsg::InternalServerError);
        }
      }
      outcome.Finally([gate, opCode, call, reply = std::move(reply)](bool durable) mutable {
        GameOpsModule* alive = gate->Open();
        if (alive && durable && alive->BeforeDurableAnswer) alive->BeforeDurableAnswer();
        // A success may stand for a write; when that write is lost, so is the success.
        const bool lost = !durable && reply.status == ResponseStatus::Success;
        if (lost) {
          call.message->Respond(GameOpsMsg::InternalServerError, ResponseStatus::Error);
        } else if (!reply.deferred) {
          call.message->Respond(std::move(reply.data), reply.status);
        }
        if (!alive) return;
        if (call.always) call.always();
        if (opCode == KorvaneOpCode::GetRankedBattleSeasonData && !call.fromGameServer) {
          AfterChain& after = alive->afterChain_[ms::UsernameKey(call.username)];
          after.chainDone = true;
          for (auto& push : std::exchange(after.waiting, {}))
            alive->PushToUser(push.username, push.opCode, std::move(push.data));
          for (auto& action : std::exchange(after.actions, {})) action();
        }
        if (lost) return;
        for (auto& push : reply.pushes) alive->PushToUser(push.username, push.opCode, std::move(push.data));
        if (reply.then) reply.then();
      });
    });
  }, readOnly);
}

void GameOpsModule::Outcome::Then(std::function<void()> onMain) {
  onMain_.push_back([onMain = std::move(onMain)](bool durable) {
    if (durable) onMain();
  });
}

void GameOpsModule::Outcome::Finally(std::function<void(bool durable)> onMain) { onMain_.push_back(std::move(onMain)); }

void GameOpsModule::Outcome::Enter() {
  waiting_->Add(key_);
  stage_->Enter();
}

void GameOpsModule::Outcome::Leave() {
  auto tell = [onMain = std::exchange(onMain_, {})](bool durable) mutable {
    if (onMain.empty()) return;
    // On the thread that ended the group, which works for this world as well.
    Vessik::Networking::VTimer::ExecuteOnMainThread([onMain = std::move(onMain), durable] {
      for (const auto& told : onMain) told(durable);
    });
  };
  // A read outside the group saw only what is durable.
  if (!stage_) return tell(true);
  stage_->Leave([tell = std::move(tell), waiting = waiting_, key = key_](bool durable) mutable {
    // Told first: a read of the key that no longer waits is answered after this.
    tell(durable);
    waiting->Done(key);
  });
}

void GameOpsModule::Outcome::Checkpoint() {
  Leave();
  if (stage_) Enter();
}

void GameOpsModule::RunForUser(const std::string& username, std::function<void(Outcome&)> work) {
  PostToStrand(ms::UsernameKey(username), std::move(work));
}

void GameOpsModule::RunForUserWhenDue(const std::string& username, std::function<bool(PlayerStore& reads)> due,
                                      std::function<void(Outcome&)> work) {
  PostToStrand(ms::UsernameKey(username), [gate = gate_, username, due = std::move(due), work = std::move(work)](
                                              Outcome& outcome) mutable {
    gate->Through([&](GameOpsModule& module) {
      bool isDue = true;
      try {
        isDue = due(outcome.Grouped() ? *module.store_ : *module.readStore_);
      } catch (const std::exception&) {
      }
      if (!isDue) return;
      if (outcome.Grouped()) {
        work(outcome);
      } else {
        // Behind what the strand holds already, in a group of its own.
        module.RunForUser(username, std::move(work));
      }
    });
  }, true);
}

bool GameOpsModule::WaitsForItsGroup(const std::string& username) const {
  return waiting_ && !waiting_->None(ms::UsernameKey(username));
}

void GameOpsModule::RunForUser(const std::string& username, std::function<void()> work) {
  RunForUser(username, [work = std::move(work)](Outcome&) { work(); });
}

void GameOpsModule::AfterSignInChain(const std::string& username, std::function<void()> onMain) {
  const auto after = afterChain_.find(ms::UsernameKey(username));
  if (after == afterChain_.end() || after->second.chainDone) return onMain();
  after->second.actions.push_back(std::move(onMain));
}

void GameOpsModule::PostToStrand(const std::string& key, std::function<void(Outcome&)> work, bool readOnly) {
  const bool direct = readOnly && readStore_ != nullptr;
  // The answers it hands over go to this world.
  strands_->Post(key, engine::MainThread::Bind([stage = commits_, waiting = waiting_, key, direct,
                                                work = std::move(work)] {
    // The strand runs the key's works one at a time: with none of them waiting for its
    // group now, everything they wrote is durable and the read connection sees it.
    Outcome outcome(direct && waiting->None(key) ? nullptr : stage.get(), waiting, key);
    if (outcome.Grouped()) outcome.Enter();
    try {
      work(outcome);
    } catch (...) {
      outcome.Leave();
      throw;
    }
    outcome.Leave();
  }));
}

void GameOpsModule::PushToUser(const std::string& username, std::int16_t opCode, std::vector<std::uint8_t> data) {
  ms::AuthModule* auth = auth_.Get();
  if (!auth) return;
  // By the name's key, as the accounts module keeps it: a game server or a friend may spell
  // the name in other letter cases than the player chose.
  const auto user = auth->GetLoggedInUser(username);
  if (!user) return;
  user->Peer().SendMessage(opCode, std::move(data));
}

void GameOpsModule::PushToEveryone(std::int16_t opCode, std::function<std::vector<std::uint8_t>()> make) {
  // A key no user name has (names hold no white space), so no user's work waits for it.
  PostToStrand("\n everyone", [gate = gate_, opCode, make = std::move(make)](Outcome& outcome) {
    gate->Through([&](GameOpsModule& module) {
      std::vector<std::uint8_t> data;
      try {
        data = make();
      } catch (const std::exception& error) {
        module.Logger().Error("push " + std::to_string(opCode) + " failed: " + error.what());
        return;
      }
      outcome.Then([gate, opCode, data = std::move(data)] {
        GameOpsModule* self = gate->Open();
        if (!self) return;
        for (const std::string& user : self->online_) self->PushToUser(user, opCode, data);
      });
    });
  });
}

bool GameOpsModule::IsSignedIn(const std::string& username) const {
  std::lock_guard lock(onlineLock_);
  return online_.contains(ms::UsernameKey(username));
}

GameOpsModule::Push GameOpsModule::PlayerDataPush(const std::string& username, const PlayerData& committed,
                                                  std::uint32_t parts) {
  return Push{username, KorvaneOpCode::ClientRefreshPlayerData, committed.SerializeParts(parts)};
}

void GameOpsModule::SetTransferred(const std::string& username, bool transferred) {
  std::lock_guard lock(transferredLock_);
  if (transferred) {
    transferred_.insert(ms::UsernameKey(username));
  } else {
    transferred_.erase(ms::UsernameKey(username));
  }
}

bool GameOpsModule::IsTransferred(const std::string& username) const {
  std::lock_guard lock(transferredLock_);
  return transferred_.contains(ms::UsernameKey(username));
}

void GameOpsModule::OnLoggedIn(ms::IUserExtension& user) {
  const std::string username = user.Username();
  if (username.empty()) return;
  std::lock_guard lock(onlineLock_);
  online_.insert(ms::UsernameKey(username));
}

void GameOpsModule::PrepareRecord(const std::string& username, std::function<void(bool)> ready) {
  // The sign-in waits for this: a first sign-in is acknowledged only once its record is
  // stored, so a crash in between leaves a sign-in the player sees fail, never one that
  // seemed to work and has no record.
  RunForUser(username, [gate = gate_, username, ready = std::move(ready)](Outcome& outcome) {
    bool stored = false;
    StoredPlayer held;
    std::vector<Push> pushes;
    gate->Through([&](GameOpsModule& module) {
      try {
        bool created = false;
        // The families' changes, on a record being made or on the stored one; what they
        // changed on a stored record is pushed.
        std::uint32_t familyParts = 0;
        const auto familyChanges = [&module, &familyParts](PlayerData& changed) {
          for (const SignInRecordChange& change : module.signInRecordChanges_) familyParts |= change(module, changed);
        };
        StoredPlayer record = module.Store().FindOrCreate(username, module.Defaults(), created, familyChanges);
        familyParts = 0;
        {
          std::lock_guard lock(module.transferredLock_);
          if (record.transferred) {
            module.transferred_.insert(ms::UsernameKey(username));
          } else {
            module.transferred_.erase(ms::UsernameKey(username));
          }
        }
        if (!created && !record.transferred) {
          const RestRules rules = module.Rest();
          // Over the record just read, which the versioned replace refuses if it is not the latest.
          if (auto updated = module.Store().Update(username, [&](PlayerData& changed) {
                changed.RestData->ObtainStaminaFromOfflineRest(rules);
                changed.RestData->RecordOnlineTime();
                familyParts = 0;
                familyChanges(changed);
                return RecordChange{RestPart | familyParts, false};
              }, nullptr, &record)) {
            record = std::move(*updated);
            if (familyParts != 0) pushes.push_back(PlayerDataPush(username, record.record, familyParts));
          }
        }
        held = std::move(record);
        stored = true;
      } catch (const std::exception& error) {
        module.Logger().Error(std::string("a sign-in's player record failed: ") + error.what());
      }
      for (const SignInStep& step : stored ? module.signInSteps_ : std::vector<SignInStep>{}) {
        try {
          auto made = step(module, username, held);
          pushes.insert(pushes.end(), std::make_move_iterator(made.begin()), std::make_move_iterator(made.end()));
        } catch (const std::exception& error) {
          module.Logger().Error(std::string("a sign-in step failed: ") + error.what());
        }
      }
    });
    outcome.Finally([gate, username, ready, stored, pushes = std::move(pushes)](bool durable) mutable {
      // Before the answer, which the accounts module posts behind this: a new sign-in's
      // chain starts, and its pushes wait for the chain's end.
      if (GameOpsModule* self = gate->Open(); self && stored && durable) {
        AfterChain& after = self->afterChain_[ms::UsernameKey(username)];
        after.chainDone = false;
        after.waiting = std::move(pushes);
      }
      ready(stored && durable);
    });
  });
}

void GameOpsModule::OnLoggedOut(ms::IUserExtension& user) {
  const std::string username = user.Username();
  if (username.empty()) return;
  {
    std::lock_guard lock(onlineLock_);
    online_.erase(ms::UsernameKey(username));
  }
  afterChain_.erase(ms::UsernameKey(username));
  RunForUser(username, [gate = gate_, username] {
    gate->Through([&](GameOpsModule& module) {
      try {
        module.Store().Update(username, [](PlayerData& record) {
          record.RestData->RecordOfflineTime();
          return RecordChange{RestPart, false};
        });
      } catch (const std::exception& error) {
        module.Logger().Error(std::string("a sign-out's player record failed: ") + error.what());
      }
    });
  });
}

}  // namespace Korvane::GameOps

KORVANE_DEFINE_TYPE(Korvane::GameOps::GameOpsModule)
