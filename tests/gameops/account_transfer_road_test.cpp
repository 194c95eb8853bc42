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

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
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
#include "masterserver/docdb/open_database.h"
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

// Between the source and the target, on loopback: passes every byte both ways, except that
// while `holdAnswer` is set it keeps what the target sends after the source's second flight
// of a connection. The target sends no session tickets, so those bytes are its answer, which
// it writes only once its record is stored.
class AnswerHoldingProxy {
 public:
  AnswerHoldingProxy(int port, int targetPort) : targetPort_(targetPort) {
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
  ~AnswerHoldingProxy() {
    stop_ = true;
    thread_.join();
    close(fd_);
  }
  std::atomic<bool> holdAnswer{false};
  std::atomic<int> held{0};

 private:
  void Serve() {
    while (!stop_) {
      pollfd waiting{fd_, POLLIN, 0};
      if (poll(&waiting, 1, 100) <= 0) continue;
      const int from = accept(fd_, nullptr, nullptr);
      if (from < 0) continue;
      const int to = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in target{};
      target.sin_family = AF_INET;
      target.sin_port = htons(static_cast<std::uint16_t>(targetPort_));
      inet_pton(AF_INET, "127.0.0.1", &target.sin_addr);
      if (connect(to, reinterpret_cast<sockaddr*>(&target), sizeof target) == 0) Relay(from, to);
      close(to);
      close(from);
    }
  }
  // One connection at a time: the source's link calls come one after the other.
  void Relay(int from, int to) {
    int phase = 0;  // 0 the source's hello, 1 the target's flight, 2 the source's second flight
    char buffer[16384];
    while (!stop_) {
      pollfd ends[2] = {{from, POLLIN, 0}, {to, POLLIN, 0}};
      if (poll(ends, 2, 100) <= 0) continue;
      if (ends[0].revents) {
        const ssize_t n = recv(from, buffer, sizeof buffer, 0);
        if (n <= 0) return;
        if (phase == 1) phase = 2;
        send(to, buffer, static_cast<std::size_t>(n), MSG_NOSIGNAL);
      }
      if (ends[1].revents) {
        const ssize_t n = recv(to, buffer, sizeof buffer, 0);
        if (n <= 0) return;
        if (phase == 0) phase = 1;
        if (phase == 2 && holdAnswer) {
          ++held;
          continue;
        }
        send(from, buffer, static_cast<std::size_t>(n), MSG_NOSIGNAL);
      }
    }
  }

  int targetPort_;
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
    sourcePort_ = engine::testing::FreePort();
    targetPort_ = engine::testing::FreePort();
    while (targetPort_ == sourcePort_) targetPort_ = engine::testing::FreePort();
    linkPort_ = engine::testing::FreePort();
    while (linkPort_ == sourcePort_ || linkPort_ == targetPort_) linkPort_ = engine::testing::FreePort();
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

  void WriteSettings(const std::string& side, const std::string& transfer, int timeoutSeconds = 5) {
    std::ofstream(folder_ / side / "settings.json")
        << R"({"gameVersion": "1.0.0", "dataFolder": ")" << (folder_ / side).string() << R"(", )"
        << R"("gameOps": {"contentFolder": ")" << KORVANE_DATA_DIR << R"("}, "transfer": {)" << transfer
        << R"(, "key": ")" << kKey << R"(", "timeoutSeconds": )" << timeoutSeconds
        << R"(, "certificateFile": ")" << Cert(side).string()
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

  // The source's settings with the target reached at `port` (the link port or a proxy's).
  void WriteSourceSettings(int port, int timeoutSeconds = 5) {
    WriteSettings("source", R"("sourceRegion": "SEA", "targetRegion": "EU", "diamondCompensation": 500, )"
                            R"("targetMaster": "127.0.0.1:)" + std::to_string(port) + "\"", timeoutSeconds);
  }

  // The target's note of a transfer, read from its own database; null when there is none.
  nlohmann::json TargetNote(const std::string& transferId) {
    const auto database = ms::DocDb::OpenDatabase(targetDatabase_, folder_ / "target");
    const auto note = database->GetCollection("transfersIn").FindOne({{"TransferId", transferId}});
    return note ? *note : nlohmann::json();
  }
  // The source's transfer record of a player.
  nlohmann::json SourceRecord(const std::string& username) {
    const auto database = ms::DocDb::OpenDatabase(sourceDatabase_, folder_ / "source");
    const auto record = database->GetCollection("accountTransfers").FindOne({{"UsernameKey", username}});
    return record ? *record : nlohmann::json();
  }

  // Moves `name` from a running source to the target under `newName`; the source's answer.
  Answer Move(ms::Testing::MasterFixture& sourceMaster, Client& mover, const std::string& login,
              const std::string& newName) {
    EXPECT_EQ(AskOutside(sourceMaster, mover, Op::SourceInitiateAccountTransfer).status, ResponseStatus::Success);
    const StringMap request{{"signinmethod", "0"}, {"loginid", login}, {"password", "password1"},
                            {"email", login + "@example.com"}, {"username", newName}};
    return AskOutside(sourceMaster, mover, Op::SourceCreateTransferredAccount, Encrypted(mover, request));
  }

  // Whether an account signs in on the master at `port` with that login id.
  bool SignsIn(int port, const std::string& login) {
    ms::Testing::MasterFixture master({.externalPort = port});
    Client& client = master.Connect();
    client.loginId = login;
    return master.LogInAnswer(client).status == ResponseStatus::Success;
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
  const int proxyPort = engine::testing::FreePort();
  AnswerHoldingProxy proxy(proxyPort, linkPort_);
  WriteSourceSettings(proxyPort);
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
      // The target hangs, or its answer does not come: the source's 11004 waits for it.
      if (killSource) {
        kill(target_.pid, SIGSTOP);
      } else {
        proxy.holdAnswer = true;
      }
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
        proxy.holdAnswer = false;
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


// After a transfer the source confirms it, and the target then refuses a cancellation: the
// account stays its own and signs in there.
TEST_P(AccountTransferBackendsTest, ACancellationAfterTheConfirmationIsRefusedAndTheAccountStays) {
  Start(target_, "target", targetPort_);
  Start(source_, "source", sourcePort_);
  std::string transferId;
  {
    ms::Testing::MasterFixture sourceMaster({.externalPort = sourcePort_});
    Client& mover = sourceMaster.SignedIn("stayer");
    const Answer moved = Move(sourceMaster, mover, "stayerlogin", "stayer_new");
    ASSERT_EQ(moved.status, ResponseStatus::Success) << moved.Text();
    transferId = SourceRecord("stayer").value("TransferId", "");
    ASSERT_FALSE(transferId.empty());
    // The confirmation follows the answer.
    ASSERT_TRUE(sourceMaster.AwaitOutside([&] { return SourceRecord("stayer").value("Confirmed", false); },
                                          std::chrono::seconds(60)));
  }
  EXPECT_EQ(TargetNote(transferId).value("State", ""), "Confirmed");
  const auto cancelled = ToTarget("source", Op::TargetCancelAccountTransfer, {{"key", kKey}, {"transferId", transferId}});
  ASSERT_TRUE(cancelled.has_value());
  EXPECT_EQ(cancelled->status, ResponseStatus::Failed);
  EXPECT_TRUE(SignsIn(targetPort_, "stayerlogin"));
  ms::Testing::MasterFixture targetMaster({.externalPort = targetPort_});
  Client earlier{nullptr, "stayer_new", "", "stayerlogin"};
  Client& there = targetMaster.SignedInAgain(earlier);
  EXPECT_EQ(AskOutside(targetMaster, there, Op::GetPlayerMissionStates, TextBytes("stayer_new")).status,
            ResponseStatus::Success);
}

// The target's side of the protocol against a source that repeats itself or races itself.
TEST_P(AccountTransferBackendsTest, TheTargetStandsByWhatAnIdMadeAndATombstoneStopsALateCreate) {
  Start(target_, "target", targetPort_);
  const auto create = [](const std::string& id, const std::string& name, const std::string& login) {
    return nlohmann::json{{"key", kKey},
                          {"transferId", id},
                          {"sourceRegion", "SEA"},
                          {"username", name},
                          {"credentials", {{"signinmethod", "0"}, {"loginid", login}, {"password", "password1"},
                                           {"email", login + "@example.com"}}},
                          {"player", ms::Base64Encode(PlayerData{}.Serialize())},
                          {"compensation", 10}};
  };
  const auto made = ToTarget("source", Op::TargetCreateTransferredAccount, create("id-one", "first_name", "firstlogin"));
  ASSERT_TRUE(made.has_value());
  ASSERT_EQ(made->status, ResponseStatus::Success);
  // A repeat under another name makes nothing and says so; a repeat under the same name
  // answers the name that was made.
  const auto renamed = ToTarget("source", Op::TargetCreateTransferredAccount, create("id-one", "other_name", "otherlogin"));
  ASSERT_TRUE(renamed.has_value());
  EXPECT_EQ(renamed->status, ResponseStatus::Failed);
  const auto again = ToTarget("source", Op::TargetCreateTransferredAccount, create("id-one", "FIRST_NAME", "firstlogin"));
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->status, ResponseStatus::Success);
  EXPECT_EQ(again->body.value("newusername", ""), "first_name");
  EXPECT_EQ(again->body.value("transferdate", std::int64_t{0}), made->body.value("transferdate", std::int64_t{-1}));

  // A cancellation that came before its 11004: nothing to undo, and the late 11004 makes nothing.
  const auto early = ToTarget("source", Op::TargetCancelAccountTransfer, {{"key", kKey}, {"transferId", "id-two"}});
  ASSERT_TRUE(early.has_value());
  EXPECT_EQ(early->status, ResponseStatus::Success);
  const auto late = ToTarget("source", Op::TargetCreateTransferredAccount, create("id-two", "late_name", "latelogin"));
  ASSERT_TRUE(late.has_value());
  EXPECT_EQ(late->status, ResponseStatus::Failed);

  // Frames that do not read are refused before anything is looked up.
  const auto notObject = ToTarget("source", Op::TargetCreateTransferredAccount, nlohmann::json::array({1, 2}));
  ASSERT_TRUE(notObject.has_value());
  EXPECT_EQ(notObject->status, ResponseStatus::Invalid);
  nlohmann::json huge = create("id-three", "huge_name", "hugelogin");
  huge["padding"] = std::string(kMaxFrameBytes, 'x');
  const auto oversized = ToTarget("source", Op::TargetCreateTransferredAccount, huge);
  EXPECT_TRUE(!oversized || oversized->status == ResponseStatus::Invalid);

  EXPECT_TRUE(SignsIn(targetPort_, "firstlogin"));
  for (const char* login : {"otherlogin", "latelogin", "hugelogin"}) EXPECT_FALSE(SignsIn(targetPort_, login)) << login;
}

// The target dies after it stored the account and before its answer left: the source cancels
// once it is back, and the account signs in on the source alone.
TEST_P(AccountTransferBackendsTest, AKillOfTheTargetBetweenItsRecordAndItsAnswerLeavesTheAccountOnTheSource) {
  const int proxyPort = engine::testing::FreePort();
  AnswerHoldingProxy proxy(proxyPort, linkPort_);
  WriteSourceSettings(proxyPort);
  Start(target_, "target", targetPort_);
  Start(source_, "source", sourcePort_);
  Client earlier;
  {
    ms::Testing::MasterFixture sourceMaster({.externalPort = sourcePort_});
    ASSERT_TRUE(sourceMaster.AwaitOutside([&] {
      source_.ReadAvailable();
      return source_.text.find("the transfer link to") != std::string::npos;
    }));
    Client& mover = sourceMaster.SignedIn("killed");
    earlier = mover;
    ASSERT_EQ(AskOutside(sourceMaster, mover, Op::SourceInitiateAccountTransfer).status, ResponseStatus::Success);
    proxy.holdAnswer = true;
    const StringMap request{{"signinmethod", "0"}, {"loginid", "killedlogin"}, {"password", "password1"},
                            {"email", "killed@example.com"}, {"username", "killed_new"}};
    std::optional<ResponseStatus> answered;
    mover.socket->SendMessage(Op::SourceCreateTransferredAccount, Encrypted(mover, request),
                              [&](ResponseStatus status, const Vessik::Networking::IncommingMessagePtr&) {
                                answered = status;
                              });
    ASSERT_TRUE(sourceMaster.AwaitOutside([&] { return proxy.held.load() > 0; }, std::chrono::seconds(60)));
    target_.Kill();
    proxy.holdAnswer = false;
    ASSERT_TRUE(sourceMaster.AwaitOutside([&] { return answered.has_value(); }, std::chrono::seconds(60)));
    EXPECT_EQ(*answered, ResponseStatus::Error);
  }
  // The record was stored before the answer, so the target holds the account until cancelled.
  const std::string transferId = SourceRecord("killed").value("TransferId", "");
  ASSERT_FALSE(transferId.empty());
  EXPECT_EQ(TargetNote(transferId).value("State", ""), "Made");
  Start(target_, "target", targetPort_);
  {
    ms::Testing::MasterFixture sourceMaster({.externalPort = sourcePort_});
    Client& again = sourceMaster.SignedInAgain(earlier);
    ASSERT_TRUE(EventuallyPlays(sourceMaster, again));
    EXPECT_EQ(AskOutside(sourceMaster, again, Op::SourceCheckIfAccountTransferred).status, ResponseStatus::NotHandled);
  }
  EXPECT_EQ(TargetNote(transferId).value("State", ""), "Cancelled");
  EXPECT_FALSE(SignsIn(targetPort_, "killedlogin"));
}

// Connections that trickle bytes and never finish their handshake, from one address.
class TricklingPeers {
 public:
  TricklingPeers(int port, int count) {
    for (int i = 0; i < count; ++i) {
      const int fd = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in self{};
      self.sin_family = AF_INET;
      inet_pton(AF_INET, "127.0.0.2", &self.sin_addr);
      EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&self), sizeof self), 0);
      sockaddr_in target{};
      target.sin_family = AF_INET;
      target.sin_port = htons(static_cast<std::uint16_t>(port));
      inet_pton(AF_INET, "127.0.0.1", &target.sin_addr);
      EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof target), 0);
      // A handshake record that promises 16 KiB, of which a byte comes every 2 s.
      const unsigned char header[] = {0x16, 0x03, 0x01, 0x40, 0x00};
      send(fd, header, sizeof header, MSG_NOSIGNAL);
      peers_.push_back({fd, std::chrono::steady_clock::now(), std::nullopt});
    }
    thread_ = std::thread([this] { Trickle(); });
  }
  ~TricklingPeers() {
    stop_ = true;
    thread_.join();
    for (const Peer& peer : peers_) close(peer.fd);
  }
  // How long after it opened each connection was closed by the other end; none while open.
  std::vector<std::optional<std::chrono::steady_clock::duration>> ClosedAfter() {
    std::lock_guard guard(lock_);
    std::vector<std::optional<std::chrono::steady_clock::duration>> closed;
    for (const Peer& peer : peers_) closed.push_back(peer.closedAfter);
    return closed;
  }

 private:
  struct Peer {
    int fd;
    std::chrono::steady_clock::time_point opened;
    std::optional<std::chrono::steady_clock::duration> closedAfter;
  };
  void Trickle() {
    auto nextByte = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!stop_) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      const bool send_ = std::chrono::steady_clock::now() >= nextByte;
      if (send_) nextByte += std::chrono::seconds(2);
      std::lock_guard guard(lock_);
      for (Peer& peer : peers_) {
        if (peer.closedAfter) continue;
        char byte = 0;
        const ssize_t n = recv(peer.fd, &byte, 1, MSG_DONTWAIT);
        const bool gone = n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) ||
                          (send_ && send(peer.fd, &byte, 1, MSG_NOSIGNAL) < 0);
        if (gone) peer.closedAfter = std::chrono::steady_clock::now() - peer.opened;
      }
    }
  }

  std::mutex lock_;
  std::vector<Peer> peers_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Seventeen strangers trickling bytes at the link do not hold up a transfer: they are few per
// address, and each is closed at its one deadline however it trickles.
TEST_F(AccountTransferRoadTest, StrangersTricklingBytesDoNotStallTheLinkAndAreClosedAtTheirDeadline) {
  constexpr int kTimeout = 8;
  WriteSettings("target", R"("sourceRegion": "EU", "listenPort": )" + std::to_string(linkPort_), kTimeout);
  WriteSourceSettings(linkPort_, kTimeout);
  Start(target_, "target", targetPort_);
  Start(source_, "source", sourcePort_);
  ms::Testing::MasterFixture sourceMaster({.externalPort = sourcePort_});
  Client& mover = sourceMaster.SignedIn("trickled");
  TricklingPeers strangers(linkPort_, 17);
  const Answer moved = Move(sourceMaster, mover, "tricklogin", "trickled_new");
  // The transfer is through while the strangers the target kept are still open: it waited
  // for none of them.
  const auto whenMoved = strangers.ClosedAfter();
  ASSERT_EQ(moved.status, ResponseStatus::Success) << moved.Text();
  const auto kept = std::count_if(whenMoved.begin(), whenMoved.end(), [](const auto& closed) { return !closed; });
  EXPECT_EQ(kept, static_cast<long>(TransferLinkServer::kMaxUnreadPerAddress));
  EXPECT_EQ(AskOutside(sourceMaster, mover, Op::GetPlayerMissionStates, TextBytes("trickled")).Text(),
            "AccountIsTransferred");
  // Every stranger is closed by its deadline: the ones over the bound at once, the others then.
  ASSERT_TRUE(sourceMaster.AwaitOutside(
      [&] {
        const auto closed = strangers.ClosedAfter();
        return std::all_of(closed.begin(), closed.end(), [](const auto& c) { return c.has_value(); });
      },
      std::chrono::seconds(60)));
  int atDeadline = 0;
  for (const auto& closed : strangers.ClosedAfter())
    if (*closed >= std::chrono::seconds(kTimeout) - std::chrono::milliseconds(500)) ++atDeadline;
  EXPECT_EQ(atDeadline, static_cast<int>(TransferLinkServer::kMaxUnreadPerAddress));
}

// A target that is down leaves the account on the source at once: nothing of the request
// left, so nothing needs cancelling.
TEST_F(AccountTransferRoadTest, ATargetThatIsDownLeavesTheAccountPlayableAtOnce) {
  Start(source_, "source", sourcePort_);
  ms::Testing::MasterFixture sourceMaster({.externalPort = sourcePort_});
  Client& mover = sourceMaster.SignedIn("unmoved");
  EXPECT_EQ(Move(sourceMaster, mover, "unmovlogin", "unmoved_new").status, ResponseStatus::Error);
  const auto back = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  ASSERT_TRUE(sourceMaster.AwaitOutside([&] {
    return SourceRecord("unmoved").value("State", "") == "Initiated" || std::chrono::steady_clock::now() > back;
  }));
  EXPECT_EQ(SourceRecord("unmoved").value("State", ""), "Initiated");
  EXPECT_EQ(AskOutside(sourceMaster, mover, Op::GetPlayerMissionStates, TextBytes("unmoved")).status,
            ResponseStatus::Success);
}

}  // namespace account_transfer_road_test
}  // namespace Korvane::GameOps::Testing
