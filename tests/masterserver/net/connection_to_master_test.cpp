// ConnectionToMaster over a connection the test controls: the delays between attempts on the
// driver's clock, the reset on connecting and on dropping, the address from the command line
// and the one-per-world rule. connection_to_master_net_test.cpp runs it against a real server.

#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/testing/driver.h"
#include "fake_client_socket.h"
#include "log_capture.h"
#include "masterserver/net/connection_to_master.h"
#include "masterserver/net/hrx.h"

namespace Vessik::Networking {
namespace connection_to_master_test {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::FakeClientSocket;
using testing::FrameworkLogCapture;

constexpr double kFrame = 0.01;

// Runs the component against one fake socket that records attempts and their times and connects or
// drops when the test says so, so delays can be checked without a network.
class ConnectionToMasterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The arguments must be in place before a component wakes, since it reads the master's address
    // from them.
    engine::Application::SetCommandLineArgs(args);
    ASSERT_TRUE(MasterServer::Hrx::Setup([this](MasterServer::HrxAdvancedSettings& settings) {
      // Hands out the fixture's own fake, so that what a test does to `connection` reaches the
      // component.
      settings.ClientSocketFactory = [this] { return connection; };
    }));
  }

  // A component on an object that becomes active only after `configure` set it up, as a
  // scene object comes with its settings.
  ConnectionToMaster* Make(const std::function<void(ConnectionToMaster&)>& configure) {
    engine::GameObject* object = engine::GameObject::Create("ConnectionToMaster");
    object->SetActive(false);
    auto* component = object->AddComponent<ConnectionToMaster>();
    component->logLevel = LogLevel::Debug;
    configure(*component);
    object->SetActive(true);
    return component;
  }
  ConnectionToMaster* MakeConnecting(bool autoReconnect) {
    return Make([&](ConnectionToMaster& c) {
      c.ConnectOnStart = true;
      c.AutoReconnect = autoReconnect;
    });
  }
  void RunUntilAttempts(std::size_t count) {
    // 3000 frames are 30 s of game time; seven attempts need about 16 s. The result is not checked
    // here, so a shortfall shows up in the caller's own checks.
    d.RunUntil([&] { return connection->attempts.size() >= count; }, 3000, kFrame);
  }
  // Seconds between successive attempts.
  std::vector<double> Intervals(std::size_t from = 0) const {
    std::vector<double> out;
    // With `from` = 4 and seven attempts this yields the gaps 4 to 5 and 5 to 6; fewer than two
    // attempts yield none.
    for (std::size_t i = from + 1; i < connection->attemptTimes.size(); ++i) {
      out.push_back(connection->attemptTimes[i] - connection->attemptTimes[i - 1]);
    }
    return out;
  }
  // A wait of `seconds` ends on the first frame at or past it; the next attempt comes a
  // frame later.
  static void ExpectDelays(const std::vector<double>& intervals, const std::vector<double>& delays) {
    // Surplus intervals are ignored.
    ASSERT_GE(intervals.size(), delays.size());
    for (std::size_t i = 0; i < delays.size(); ++i) {
      EXPECT_NEAR(intervals[i], delays[i] + 1.5 * kFrame, 0.6 * kFrame) << "interval " << i;
    }
  }

  std::vector<std::string> args = {"/opt/korvane"};
  FrameworkLogCapture log;
  engine::testing::Driver d;
  std::shared_ptr<FakeClientSocket> connection = std::make_shared<FakeClientSocket>();
};

TEST_F(ConnectionToMasterTest, FailedAttemptsWaitHalfASecondThenTwiceAsLongUpToFourSeconds) {
  ConnectionToMaster* master = MakeConnecting(false);
  // Seven attempts enclose six waits, enough to see the delay stay at 4 s instead of going on to
  // 8.
  RunUntilAttempts(7);
  EXPECT_NEAR(connection->attemptTimes[0], 0.2 + kFrame, 1.5 * kFrame);
  ExpectDelays(Intervals(), {0.5, 1, 2, 4, 4, 4});
  EXPECT_FLOAT_EQ(master->TimeToConnect, 4);
  for (const auto& attempt : connection->attempts) {
    EXPECT_EQ(attempt, (FakeClientSocket::Attempt{"127.0.0.1", 5000, 10000}));
  }
}

TEST_F(ConnectionToMasterTest, TheFirstAttemptConnectsTheLaterOnesRetry) {
  MakeConnecting(false);
  RunUntilAttempts(2);
  const std::vector<std::string> expected = {"Connecting to server at: 127.0.0.1:5000",
                                             "Retrying to connect to server at: 127.0.0.1:5000"};
  EXPECT_EQ(log.Messages(), expected);
  EXPECT_EQ(log.lines[0].logger, "ConnectionToMaster");
  EXPECT_EQ(log.lines[0].level, LogLevel::Debug);
}

TEST_F(ConnectionToMasterTest, ConnectingResetsTheDelayAndEndsTheRoutineWithoutAutoReconnect) {
  ConnectionToMaster* master = MakeConnecting(false);
  RunUntilAttempts(3);
  // The waits of 0.5 and 1 s are over; the field holds the 2 s wait now running.
  EXPECT_FLOAT_EQ(master->TimeToConnect, 2);
  log.lines.clear();
  connection->Succeed();
  EXPECT_FLOAT_EQ(master->TimeToConnect, 0.5);
  EXPECT_THAT(log.lines, ElementsAre(testing::LoggedLine{"ConnectionToMaster", LogLevel::Info,
                                                         "Connected to: 127.0.0.1:5000"}));
  d.Steps(300, kFrame);  // past the wait that was running
  // A later loss is not this component's business any more.
  connection->Drop();
  // 10 s, well past the longest delay of 4 s, so a routine still alive would have made a fourth
  // attempt.
  d.Steps(1000, kFrame);
  EXPECT_THAT(connection->attempts, ::testing::SizeIs(3));
}

TEST_F(ConnectionToMasterTest, WithAutoReconnectALostConnectionIsRetriedFromTheShortestDelay) {
  ConnectionToMaster* master = MakeConnecting(true);
  RunUntilAttempts(4);  // waits of 0.5, 1 and 2 s behind it, one of 4 s running
  connection->Succeed();
  // 5 s outlast the 4 s wait that was running when the connection came.
  d.Steps(500, kFrame);
  EXPECT_THAT(connection->attempts, ::testing::SizeIs(4));  // watching, not connecting

  connection->Drop();
  const double droppedAt = engine::Time::timeAsDouble();
  EXPECT_FLOAT_EQ(master->TimeToConnect, 0.5);
  // Attempts 4, 5 and 6 by index come after the drop; the two gaps between them show that the
  // back-off starts anew rather than resuming at 4 s.
  RunUntilAttempts(7);
  // Seen on the next frame; then 0.5, 1 ... again.
  EXPECT_NEAR(connection->attemptTimes[4] - droppedAt, kFrame, 0.5 * kFrame);
  ExpectDelays(Intervals(4), {0.5, 1});
}

TEST_F(ConnectionToMasterTest, WithoutConnectOnStartNothingIsAttempted) {
  Make([](ConnectionToMaster&) {});
  // With ConnectOnStart set, the first attempt would come after about 0.2 s, so 3 s show that none
  // is coming.
  d.Steps(300, kFrame);
  EXPECT_THAT(connection->attempts, IsEmpty());
}

TEST_F(ConnectionToMasterTest, AnExistingConnectionIsOnlyWatched) {
  connection->status = ConnectionStatus::Connected;
  MakeConnecting(true);
  d.Steps(300, kFrame);
  EXPECT_THAT(connection->attempts, IsEmpty());
}

TEST_F(ConnectionToMasterTest, OnePerWorldTheSecondDestroysItself) {
  engine::GameObject* parent = engine::GameObject::Create("Parent");
  ConnectionToMaster* first = Make([&](ConnectionToMaster& c) {
    c.ConnectOnStart = true;
    // Starts as a child, so that the root check below shows the component detaching itself.
    c.transform()->SetParent(parent->transform());
  });
  EXPECT_EQ(ConnectionToMaster::Instance(), first);
  // Kept across scene changes, as a root object.
  EXPECT_EQ(first->transform()->parent(), nullptr);
  EXPECT_TRUE(first->gameObject()->scene() == d.world().persistentScene());

  // A Ref turns false once its object is destroyed, where a raw pointer would dangle; the step
  // lets the destruction take place.
  engine::Ref<engine::GameObject> second = Make([](ConnectionToMaster& c) { c.ConnectOnStart = true; })->gameObject();
  d.Step(kFrame);
  EXPECT_FALSE(second);
  EXPECT_EQ(ConnectionToMaster::Instance(), first);
  // Both components would use the same fake, so attempts of a surviving second one would be mixed
  // in and shorten the 0.5 s gap.
  RunUntilAttempts(2);
  ExpectDelays(Intervals(), {0.5});  // only the first one connects
}

TEST_F(ConnectionToMasterTest, DestroyingTheInstanceFreesTheSlotAndStopsTheAttempts) {
  ConnectionToMaster* first = MakeConnecting(false);
  RunUntilAttempts(1);
  engine::Object::Destroy(first->gameObject());
  d.Step(kFrame);
  EXPECT_EQ(ConnectionToMaster::Instance(), nullptr);
  // Further attempts would fall 0.5 s and 1.5 s after the first, both within these 3 s.
  d.Steps(300, kFrame);
  EXPECT_THAT(connection->attempts, ::testing::SizeIs(1));
  ConnectionToMaster* next = MakeConnecting(false);
  EXPECT_EQ(ConnectionToMaster::Instance(), next);
}

TEST_F(ConnectionToMasterTest, QuittingDisconnectsTheConnection) {
  MakeConnecting(false);
  RunUntilAttempts(1);
  connection->Succeed();
  engine::Application::Quit();
  d.Step(kFrame);
  EXPECT_EQ(connection->disconnects, 1);
}

class ConnectionToMasterArgsTest : public ConnectionToMasterTest {
 protected:
  // Emptied so that nothing is set up before the test has chosen its command line; Start stores it
  // in `args` and then runs the base SetUp, which passes it on. A test here must call Start before
  // Make.
  void SetUp() override {}
  void Start(std::vector<std::string> commandLine) {
    args = std::move(commandLine);
    ConnectionToMasterTest::SetUp();
  }
};

TEST_F(ConnectionToMasterArgsTest, TheFrameworksMasterArgumentsWhenGiven) {
  Start({"/opt/korvane", "-hrxMasterIp", "10.0.0.7", "-hrxMasterPort", "5100"});
  // Nothing is stepped between Make and the checks: the arguments are read as the object becomes
  // active.
  ConnectionToMaster* master = Make([](ConnectionToMaster&) {});
  EXPECT_EQ(master->ServerIp, "10.0.0.7");
  EXPECT_EQ(master->ServerPort, 5100);
}

TEST_F(ConnectionToMasterArgsTest, SettingsStayWhenTheArgumentsAreAbsentOrNotToBeRead) {
  Start({"/opt/korvane", "-hrxMasterIp", "10.0.0.7", "-hrxConnMasterPort", "6000"});
  ConnectionToMaster* master = Make([](ConnectionToMaster& c) { c.ServerPort = 5300; });
  EXPECT_EQ(master->ServerIp, "10.0.0.7");
  EXPECT_EQ(master->ServerPort, 5300);  // a custom argument is read only with UseCustomArgs
  // The slot must be free at once, as no frame is stepped here; with the first instance alive, the
  // next would destroy itself.
  engine::Object::DestroyImmediate(master->gameObject());

  ConnectionToMaster* ignoring = Make([](ConnectionToMaster& c) { c.ReadMasterServerAddressFromCmd = false; });
  EXPECT_EQ(ignoring->ServerIp, "127.0.0.1");
  EXPECT_EQ(ignoring->ServerPort, 5000);
}

TEST_F(ConnectionToMasterArgsTest, CustomArgumentNames) {
  // Both names carry an address; with UseCustomArgs the value after -myIp wins over the one after
  // -hrxMasterIp.
  Start({"/opt/korvane", "-hrxMasterIp", "10.0.0.7", "-myIp", "10.9.9.9", "-myPort", "5200"});
  ConnectionToMaster* master = Make([](ConnectionToMaster& c) {
    c.UseCustomArgs = true;
    c.MasterIpArg = "-myIp";
    c.MasterPortArg = "-myPort";
  });
  EXPECT_EQ(master->ServerIp, "10.9.9.9");
  EXPECT_EQ(master->ServerPort, 5200);
}

// The component's custom names are left at their defaults here. A port name that ends the command
// line yields -1 and replaces the default 5000, unlike the unreadable value in the next test,
// which keeps the setting.
TEST_F(ConnectionToMasterArgsTest, ACustomPortNameWithNothingAfterItGivesMinusOne) {
  Start({"/opt/korvane", "-hrxConnMasterIp", "10.0.0.8", "-hrxConnMasterPort"});
  ConnectionToMaster* master = Make([](ConnectionToMaster& c) { c.UseCustomArgs = true; });
  EXPECT_EQ(master->ServerIp, "10.0.0.8");
  EXPECT_EQ(master->ServerPort, -1);
}

TEST_F(ConnectionToMasterArgsTest, ABadCustomPortIsReportedAndTheSettingKept) {
  Start({"/opt/korvane", "-hrxConnMasterPort", "five"});
  ConnectionToMaster* master = Make([](ConnectionToMaster& c) {
    c.UseCustomArgs = true;
    c.ServerPort = 5400;
  });
  EXPECT_EQ(master->ServerPort, 5400);
  // ElementsAre also requires this to be the only line: the value is reported once, with the port
  // that stays in use.
  EXPECT_THAT(log.lines, ElementsAre(testing::LoggedLine{
                             "ConnectionToMaster", LogLevel::Error,
                             "Argument -hrxConnMasterPort needs a decimal 32-bit integer, got \"five\"; using 5400"}));
}

}  // namespace connection_to_master_test
}  // namespace Vessik::Networking
