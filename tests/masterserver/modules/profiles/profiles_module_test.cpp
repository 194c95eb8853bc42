// The profiles module on a real master over loopback, with the game's profile and the store
// on each backend: loading at sign-in, the push and the debounced save of a game server's
// change, keeping the profile over a quick re-sign-in, the answers to profile requests, and
// change sets that are malformed or not the sender's to make.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "masterserver/modules/testing/wire_ints.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "masterserver/docdb/errors.h"
#include "masterserver/docdb/open_database.h"
#include "masterserver/docdb/test_backends.h"
#include "foundation/work_in_flight.h"
#include "masterserver/modules/auth_db_mongo.h"
#include "masterserver/modules/auth_module.h"
#include "masterserver/modules/hrx_security.h"
#include "masterserver/modules/profiles/hrx_profiles_client.h"
#include "masterserver/modules/profiles/hrx_profiles_server.h"
#include "masterserver/modules/profiles/korvane_player_profile.h"
#include "masterserver/modules/profiles/observable_scalars.h"
#include "masterserver/modules/profiles/profile_change_set.h"
#include "masterserver/modules/profiles/profiles_db_mongo.h"
#include "masterserver/modules/profiles/profiles_module.h"
#include "masterserver/modules/testing/master_fixture.h"
#include "masterserver/net/hrx.h"
#include "masterserver/net/hrx_op_codes.h"
#include "masterserver/net/serialization_extensions.h"

namespace Vessik::MasterServer {
namespace profiles_module_test {

using Korvane::KorvanePlayerProfile;
using Korvane::KorvanePlayerProfileHandlerModule;
using Korvane::KorvanePlayerProfileKey;
using Networking::HrxOpCodes;
using Networking::ResponseStatus;
using Testing::Answer;
using Testing::MasterFixture;
using Bytes = std::vector<std::uint8_t>;

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}
Bytes I32(std::int32_t v) {
  return Testing::Int32Bytes(v);
}
Bytes I16(std::int16_t v) { return Testing::Int16Bytes(v); }
Bytes Str(const std::string& s) { return Cat({I16(static_cast<std::int16_t>(s.size())), Bytes(s.begin(), s.end())}); }
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The game profile's update form setting characterType to `value`.
Bytes CharacterTypeUpdate(std::int32_t value) { return Cat({I32(1), I16(0), I32(4), I32(value)}); }
Bytes ChangeSet(const std::string& username, const Bytes& update) {
  return ProfileChangeSet::ToBytes({{username, update}});
}

// Waits, without stepping the game's clocks, for the store's worker.
bool Eventually(const std::function<bool()>& done) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    std::this_thread::yield();
  }
  return true;
}

// Holds the store's loads back while closed. A load waiting here does not count as work in
// flight, so the test's frames go on meanwhile; opening counts it again before it wakes, so
// the next frame waits for what it does.
class Gate {
 public:
  void Close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  void Open() {
    std::lock_guard lock(mutex_);
    for (; waiting_ > 0; --waiting_) Threading::WorkInFlight::Begin();
    closed_ = false;
    opened_.notify_all();
  }
  // On the store's worker.
  void Pass() {
    std::unique_lock lock(mutex_);
    if (!closed_) return;
    Threading::WorkInFlight::End();
    ++waiting_;
    opened_.wait(lock, [this] { return !closed_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool closed_ = false;
  int waiting_ = 0;
};

// The real store, counting finished saves, and able to hold loads back.
class CountingStore final : public IProfilesDatabase {
 public:
  explicit CountingStore(std::shared_ptr<IProfilesDatabase> inner) : inner_(std::move(inner)) {}
  void RestoreProfile(ProfileRecord& profile, DoneCallback done) override {
    holding.Pass();
    if (failing) throw DocDb::IoError("the database is down");
    inner_->RestoreProfile(profile, std::move(done));
    ++restores;
  }
  void UpdateProfile(const ProfileRecord& profile, DoneCallback done) override {
    inner_->UpdateProfile(profile, std::move(done));
    ++saves;
  }
  std::atomic<int> saves{0};
  std::atomic<int> restores{0};
  Gate holding;
  std::atomic<bool> failing{false};

 private:
  std::shared_ptr<IProfilesDatabase> inner_;
};

class ProfilesModuleTest : public docdb_test::BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    if (HasFatalFailure()) return;
    store_ = std::make_shared<CountingStore>(std::make_shared<ProfilesDbMongo>(db_));
    master_ = std::make_unique<MasterFixture>(MasterFixture::Options{.addModules = [this](engine::GameObject& object) {
      HrxProfilesServer::Install();
      Hrx::Server().DbAccessors.SetAccessor<IProfilesDatabase>(store_);
      profiles_ = object.AddComponent<ProfilesModule>();
      profiles_->EditProfilePermissionLevel = 100;
      object.AddComponent<KorvanePlayerProfile>();
      if (addHandlerModule_) handler_ = object.AddComponent<KorvanePlayerProfileHandlerModule>();
    }});
  }
  void TearDown() override {
    if (store_) store_->holding.Open();
    master_.reset();
  }

  MasterFixture& M() { return *master_; }

  // A signed-in player whose profile the master has loaded.
  MasterFixture::Client& Player(const std::string& name) {
    auto& client = M().SignedIn(name);
    Networking::IPeer* peer = M().MasterPeer(client);
    EXPECT_NE(peer, nullptr);
    if (peer) M().Pump([&] { return peer->HasExtension<ProfileExtension>(); });
    return client;
  }
  std::shared_ptr<ObservableServerProfile> MasterProfile(const MasterFixture::Client& client) {
    Networking::IPeer* peer = M().MasterPeer(client);
    auto extension = peer ? peer->GetExtension<ProfileExtension>() : nullptr;
    return extension ? extension->Profile() : nullptr;
  }
  static ObservableInt& CharacterType(ObservableProfile& profile) {
    return *profile.GetProperty<ObservableInt>(KorvanePlayerProfileKey::characterType);
  }

  // The client's own copy, following the master's pushes.
  std::shared_ptr<ObservableProfile> ClientCopy(MasterFixture::Client& client) {
    auto profile = KorvanePlayerProfile::CreateProfileInClient();
    HrxProfilesClient api(client.socket);
    std::optional<bool> ok;
    api.GetProfileValues(profile, [&](bool success, const std::optional<std::string>&) { ok = success; });
    M().Pump([&] { return ok.has_value(); });
    EXPECT_EQ(ok, true);
    return profile;
  }

  std::optional<std::string> Stored(const std::string& username) {
    const auto document = db_->GetCollection("profiles").FindOne({{"Username", username}});
    if (!document) return std::nullopt;
    return (*document)["Data"].value("0", std::string("?"));
  }

  void StepSeconds(double seconds) {
    const double until = engine::Time::realtimeSinceStartupAsDouble() + seconds;
    while (engine::Time::realtimeSinceStartupAsDouble() < until) M().driver.Step();
  }

  // Like the fixture's Pump, but each frame lasts 0.1 ms: waiting for the network then costs
  // (almost) no game or real time, which the timed windows under test must not lose to it.
  bool Await(const std::function<bool()>& done) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > giveUp) {
        ADD_FAILURE() << "condition not met in time";
        return false;
      }
      M().driver.Step(0.0001);
    }
    return true;
  }
  Answer AskQuickly(MasterFixture::Client& from, std::int16_t opCode, Bytes payload) {
    std::optional<Answer> got;
    from.socket->SendMessage(opCode, std::move(payload),
                             [&](ResponseStatus status, const Networking::IncommingMessagePtr& message) {
                               Answer answer{status, {}};
                               if (message) answer.data.assign(message->AsBytes().begin(), message->AsBytes().end());
                               got = std::move(answer);
                             });
    Await([&] { return got.has_value(); });
    return got.value_or(Answer{});
  }

  // Everything handed to the store before now has finished: a later sign-in's load queues
  // behind it.
  void SettleStore(const std::string& probe) { Player(probe); }

  // Signs in on a fresh connection with an account of this test's own, so it can sign in
  // again; the answer of the sign-in.
  Answer LogIn(MasterFixture::Client& client, const std::string& loginId, const std::string& username,
               bool registerFirst) {
    const auto encrypted = [&](const Networking::StringMap& data) {
      HrxSecurity security(client.socket);
      return security.EncryptAES(Networking::SerializationExtensions::ToBytes(data), client.aesKey);
    };
    if (registerFirst) {
      const Answer registered = M().Ask(client, HrxOpCodes::RegisterAccount,
                                        encrypted({{"signinmethod", "0"},
                                                   {"loginid", loginId},
                                                   {"username", username},
                                                   {"password", "password1"},
                                                   {"email", loginId + "@example.com"},
                                                   {"identifier", "KorvaneMasterServer"}}));
      EXPECT_EQ(registered.status, ResponseStatus::Success) << registered.Text();
    }
    return AskQuickly(client, HrxOpCodes::LogIn,
                      encrypted({{"version", "1.0.0"}, {"signinmethod", "0"}, {"loginid", loginId}, {"password", "password1"}}));
  }

  std::shared_ptr<CountingStore> store_;
  std::unique_ptr<MasterFixture> master_;
  ProfilesModule* profiles_ = nullptr;
  bool addHandlerModule_ = false;
  KorvanePlayerProfileHandlerModule* handler_ = nullptr;
};

TEST_P(ProfilesModuleTest, TheFirstSignInStoresTheDefaultProfile) {
  auto& ann = Player("ann");
  EXPECT_EQ(Stored("ann"), "-1");
  EXPECT_EQ(store_->restores, 1);
  auto copy = ClientCopy(ann);
  EXPECT_EQ(CharacterType(*copy).Value(), -1);
  EXPECT_EQ(CharacterType(*MasterProfile(ann)).Value(), -1);
}

TEST_P(ProfilesModuleTest, AGameServersChangeIsPushedTheNextFrameAndStoredASecondLater) {
  auto& ann = Player("ann");
  auto copy = ClientCopy(ann);
  auto& gameServer = M().GameServer();
  HrxProfilesServer api(gameServer.socket);
  auto hosted = KorvanePlayerProfile::CreateProfileInServer("ann");
  std::optional<bool> filled;
  api.FillProfileValues(hosted, [&](bool ok, const std::optional<std::string>&) { filled = ok; });
  ASSERT_TRUE(M().Pump([&] { return filled.has_value(); }));
  ASSERT_EQ(filled, true);

  auto profile = MasterProfile(ann);
  std::optional<long long> changedFrame;
  double changedAt = 0;
  profile->ModifiedInServer().Subscribe([&](ObservableServerProfile&) {
    changedFrame = engine::Time::frameCount();
    changedAt = engine::Time::realtimeSinceStartupAsDouble();
  });
  CharacterType(*hosted).Set(3);
  ASSERT_TRUE(M().Pump([&] { return changedFrame.has_value(); }));

  EXPECT_TRUE(profile->HasDirtyProperties()) << "the push waits for the next frame";
  M().driver.Step();
  EXPECT_FALSE(profile->HasDirtyProperties()) << "the push went out in the frame after the change";

  StepSeconds(changedAt + 0.9 - engine::Time::realtimeSinceStartupAsDouble());
  EXPECT_EQ(store_->saves, 0);
  EXPECT_EQ(Stored("ann"), "-1");
  StepSeconds(changedAt + 1.0 + 2.0 / 60 - engine::Time::realtimeSinceStartupAsDouble());
  ASSERT_TRUE(Eventually([&] { return store_->saves == 1; }));
  EXPECT_EQ(Stored("ann"), "3");
  ASSERT_TRUE(M().Pump([&] { return CharacterType(*copy).Value() == 3; }));
}

TEST_P(ProfilesModuleTest, AGameServersChangesStillGoOutOnceItsFirstConnectionIsGone) {
  auto& ann = Player("ann");
  const auto profile = MasterProfile(ann);
  ASSERT_NE(profile, nullptr);
  std::shared_ptr<Networking::BaseClientSocket> first = std::move(M().GameServer().socket);
  HrxProfilesServer api(first);
  auto fill = [&](const std::shared_ptr<ObservableServerProfile>& profile) {
    std::optional<bool> filled;
    api.FillProfileValues(profile, [&](bool ok, const std::optional<std::string>&) { filled = ok; });
    return M().Pump([&] { return filled.has_value(); }) && *filled;
  };
  auto hosted = KorvanePlayerProfile::CreateProfileInServer("ann");
  ASSERT_TRUE(fill(hosted));
  CharacterType(*hosted).Set(3);
  ASSERT_TRUE(M().Pump([&] { return CharacterType(*profile).Value() == 3; }));

  // The game server moves to a new connection and the first one goes.
  api.ChangeConnection(std::move(M().GameServer().socket));
  first->Disconnect();
  first.reset();
  M().driver.Steps(30);  // past a send interval: the sending on the first connection has ended
  auto again = KorvanePlayerProfile::CreateProfileInServer("ann");
  ASSERT_TRUE(fill(again));
  CharacterType(*again).Set(5);
  EXPECT_TRUE(M().Pump([&] { return CharacterType(*profile).Value() == 5; }));
}

TEST_P(ProfilesModuleTest, TenChangesWithinASecondMakeOneSave) {
  auto& ann = Player("ann");
  auto copy = ClientCopy(ann);
  auto profile = MasterProfile(ann);
  const double start = engine::Time::realtimeSinceStartupAsDouble();
  for (int value = 1; value <= 10; ++value) {
    CharacterType(*profile).Set(value);
    M().driver.Steps(5);
  }
  ASSERT_LT(engine::Time::realtimeSinceStartupAsDouble() - start, 1.0);
  StepSeconds(start + 1.0 + 2.0 / 60 - engine::Time::realtimeSinceStartupAsDouble());
  ASSERT_TRUE(Eventually([&] { return store_->saves == 1; }));
  EXPECT_EQ(Stored("ann"), "10");

  StepSeconds(2);
  SettleStore("probe");
  EXPECT_EQ(store_->saves, 1);
  ASSERT_TRUE(M().Pump([&] { return CharacterType(*copy).Value() == 10; }));
}

TEST_P(ProfilesModuleTest, ASignInWithinTheUnloadWindowKeepsTheLoadedProfile) {
  profiles_->SaveProfileInterval = 1000;  // the change stays unsaved while the profile is loaded
  auto& first = M().Connect();
  ASSERT_EQ(LogIn(first, "ann001", "ann", true).status, ResponseStatus::Success);
  Networking::IPeer* firstPeer = M().MasterPeer(first);
  ASSERT_TRUE(M().Pump([&] { return firstPeer->HasExtension<ProfileExtension>(); }));
  auto profile = MasterProfile(first);
  CharacterType(*profile).Set(4);

  auto& second = M().Connect();  // connected ahead: the window is not spent on the handshake
  first.socket->Disconnect();
  ASSERT_TRUE(Await([&] { return !M().Auth().IsUserLoggedIn("ann"); }));
  StepSeconds(15);
  ASSERT_EQ(LogIn(second, "ann001", "ann", false).status, ResponseStatus::Success);
  Networking::IPeer* secondPeer = M().MasterPeer(second);
  ASSERT_TRUE(M().Pump([&] { return secondPeer->HasExtension<ProfileExtension>(); }));
  EXPECT_EQ(MasterProfile(second), profile) << "the loaded profile is reused, not reloaded";
  EXPECT_EQ(store_->restores, 1);
  EXPECT_EQ(CharacterType(*ClientCopy(second)).Value(), 4);

  // Past the window the profile goes, and its pending save is written on the way out.
  second.socket->Disconnect();
  ASSERT_TRUE(M().Pump([&] { return !M().Auth().IsUserLoggedIn("ann"); }));
  StepSeconds(profiles_->UnloadProfileAfter + 1);
  ASSERT_TRUE(Eventually([&] { return store_->saves == 1; }));
  EXPECT_EQ(Stored("ann"), "4");
  auto& third = M().Connect();
  ASSERT_EQ(LogIn(third, "ann001", "ann", false).status, ResponseStatus::Success);
  Networking::IPeer* thirdPeer = M().MasterPeer(third);
  ASSERT_TRUE(M().Pump([&] { return thirdPeer->HasExtension<ProfileExtension>(); }));
  EXPECT_NE(MasterProfile(third), profile);
  EXPECT_EQ(store_->restores, 2);
  EXPECT_EQ(CharacterType(*MasterProfile(third)).Value(), 4);
}

TEST_P(ProfilesModuleTest, OldAccountsWhoseNamesDifferOnlyInCaseKeepProfilesOfTheirOwn) {
  profiles_->SaveProfileInterval = 1000;  // the change is still unsaved when the other signs in
  auto& bob = M().Connect();
  ASSERT_EQ(LogIn(bob, "bob00001", "Bob", true).status, ResponseStatus::Success);
  // "BOB" as the store keeps an account from before names were unique without regard to
  // case: under a name key of its own.
  auto legacy = AccountDataMongo::FromDocument({{"SigninMethod", 0},
                                                {"LoginID", "bob00002"},
                                                {"Username", "BOB"},
                                                {"UsernameKey", "\x01old"},
                                                {"Password", HrxSecurity::CreateHash("password1")},
                                                {"Email", "bob00002@example.com"}});
  Hrx::Server().DbAccessors.GetAccessor<IAuthDatabase>()->UpdateAccount(*legacy, [] {});

  Networking::IPeer* bobPeer = M().MasterPeer(bob);
  ASSERT_TRUE(M().Pump([&] { return bobPeer->HasExtension<ProfileExtension>(); }));
  CharacterType(*MasterProfile(bob)).Set(6);
  auto& other = M().Connect();
  bob.socket->Disconnect();
  ASSERT_TRUE(Await([&] { return !M().Auth().IsUserLoggedIn("Bob"); }));

  ASSERT_EQ(LogIn(other, "bob00002", "BOB", false).status, ResponseStatus::Success);
  Networking::IPeer* otherPeer = M().MasterPeer(other);
  ASSERT_TRUE(M().Pump([&] { return otherPeer->HasExtension<ProfileExtension>(); }));
  EXPECT_EQ(MasterProfile(other)->Username(), "BOB");
  EXPECT_EQ(CharacterType(*MasterProfile(other)).Value(), -1);
  // The profile it pushed out was saved on the way.
  ASSERT_TRUE(Eventually([&] { return Stored("Bob") == "6"; }));
  EXPECT_EQ(Stored("BOB"), "-1");
}

TEST_P(ProfilesModuleTest, ProfileRequestsAreAnsweredByWhoAsksAndWhatIsLoaded) {
  auto& ann = Player("ann");
  auto& gameServer = M().GameServer();
  auto& stranger = M().Connect();
  const Bytes annForm = MasterProfile(ann)->ToBytes();
  struct Case {
    std::string name;
    MasterFixture::Client* from;
    std::int16_t opCode;
    Bytes payload;
    ResponseStatus status;
    Bytes answer;
  };
  const std::vector<Case> cases = {
      {"game server reads a loaded user", &gameServer, HrxOpCodes::ServerProfileRequest, Text("ann"),
       ResponseStatus::Success, annForm},
      {"game server reads an unknown user", &gameServer, HrxOpCodes::ServerProfileRequest, Text("nobody"),
       ResponseStatus::Failed, {}},
      {"a peer without the level reads", &stranger, HrxOpCodes::ServerProfileRequest, Text("ann"),
       ResponseStatus::Unauthorized, Text("IPL")},
      {"the player reads its own", &ann, HrxOpCodes::ClientProfileRequest, I32(1), ResponseStatus::Success, annForm},
      {"a count that does not match is still served", &ann, HrxOpCodes::ClientProfileRequest, I32(5),
       ResponseStatus::Success, annForm},
      {"a request without a count", &ann, HrxOpCodes::ClientProfileRequest, Bytes{0, 1}, ResponseStatus::Invalid,
       Text("IR")},
      {"a peer that is not signed in", &stranger, HrxOpCodes::ClientProfileRequest, I32(1), ResponseStatus::Failed,
       Text("PNF")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Answer answer = M().Ask(*c.from, c.opCode, c.payload);
    EXPECT_EQ(answer.status, c.status);
    EXPECT_EQ(answer.data, c.answer);
  }
}

TEST_P(ProfilesModuleTest, RequestsForAProfileStillLoadingAreAnsweredOnceItHasLoaded) {
  store_->holding.Close();
  auto& ann = M().SignedIn("ann");
  auto& gameServer = M().GameServer();
  std::optional<ResponseStatus> clientAnswer;
  std::optional<ResponseStatus> serverAnswer;
  ann.socket->SendMessage(HrxOpCodes::ClientProfileRequest, std::int32_t{1},
                          [&](ResponseStatus status, const Networking::IncommingMessagePtr&) { clientAnswer = status; });
  gameServer.socket->SendMessage(HrxOpCodes::ServerProfileRequest, std::string_view("ann"),
                                 [&](ResponseStatus status, const Networking::IncommingMessagePtr&) {
                                   serverAnswer = status;
                                 });
  // Both requests reach the master (a later answer on the same connections comes after).
  M().Ask(ann, HrxOpCodes::PeerGuidRequest);
  M().Ask(gameServer, HrxOpCodes::PeerGuidRequest);
  M().driver.Steps(10);
  EXPECT_FALSE(clientAnswer.has_value());
  EXPECT_FALSE(serverAnswer.has_value());

  store_->holding.Open();
  ASSERT_TRUE(M().Pump([&] { return clientAnswer && serverAnswer; }));
  EXPECT_EQ(clientAnswer, ResponseStatus::Success);
  EXPECT_EQ(serverAnswer, ResponseStatus::Success);
}

TEST_P(ProfilesModuleTest, AProfileThatCannotBeLoadedIsNeitherServedNorSaved) {
  store_->holding.Close();
  store_->failing = true;
  auto& ann = M().SignedIn("ann");
  std::optional<Answer> answer;
  ann.socket->SendMessage(HrxOpCodes::ClientProfileRequest, std::int32_t{1},
                          [&](ResponseStatus status, const Networking::IncommingMessagePtr& message) {
                            answer = Answer{status, {}};
                            if (message) answer->data.assign(message->AsBytes().begin(), message->AsBytes().end());
                          });
  M().Ask(ann, HrxOpCodes::PeerGuidRequest);
  store_->holding.Open();
  ASSERT_TRUE(M().Pump([&] { return answer.has_value(); }));
  EXPECT_EQ(answer->status, ResponseStatus::Failed);
  EXPECT_EQ(answer->Text(), "PNF");
  EXPECT_EQ(MasterProfile(ann), nullptr);
  EXPECT_EQ(M().Ask(M().GameServer(), HrxOpCodes::ServerProfileRequest, Text("ann")).status, ResponseStatus::Failed);
  EXPECT_FALSE(Stored("ann").has_value());
}

TEST_P(ProfilesModuleTest, MalformedOrRefusedChangeSetsChangeNothing) {
  auto& ann = Player("ann");
  Player("bob");
  auto copy = ClientCopy(ann);
  int pushes = 0;
  copy->PropertyUpdated().Subscribe([&](std::int16_t, IObservableProperty&) { ++pushes; });
  auto& gameServer = M().GameServer();
  auto& stranger = M().Connect();
  profiles_->IsUserHostedBy = [](Networking::IPeer&, const std::string& username) { return username != "bob"; };

  const Bytes good = ChangeSet("ann", CharacterTypeUpdate(5));
  struct Case {
    std::string name;
    MasterFixture::Client* from;
    Bytes payload;
    ResponseStatus status;
    std::string code;
  };
  const std::vector<Case> cases = {
      {"count cut short", &gameServer, Bytes{0, 0}, ResponseStatus::Invalid, "IR"},
      {"negative count", &gameServer, I32(-1), ResponseStatus::Invalid, "IR"},
      {"entry longer than the set", &gameServer, Cat({I32(1), Str("ann"), I32(50), I32(0)}), ResponseStatus::Invalid,
       "IR"},
      {"bytes after the last entry", &gameServer, Cat({good, Bytes{0}}), ResponseStatus::Invalid, "IR"},
      {"a value of two bytes", &gameServer, ChangeSet("ann", Cat({I32(1), I16(0), I32(2), Bytes{0, 5}})),
       ResponseStatus::Invalid, "IR"},
      {"a value of five bytes", &gameServer, ChangeSet("ann", Cat({I32(1), I16(0), I32(5), I32(5), Bytes{0}})),
       ResponseStatus::Invalid, "IR"},
      {"an update that runs short", &gameServer, ChangeSet("ann", Cat({I32(1), I16(0), I32(4)})),
       ResponseStatus::Invalid, "IR"},
      {"a good entry, then a malformed one", &gameServer,
       ProfileChangeSet::ToBytes({{"ann", CharacterTypeUpdate(5)}, {"ann", Cat({I32(2), I16(0)})}}),
       ResponseStatus::Invalid, "IR"},
      {"a good entry, then a user the game server does not host", &gameServer,
       ProfileChangeSet::ToBytes({{"ann", CharacterTypeUpdate(5)}, {"bob", CharacterTypeUpdate(6)}}),
       ResponseStatus::Unauthorized, "NP"},
      {"a sender without the level", &stranger, good, ResponseStatus::Unauthorized, "IPL"},
  };
  // Fire-and-forget, as game servers send: refused without an answer.
  gameServer.socket->SendMessage(HrxOpCodes::UpdateServerProfile, Bytes{0, 0, 0});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Answer answer = M().Ask(*c.from, HrxOpCodes::UpdateServerProfile, c.payload);
    EXPECT_EQ(answer.status, c.status);
    EXPECT_EQ(answer.Text(), c.code);
  }
  const Answer unknownUser = M().Ask(gameServer, HrxOpCodes::UpdateServerProfile, ChangeSet("nobody", Bytes{1}));
  EXPECT_EQ(unknownUser.status, ResponseStatus::Success) << "changes for users not loaded here are ignored";

  StepSeconds(1.5);
  SettleStore("probe");
  EXPECT_EQ(store_->saves, 0);
  EXPECT_EQ(Stored("ann"), "-1");
  EXPECT_EQ(CharacterType(*MasterProfile(ann)).Value(), -1);
  EXPECT_EQ(pushes, 0);

  // The same sender's well-formed change goes through.
  EXPECT_EQ(M().Ask(gameServer, HrxOpCodes::UpdateServerProfile, good).status, ResponseStatus::Success);
  EXPECT_EQ(CharacterType(*MasterProfile(ann)).Value(), 5);
  ASSERT_TRUE(M().Pump([&] { return CharacterType(*copy).Value() == 5; }));
}

DOCDB_ALL_BACKENDS(ProfilesModuleTest);

// ---- a crash of the master: what an answered change can lose

// A master that is killed with SIGKILL loses at most the changes of the save window: a
// writer process runs a master on the test's database, where a game server changes one
// profile again and again and reports each change the master has answered; it is killed
// mid-burst, and the stored profile must hold every change answered longer ago than the
// window. The window is the save interval and the time a write may take to reach the store.
class ProfileCrashTest : public docdb_test::BackendTest {
 protected:
  static constexpr double kWriteAllowanceSeconds = 2.0;
  static constexpr double kWindowSeconds = ProfilesModule::DefaultSaveProfileInterval + kWriteAllowanceSeconds;
  // How long the writer changes the profile before it is killed.
  static constexpr double kBurstSeconds = kWindowSeconds + 3.0;

  static std::int64_t NowNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }

  // Each report is one line "<value> <monotonic ns>\n", shorter than PIPE_BUF, so it arrives
  // whole or not at all; the clock is the machine's monotonic one, which both processes share.
  [[noreturn]] static void RunWriter(const std::string& connection, const std::filesystem::path& folder, int out) {
    try {
      auto store = std::make_shared<ProfilesDbMongo>(DocDb::OpenDatabase(connection, folder));
      MasterFixture master(MasterFixture::Options{.addModules = [&](engine::GameObject& object) {
        Hrx::Server().DbAccessors.SetAccessor<IProfilesDatabase>(store);
        object.AddComponent<ProfilesModule>()->EditProfilePermissionLevel = 100;
        object.AddComponent<KorvanePlayerProfile>();
      }});
      auto& ann = master.SignedIn("ann");
      Networking::IPeer* peer = master.MasterPeer(ann);
      if (!peer || !master.Pump([&] { return peer->HasExtension<ProfileExtension>(); })) _exit(2);
      auto& gameServer = master.GameServer();

      // From here the world's clocks follow the wall clock, so the save interval is real time.
      std::int32_t value = 0;
      bool waiting = false;
      auto last = std::chrono::steady_clock::now();
      for (;;) {
        if (!waiting) {
          waiting = true;
          const std::int32_t sent = ++value;
          gameServer.socket->SendMessage(
              HrxOpCodes::UpdateServerProfile, ChangeSet("ann", CharacterTypeUpdate(sent)),
              [&, sent](ResponseStatus status, const Networking::IncommingMessagePtr&) {
                if (status != ResponseStatus::Success) _exit(4);
                const std::string line = std::to_string(sent) + " " + std::to_string(NowNanos()) + "\n";
                if (write(out, line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(5);
                waiting = false;
              });
        }
        const auto now = std::chrono::steady_clock::now();
        master.driver.Step(std::max(std::chrono::duration<double>(now - last).count(), 1e-6));
        last = now;
      }
    } catch (...) {
      _exit(3);
    }
  }
};

TEST_P(ProfileCrashTest, NothingAnsweredLongerAgoThanTheWindowIsLost) {
  // A forked writer needs a process without other threads: ctest runs each test on its own.
  if (std::distance(std::filesystem::directory_iterator("/proc/self/task"), {}) != 1) {
    GTEST_SKIP() << "run this test in a process of its own, as ctest does";
  }
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    RunWriter(connection_, dir_.Path(), fds[1]);
  }
  close(fds[1]);

  // value -> when its answer arrived
  std::vector<std::pair<std::int32_t, std::int64_t>> answered;
  std::string pending;
  std::optional<std::int64_t> killedAt;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    if (!killedAt && !answered.empty() &&
        NowNanos() - answered.front().second > static_cast<std::int64_t>(kBurstSeconds * 1e9)) {
      killedAt = NowNanos();
      kill(child, SIGKILL);
    }
    if (!killedAt && std::chrono::steady_clock::now() > giveUp) {
      kill(child, SIGKILL);
      break;
    }
    pollfd fd{fds[0], POLLIN, 0};
    if (poll(&fd, 1, 100) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;  // the writer is gone
    pending.append(buffer, static_cast<std::size_t>(n));
    for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
      std::int32_t value = 0;
      long long at = 0;
      if (std::sscanf(pending.c_str(), "%d %lld", &value, &at) == 2) answered.emplace_back(value, at);
    }
  }
  close(fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(killedAt.has_value()) << "the writer stopped after " << answered.size() << " changes, status "
                                    << status;
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

  // Answers that reached the pipe after the kill was sent do not count.
  std::erase_if(answered, [&](const auto& entry) { return entry.second > *killedAt; });
  const std::int64_t windowStart = *killedAt - static_cast<std::int64_t>(kWindowSeconds * 1e9);
  std::int32_t mustBeKept = 0;
  for (const auto& [value, at] : answered)
    if (at <= windowStart) mustBeKept = std::max(mustBeKept, value);
  ASSERT_GT(mustBeKept, 0) << "no change was answered before the window";

  const auto document = Reopen()->GetCollection("profiles").FindOne({{"Username", "ann"}});
  ASSERT_TRUE(document.has_value());
  const std::int32_t stored = std::stoi((*document)["Data"].value("0", std::string("-1")));
  EXPECT_GE(stored, mustBeKept) << "a change answered more than " << kWindowSeconds << " s before the kill was lost";
  EXPECT_LE(stored, answered.back().first + 1) << "more was stored than was ever sent";
}

DOCDB_ALL_BACKENDS(ProfileCrashTest);

// ---- the game's handler module, which fetches each signed-in user's profile through the
// process's own master connection

class ProfileHandlerModuleTest : public ProfilesModuleTest {
 protected:
  void SetUp() override {
    addHandlerModule_ = true;
    ProfilesModuleTest::SetUp();
  }

  // The facade's connection as a game server's: connected, with the permission key shown.
  void ConnectFacade() {
    Hrx::Connect("127.0.0.1", M().Port(), 10);
    ASSERT_TRUE(M().Pump([] { return Hrx::Connection()->IsConnected(); }));
    std::optional<ResponseStatus> granted;
    Hrx::Connection()->SendMessage(HrxOpCodes::RequestPermissionLevel, std::string_view("game-server-key"),
                                   [&](ResponseStatus status, const Networking::IncommingMessagePtr&) {
                                     granted = status;
                                   });
    ASSERT_TRUE(M().Pump([&] { return granted.has_value(); }));
    ASSERT_EQ(granted, ResponseStatus::Success);
  }
};

TEST_P(ProfileHandlerModuleTest, KeepsTheFetchedProfileOfEachSignedInUserUntilSignOut) {
  ConnectFacade();
  auto& ann = Player("ann");
  Networking::IPeer* peer = M().MasterPeer(ann);
  const std::int32_t peerId = peer->Id();
  ASSERT_TRUE(M().Pump([&] { return handler_->GetProfile(peerId) != nullptr; }));
  EXPECT_EQ(CharacterType(*handler_->GetProfile(peerId)).Value(), -1);

  ann.socket->Disconnect();
  ASSERT_TRUE(M().Pump([&] { return handler_->GetProfile(peerId) == nullptr; }));
}

TEST_P(ProfileHandlerModuleTest, AUserWhoseProfileCannotBeFetchedIsDisconnected) {
  // The facade's connection is not up: the fetch fails at once.
  auto& bob = M().Connect();
  LogIn(bob, "bob001", "bob", true);
  ASSERT_TRUE(M().Pump([&] { return !bob.socket->IsConnected(); }));
  EXPECT_FALSE(M().Auth().IsUserLoggedIn("bob"));
}

INSTANTIATE_TEST_SUITE_P(Backends, ProfileHandlerModuleTest, ::testing::Values(docdb_test::Backend::Sqlite),
                         docdb_test::BackendName);

}  // namespace profiles_module_test
}  // namespace Vessik::MasterServer
