// An account moves between two real masters on loopback, each with its own database: the
// retiring source and its target, linked over TLS with certificates made here.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "engine/net/network_writer.h"
#include "engine/testing/free_port.h"
#include "game_ops_fixture.h"
#include "gameops/korvane_op_codes.h"
#include "gameops/transfer_link.h"
#include "masterserver/modules/base64.h"
#include "masterserver/modules/hrx_security.h"
#include "masterserver/modules/korvane_program.h"
#include "masterserver/modules/testing/test_certificates.h"
#include "masterserver/modules/testing/wire_ints.h"
#include "masterserver/docdb/test_backends.h"
#include "masterserver/net/serialization_extensions.h"
#include "playerdata/player_data.h"

namespace Korvane::GameOps::Testing {
namespace account_transfer_road_test {

namespace ms = Vessik::MasterServer;
using Vessik::Networking::ResponseStatus;
using Vessik::Networking::StringMap;
namespace Op = KorvaneOpCode;

constexpr const char* kKey = "transfer-key-made-for-the-test";

StringMap DictOf(const Answer& answer) {
  StringMap map;
  Vessik::Networking::SerializationExtensions::FromBytes(map, answer.data);
  return map;
}

// A target with the right certificate whose answers do not read, until told to answer well.
class GarbledTarget {
 public:
  GarbledTarget(const TransferLinkFiles& files, int port) : tls_(files, true) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    const int yes = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    listen(fd_, 8);
    thread_ = std::thread([this] { Serve(); });
  }
  ~GarbledTarget() {
    stop_ = true;
    thread_.join();
    close(fd_);
  }
  std::atomic<bool> garble{true};
  std::atomic<int> requests{0};

 private:
  void Serve() {
    while (!stop_) {
      pollfd waiting{fd_, POLLIN, 0};
      if (poll(&waiting, 1, 100) <= 0) continue;
      const int connection = accept(fd_, nullptr, nullptr);
      if (connection < 0) continue;
      timeval limit{5, 0};
      setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
      SSL* ssl = SSL_new(static_cast<SSL_CTX*>(tls_.Context()));
      SSL_set_fd(ssl, connection);
      if (SSL_accept(ssl) == 1) {
        char request[4096];
        if (SSL_read(ssl, request, sizeof request) > 0) {
          ++requests;
          const std::string answer = garble ? std::string("\x01\x00\x00\x00\x05{oops", 10)
                                            : std::string("\x01\x00\x00\x00\x02{}", 7);
          SSL_write(ssl, answer.data(), static_cast<int>(answer.size()));
        }
      }
      SSL_shutdown(ssl);
      SSL_free(ssl);
      close(connection);
    }
  }

  TransferTls tls_;
  int fd_ = -1;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Whether the account plays on this master again within a minute, asked a few times a
// second (within the per-peer rate).
bool EventuallyPlays(ms::Testing::MasterFixture& master, Client& client) {
  auto next = std::chrono::steady_clock::now();
  return master.AwaitOutside(
      [&] {
        if (std::chrono::steady_clock::now() < next) return false;
        next = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
        return AskOutside(master, client, Op::GetPlayerMissionStates, TextBytes(client.username)).status ==
               ResponseStatus::Success;
      },
      std::chrono::seconds(60));
}

class AccountTransferRoadTest : public ::testing::Test {
 protected:
  AccountTransferRoadTest() {
    std::random_device random;
    folder_ = std::filesystem::temp_directory_path() / ("korvane-transfer-road-" + std::to_string(random()));
    for (const char* side : {"source", "target", "certs"}) std::filesystem::create_directories(folder_ / side);
    // The transfer authority signs both masters; another one signs a stranger.
    const auto ca = ms::Testing::MakeTestIdentity("Transfer CA", nullptr);
    const auto stranger = ms::Testing::MakeTestIdentity("Stranger CA", nullptr);
    const std::pair<const char*, ms::Testing::TestIdentity> identities[] = {
        {"source", ms::Testing::MakeTestIdentity("source master", &ca, true)},
        {"target", ms::Testing::MakeTestIdentity("target master", &ca, true)},
        {"rogue", ms::Testing::MakeTestIdentity("rogue master", &stranger, true)}};
    ms::Testing::WriteCertificatePem(ca, Cert("ca"));
    ms::Testing::WriteCertificatePem(stranger, Cert("stranger-ca"));
    for (const auto& [name, identity] : identities) {
      ms::Testing::WriteCertificatePem(identity, Cert(name));
      ms::Testing::WritePrivateKeyPem(identity, Key(name));
    }
    sourcePort_ = engine::testing::FreeUdpPort();
    targetPort_ = engine::testing::FreeUdpPort();
    while (targetPort_ == sourcePort_) targetPort_ = engine::testing::FreeUdpPort();
    linkPort_ = engine::testing::FreeUdpPort();
    while (linkPort_ == sourcePort_ || linkPort_ == targetPort_) linkPort_ = engine::testing::FreeUdpPort();
    WriteSettings("target", R"("sourceRegion": "EU", "listenPort": )" + std::to_string(linkPort_));
    WriteSettings("source", R"("sourceRegion": "SEA", "targetRegion": "EU", "diamondCompensation": 500, )"
                            R"("targetMaster": "127.0.0.1:)" + std::to_string(linkPort_) + "\"");
  }
  ~AccountTransferRoadTest() override {
    for (auto* run : {&source_, &target_}) {
      if (HasFailure() && run->pid > 0) {
        run->ReadAvailable();
        std::cerr << (run == &source_ ? "source" : "target") << " master:\n" << run->text << "\n";
      }
      if (run->pid > 0) {
        kill(run->pid, SIGTERM);
        run->Wait();
      }
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  std::filesystem::path Cert(const std::string& name) const { return folder_ / "certs" / (name + ".pem"); }
  std::filesystem::path Key(const std::string& name) const { return folder_ / "certs" / (name + ".key"); }

  void WriteSettings(const std::string& side, const std::string& transfer) {
    std::ofstream(folder_ / side / "settings.json")
        << R"({"gameVersion": "1.0.0", "dataFolder": ")" << (folder_ / side).string() << R"(", )"
        << R"("gameOps": {"contentFolder": ")" << KORVANE_DATA_DIR << R"("}, "transfer": {)" << transfer
        << R"(, "key": ")" << kKey << R"(", "timeoutSeconds": 5, "certificateFile": ")" << Cert(side).string()
        << R"(", "privateKeyFile": ")" << Key(side).string() << R"(", "caFile": ")" << Cert("ca").string()
        << R"("}})";
  }

  void Start(korvane_program::ProgramRun& run, const std::string& side, int port) {
    run = {};
    std::vector<std::string> arguments{"-hrxStartMaster", "-hrxSettings", (folder_ / side / "settings.json").string(),
                                       "-hrxMachinePort", std::to_string(port)};
    const std::string& database = side == "source" ? sourceDatabase_ : targetDatabase_;
    if (!database.empty()) arguments.insert(arguments.end(), {"-hrxDbConnectionString", database});
    run.Start(arguments);
    ASSERT_TRUE(run.WaitFor("listening on 127.0.0.1:" + std::to_string(port))) << run.text;
  }

  // A link to the target as the test's own source would make it.
  std::optional<TransferLinkAnswer> ToTarget(const std::string& who, std::int16_t opCode, nlohmann::json body) {
    const TransferTls tls({Cert(who).string(), Key(who).string(), Cert("ca").string(), 5}, false);
    std::string error;
    return SendOverTransferLink(tls, "127.0.0.1:" + std::to_string(linkPort_), opCode, body, error);
  }

  Bytes Encrypted(Client& client, const StringMap& data) {
    ms::HrxSecurity security(client.socket);
    return security.EncryptAES(Vessik::Networking::SerializationExtensions::ToBytes(data), client.aesKey);
  }

  std::filesystem::path folder_;
  // Each master's own database; empty for the SQLite file in its data folder.
  std::string sourceDatabase_, targetDatabase_;
  int sourcePort_ = 0, targetPort_ = 0, linkPort_ = 0;
  korvane_program::ProgramRun source_, target_;
};

// The move itself on each backend: the masters' own databases are SQLite files or PostgreSQL
// databases of the test's private server.
class AccountTransferBackendsTest : public AccountTransferRoadTest,
                                    public ::testing::WithParamInterface<docdb_test::Backend> {
 protected:
  void SetUp() override {
    if (GetParam() != docdb_test::Backend::Postgres) return;
    auto& server = docdb_test::PostgresServer::Get();
    ASSERT_TRUE(server.Running()) << server.Problem();
    sourceDatabase_ = server.NewDatabase();
    targetDatabase_ = server.NewDatabase();
  }
};
INSTANTIATE_TEST_SUITE_P(Backends, AccountTransferBackendsTest,
                         ::testing::Values(docdb_test::Backend::Sqlite, docdb_test::Backend::Postgres),
                         docdb_test::BackendName);

std::vector<std::uint32_t> StageList(const Answer& answer) {
  engine::NetworkReader reader(answer.data);
  std::vector<std::uint32_t> stages(reader.ReadPackedUInt32());
  for (auto& stage : stages) stage = reader.ReadPackedUInt32();
  return stages;
}

TEST_P(AccountTransferBackendsTest, AnAccountMovesWithItsRecordProgressAndTheCompensationAfterANameRetry) {
  Start(target_, "target", targetPort_);
  Start(source_, "source", sourcePort_);
  // One test master connection at a time: each fixture runs a world of its own.
  {
    ms::Testing::MasterFixture targetMaster({.externalPort = targetPort_});
    // The target offers no transfer of its own.
    Client& local = targetMaster.SignedIn("takenname");
    EXPECT_EQ(AskOutside(targetMaster, local, Op::SourceGetAccountTransferInfo).status, ResponseStatus::Failed);
    const Answer notHere = AskOutside(targetMaster, local, Op::SourceInitiateAccountTransfer);
    EXPECT_EQ(notHere.status, ResponseStatus::Failed);
    EXPECT_EQ(notHere.Text(), "NAV");
  }
  std::optional<ms::Testing::MasterFixture> sourceMaster;
  sourceMaster.emplace(ms::Testing::MasterFixture::Options{.externalPort = sourcePort_});
  ASSERT_TRUE(sourceMaster->AwaitOutside([&] {
    source_.ReadAvailable();
    return source_.text.find("the transfer link to") != std::string::npos;
  }));
  EXPECT_NE(source_.text.find("the transfer link to 127.0.0.1:" + std::to_string(linkPort_) + " works"),
            std::string::npos)
      << source_.text;

  Client& mover = sourceMaster->SignedIn("mover");
  // Progress to take along: a stage completed, which opens the next ones.
  const auto opened = StageList(AskOutside(*sourceMaster, mover, Op::GetAvailableStages));
  ASSERT_FALSE(opened.empty());
  ASSERT_EQ(AskOutside(*sourceMaster, mover, Op::CompleteTutorialStageByClient,
                       ms::Testing::Int32Bytes(static_cast<std::int32_t>(opened.front())))
                .status,
            ResponseStatus::Success);
  const auto stagesBefore = StageList(AskOutside(*sourceMaster, mover, Op::GetAvailableStages));
  EXPECT_NE(stagesBefore, opened);
  PlayerData before;
  ASSERT_TRUE(before.Deserialize(AskOutside(*sourceMaster, mover, Op::GetPlayerData, TextBytes("mover")).data));
  const Answer info = AskOutside(*sourceMaster, mover, Op::SourceGetAccountTransferInfo);
  ASSERT_EQ(info.status, ResponseStatus::Success) << info.Text();
  EXPECT_EQ(DictOf(info), (StringMap{{"sourceregion", "SEA"}, {"targetregion", "EU"}, {"diamondcompensation", "500"}}));
  EXPECT_EQ(AskOutside(*sourceMaster, mover, Op::SourceCheckIfAccountTransferred).status, ResponseStatus::NotHandled);
  ASSERT_EQ(AskOutside(*sourceMaster, mover, Op::SourceInitiateAccountTransfer).status, ResponseStatus::Success);

  StringMap request{{"signinmethod", "0"}, {"loginid", "moverlogin"}, {"password", "password1"},
                    {"email", "mover@example.com"}, {"username", "TakenName"},
                    {"version", "1.0.0"}, {"identifier", "com.vessik.korvane"}};
  // In clear the credentials are refused.
  const Answer plain =
      AskOutside(*sourceMaster, mover, Op::SourceCreateTransferredAccount, Vessik::Networking::SerializationExtensions::ToBytes(request));
  EXPECT_EQ(plain.Text(), "INSER");
  // A name the target has already (in other letters) passes its refusal back ...
  const Answer taken = AskOutside(*sourceMaster, mover, Op::SourceCreateTransferredAccount, Encrypted(mover, request));
  EXPECT_EQ(taken.status, ResponseStatus::Failed);
  EXPECT_EQ(taken.Text(), "UNAR");
  // ... and the account is still the source's until a name is taken.
  EXPECT_EQ(AskOutside(*sourceMaster, mover, Op::GetPlayerMissionStates, TextBytes("mover")).status,
            ResponseStatus::Success);
  request["username"] = "moved_one";
  const Answer moved = AskOutside(*sourceMaster, mover, Op::SourceCreateTransferredAccount, Encrypted(mover, request));
  ASSERT_EQ(moved.status, ResponseStatus::Success) << moved.Text();
  const StringMap record = DictOf(moved);
  EXPECT_EQ(record.at("newusername"), "moved_one");
  EXPECT_EQ(record.at("sourceregion"), "SEA");
  EXPECT_EQ(record.at("targetregion"), "EU");
  EXPECT_GT(std::stoll(record.at("transferdate")), 0);

  // The source now keeps only what tells the player where the account went.
  const Answer refused = AskOutside(*sourceMaster, mover, Op::GetPlayerMissionStates, TextBytes("mover"));
  EXPECT_EQ(refused.Text(), "AccountIsTransferred");
  EXPECT_EQ(AskOutside(*sourceMaster, mover, Op::GetPlayerData, TextBytes("mover")).status, ResponseStatus::Success);
  const Answer check = AskOutside(*sourceMaster, mover, Op::SourceCheckIfAccountTransferred);
  ASSERT_EQ(check.status, ResponseStatus::Success);
  EXPECT_EQ(DictOf(check), record);
  EXPECT_EQ(AskOutside(*sourceMaster, mover, Op::SourceInitiateAccountTransfer).status, ResponseStatus::NotHandled);
  EXPECT_EQ(AskOutside(*sourceMaster, mover, Op::SourceGetAccountTransferInfo).status, ResponseStatus::Success);

  sourceMaster.reset();
  ms::Testing::MasterFixture targetMaster({.externalPort = targetPort_});
  // On the target the account signs in with the credentials given, and plays its record.
  Client earlier{nullptr, "moved_one", "", "moverlogin"};
  Client& there = targetMaster.SignedInAgain(earlier);
  const Answer data = AskOutside(targetMaster, there, Op::GetPlayerData, TextBytes("moved_one"));
  PlayerData after;
  ASSERT_TRUE(after.Deserialize(data.data)) << data.Text();
  EXPECT_EQ(after.Username, "moved_one");
  EXPECT_EQ(after.CurrencyData->Diamond, before.CurrencyData->Diamond + 500);
  EXPECT_EQ(after.LevelingData->level, before.LevelingData->level);
  EXPECT_EQ(AskOutside(targetMaster, there, Op::GetPlayerMissionStates, TextBytes("moved_one")).status,
            ResponseStatus::Success);
  EXPECT_EQ(StageList(AskOutside(targetMaster, there, Op::GetAvailableStages)), stagesBefore)
      << "the completed stage came along";
  // No credential reaches either log.
  for (const auto* run : {&source_, &target_}) {
    EXPECT_EQ(run->text.find("password1"), std::string::npos);
    EXPECT_EQ(run->text.find(kKey), std::string::npos);
  }
}

TEST_F(AccountTransferRoadTest, TheTargetRefusesStrangersAndUndoesAHalfMadeAccount) {
  Start(target_, "target", targetPort_);
  const nlohmann::json create{{"key", kKey},
                              {"transferId", "0123456789abcdef"},
                              {"sourceRegion", "SEA"},
                              {"username", "halfmade"},
                              {"credentials", {{"signinmethod", "0"}, {"loginid", "halflogin"},
                                               {"password", "password1"}, {"email", "half@example.com"}}},
                              {"player", ms::Base64Encode(PlayerData{}.Serialize())},
                              {"compensation", 10}};
  // A peer whose certificate another authority signed gets no answer at all.
  EXPECT_FALSE(ToTarget("rogue", Op::TargetCreateTransferredAccount, create).has_value());
  // A right certificate without the key is refused, for each of the masters' codes.
  for (const std::int16_t code : {Op::TargetInitiateAccountTransfer, Op::TargetCreateTransferredAccount,
                                  Op::TargetCancelAccountTransfer}) {
    nlohmann::json keyless = create;
    keyless["key"] = "guess";
    const auto refused = ToTarget("source", code, keyless);
    ASSERT_TRUE(refused.has_value()) << code;
    EXPECT_EQ(refused->status, ResponseStatus::Unauthorized) << code;
  }
  // A body that does not read makes nothing.
  nlohmann::json broken = create;
  broken["player"] = "not base64 at all!";
  EXPECT_EQ(ToTarget("source", Op::TargetCreateTransferredAccount, broken)->status, ResponseStatus::Invalid);

  // The source made the account, then failed: 11005 takes it back, and the name is free again.
  ms::Testing::MasterFixture targetMaster({.externalPort = targetPort_});
  ASSERT_EQ(ToTarget("source", Op::TargetCreateTransferredAccount, create)->status, ResponseStatus::Success);
  EXPECT_EQ(ToTarget("source", Op::TargetCreateTransferredAccount, create)->status, ResponseStatus::Success)
      << "asking again for the same transfer stands by it";
  Client halfmade{nullptr, "halfmade", "", "halflogin"};
  {
    Client& signedIn = targetMaster.SignedInAgain(halfmade);
    EXPECT_EQ(AskOutside(targetMaster, signedIn, Op::GetPlayerData, TextBytes("halfmade")).status,
              ResponseStatus::Success);
  }
  ASSERT_EQ(ToTarget("source", Op::TargetCancelAccountTransfer, {{"key", kKey}, {"transferId", "0123456789abcdef"}})
                ->status,
            ResponseStatus::Success);
  Client& again = targetMaster.Connect();
  again.loginId = "halflogin";
  EXPECT_NE(targetMaster.LogInAnswer(again).status, ResponseStatus::Success);
  // The name is free again (the registration checks it).
  EXPECT_EQ(targetMaster.Registered("halfmade").username, "halfmade");
}

TEST_F(AccountTransferRoadTest, ATargetAnswerThatDoesNotReadLeavesTheAccountUntransferred) {
  GarbledTarget target({Cert("target").string(), Key("target").string(), Cert("ca").string(), 5}, linkPort_);
  Start(source_, "source", sourcePort_);
  ms::Testing::MasterFixture sourceMaster({.externalPort = sourcePort_});
  Client& mover = sourceMaster.SignedIn("garbled");
  ASSERT_EQ(AskOutside(sourceMaster, mover, Op::SourceInitiateAccountTransfer).status, ResponseStatus::Success);
  const StringMap request{{"signinmethod", "0"}, {"loginid", "garbledlogin"}, {"password", "password1"},
                          {"email", "g@example.com"}, {"username", "garbled_new"}};
  EXPECT_EQ(AskOutside(sourceMaster, mover, Op::SourceCreateTransferredAccount, Encrypted(mover, request)).status,
            ResponseStatus::Error);
  EXPECT_EQ(AskOutside(sourceMaster, mover, Op::SourceCheckIfAccountTransferred).status, ResponseStatus::NotHandled);
  // Held until the target confirms that it keeps nothing of it; then the account is back.
  EXPECT_EQ(AskOutside(sourceMaster, mover, Op::GetPlayerMissionStates, TextBytes("garbled")).Text(),
            "AccountIsTransferred");
  target.garble = false;
  EXPECT_TRUE(EventuallyPlays(sourceMaster, mover));
  EXPECT_EQ(AskOutside(sourceMaster, mover, Op::SourceCheckIfAccountTransferred).status, ResponseStatus::NotHandled);
}

// Killed mid-transfer, either master leaves the account usable on exactly one of them: the
// source gives it back once the target has confirmed that nothing of it stays there.
TEST_F(AccountTransferRoadTest, AKillOfEitherMasterMidTransferLeavesTheAccountOnExactlyOne) {
  for (const bool killSource : {true, false}) {
    SCOPED_TRACE(killSource ? "the source is killed" : "the target is killed");
    const std::string name = killSource ? "mover_a" : "mover_b";
    const std::string login = killSource ? "moverlogina" : "moverloginb";
    Start(target_, "target", targetPort_);
    Start(source_, "source", sourcePort_);
    Client earlier;
    {
      ms::Testing::MasterFixture sourceMaster({.externalPort = sourcePort_});
      Client& mover = sourceMaster.SignedIn(name);
      earlier = mover;
      ASSERT_EQ(AskOutside(sourceMaster, mover, Op::SourceInitiateAccountTransfer).status, ResponseStatus::Success);
      // The target hangs: the source's 11004 waits for it.
      kill(target_.pid, SIGSTOP);
      const StringMap request{{"signinmethod", "0"}, {"loginid", login},       {"password", "password1"},
                              {"email", login + "@example.com"}, {"username", name + "_new"}};
      std::optional<ResponseStatus> answered;
      mover.socket->SendMessage(Op::SourceCreateTransferredAccount, Encrypted(mover, request),
                                [&](ResponseStatus status, const Vessik::Networking::IncommingMessagePtr&) {
                                  answered = status;
                                });
      if (killSource) {
        // Long enough for the transfer to be under way; if it is not yet, the account
        // simply never left.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        sourceMaster.AwaitOutside([&] { return std::chrono::steady_clock::now() >= until; });
        source_.Kill();
        kill(target_.pid, SIGCONT);
      } else {
        // The source gives up on the link and answers; then the target dies.
        ASSERT_TRUE(sourceMaster.AwaitOutside([&] { return answered.has_value(); }));
        EXPECT_EQ(*answered, ResponseStatus::Error);
        EXPECT_EQ(AskOutside(sourceMaster, mover, Op::GetPlayerMissionStates, TextBytes(name)).Text(),
                  "AccountIsTransferred")
            << "held until the target says it made nothing";
        target_.Kill();
      }
    }
    if (killSource) {
      Start(source_, "source", sourcePort_);
    } else {
      Start(target_, "target", targetPort_);
    }
    {
      // The source cancels on the target and gives the account back.
      ms::Testing::MasterFixture sourceMaster({.externalPort = sourcePort_});
      Client& again = sourceMaster.SignedInAgain(earlier);
      ASSERT_TRUE(EventuallyPlays(sourceMaster, again));
      EXPECT_EQ(AskOutside(sourceMaster, again, Op::SourceCheckIfAccountTransferred).status,
                ResponseStatus::NotHandled);
    }
    {
      // ... and the target holds no account of it.
      ms::Testing::MasterFixture targetMaster({.externalPort = targetPort_});
      Client& there = targetMaster.Connect();
      there.loginId = login;
      EXPECT_NE(targetMaster.LogInAnswer(there).status, ResponseStatus::Success);
    }
    for (auto* run : {&source_, &target_}) run->Stop();
  }
}

}  // namespace account_transfer_road_test
}  // namespace Korvane::GameOps::Testing
