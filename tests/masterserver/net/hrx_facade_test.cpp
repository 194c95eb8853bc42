/*
 * Exercises the Hrx facade from set-up to the end of its world, mostly over a fake socket. The
 * engine's test Driver provides the current world, Setup or the first use makes that world's
 * facade, and installed modules are built over its single connection. Because the facade reads its
 * settings and command line when it is made, the tests set those first and use the facade
 * afterwards. The later tests cover what hangs off it: random strings, messages, response
 * callbacks, work passed between threads, logging, database accessors and the fixed code tables.
 */
#include <atomic>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/application.h"
#include "engine/core/main_thread.h"
#include "engine/testing/driver.h"
#include "fake_client_socket.h"
#include "log_capture.h"
#include "masterserver/net/hrx.h"
#include "masterserver/net/hrx_dict_keys.h"
#include "masterserver/net/hrx_op_codes.h"
#include "masterserver/net/hrx_prop_codes.h"
#include "masterserver/net/incomming_message.h"
#include "masterserver/net/message_helper.h"
#include "masterserver/net/pair_packets.h"
#include "masterserver/net/system_terms.h"
#include "masterserver/net/v_timer.h"

namespace Vessik::MasterServer {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Networking::testing::FakeClientSocket;
using Networking::testing::FrameworkLogCapture;
namespace Net = Networking;

// The log capture is declared before the Driver, so it is destroyed after the world and can still
// take what is logged while the world goes. The Driver is a member too, which means a world exists
// by the time SetUp runs.
class HrxFacadeTest : public ::testing::Test {
 protected:
  // The current world's facade over a fake connection.
  void SetUp() override {
    // Setup returns false when the world already has a facade, so the assertion also shows that
    // nothing made one before the factory was in place.
    ASSERT_TRUE(Hrx::Setup([this](HrxAdvancedSettings& settings) {
      settings.ClientSocketFactory = [this] {
        ++socketsMade;
        // The test and the facade share this socket, which lets a test drive it with Succeed or
        // Drop and read what the facade asked of it.
        connection = std::make_shared<FakeClientSocket>();
        return connection;
      };
    }));
  }

  FrameworkLogCapture log;
  engine::testing::Driver d;
  std::shared_ptr<FakeClientSocket> connection;
  int socketsMade = 0;
};

TEST_F(HrxFacadeTest, OneConnectionPerWorldSharedByEverythingBoundToIt) {
  EXPECT_TRUE(Hrx::Exists());
  // The one socket was made during SetUp. The count is checked again after the accessors have run,
  // since a part that called the factory for itself would raise it to 2.
  EXPECT_EQ(socketsMade, 1);
  EXPECT_EQ(Hrx::Connection(), connection);
  EXPECT_EQ(Hrx::Client().Connection(), connection);
  EXPECT_EQ(Hrx::Server().Connection(), connection);
  // Equal addresses show that Args hands out one stored object and does not parse the command line
  // on each call.
  EXPECT_EQ(&Hrx::Args(), &Hrx::Args());
  EXPECT_EQ(socketsMade, 1);
  // A facade exists already: a second set-up changes nothing.
  EXPECT_FALSE(Hrx::Setup([](HrxAdvancedSettings& s) { s.ClientSocketFactory = nullptr; }));
  EXPECT_EQ(Hrx::Connection(), connection);

  {
    engine::testing::Driver other;  // another world has a facade of its own
    EXPECT_FALSE(Hrx::Exists());
  }
  // The inner world has ended and this one is current again, with its facade still in place.
  EXPECT_TRUE(Hrx::Exists());
}

TEST_F(HrxFacadeTest, ConnectPassesTheTimeOutInWholeMilliseconds) {
  Hrx::Connect("10.0.0.1", 5000, 2.5F);
  // 0.0019 seconds is 1.9 milliseconds, which is cut to 1 and not rounded to 2. The 2.5 seconds
  // above become 2500.
  Hrx::Connect("10.0.0.2", 5001, 0.0019F);
  EXPECT_THAT(connection->attempts, ElementsAre(FakeClientSocket::Attempt{"10.0.0.1", 5000, 2500},
                                                FakeClientSocket::Attempt{"10.0.0.2", 5001, 1}));
}

TEST_F(HrxFacadeTest, WhenConnectedCallsBackOnceConnectedOrAtTheTimeOut) {
  int calls = 0;
  Hrx::WhenConnected([&](Net::IClientSocket& socket) {
    ++calls;
    EXPECT_TRUE(socket.IsConnected());
  }, 5);
  d.Steps(10);
  EXPECT_EQ(calls, 0);
  // No frame is stepped between this and the next check, so the callback has to run inside Succeed
  // itself.
  connection->Succeed();
  EXPECT_EQ(calls, 1);
  d.Steps(400);  // past the time-out: no second call
  EXPECT_EQ(calls, 1);

  // With the socket down again, the second wait can end only at its time-out. The callback still
  // comes then, and IsConnected on the socket it receives is how a caller tells a time-out from a
  // success.
  connection->Drop();
  bool timedOut = false;
  Hrx::WhenConnected([&](Net::IClientSocket& socket) { timedOut = !socket.IsConnected(); }, 1);
  d.RunUntil([&] { return timedOut; }, 200);
}

TEST_F(HrxFacadeTest, TheSmallMembersAsTheFrameworkDefinesThem) {
  EXPECT_FALSE(Hrx::Runtime().IsEditor);
  EXPECT_FALSE(Hrx::Runtime().SupportsThreads);
  // SetUp changes only the socket factory, so the values here are the defaults.
  EXPECT_EQ(Hrx::Advanced().appIdentifier, "KorvaneMasterServer");
  EXPECT_NE(Hrx::Advanced().MessageFactory, nullptr);
  EXPECT_EQ(Hrx::Events().Name, "default");
  EXPECT_EQ(Hrx::EventNames().ShowLoading, "hrx.loading");
  EXPECT_EQ(Hrx::EventNames().ShowDialogBox, "hrx.showDialog");
  EXPECT_EQ(Hrx::EventNames().RestoreLoginForm, "hrx.restoreLoginForm");
}

TEST_F(HrxFacadeTest, TheFacadesChannelCatchesHandlerExceptions) {
  bool secondRan = false;
  Hrx::Events().SubscribeManual("e", [](const auto&, const auto&) { throw std::runtime_error("oops"); });
  Hrx::Events().SubscribeManual("e", [&](const auto&, const auto&) { secondRan = true; });
  // Fire returns true although the first handler threw. The channel catches the exception, logs
  // its text as the one message and goes on to the next handler, so one bad subscriber does not
  // silence those after it.
  EXPECT_TRUE(Hrx::Events().Fire("e"));
  EXPECT_TRUE(secondRan);
  EXPECT_THAT(log.Messages(), ElementsAre("oops"));
}

TEST(HrxArgsOfTheFacadeTest, ReadFromTheWorldsCommandLineWhenTheFacadeIsMade) {
  engine::testing::Driver d;
  // This has to come before Setup, because the arguments are read while the facade is being made.
  engine::Application::SetCommandLineArgs({"/opt/korvane", "-hrxMasterIp", "10.2.3.4", "-hrxMasterPort", "5050"});
  ASSERT_TRUE(Hrx::Setup([](HrxAdvancedSettings& s) {
    s.ClientSocketFactory = [] { return std::make_shared<FakeClientSocket>(); };
  }));
  EXPECT_EQ(Hrx::Args().MasterIp, "10.2.3.4");
  EXPECT_EQ(Hrx::Args().MasterPort, 5050);
}

// ---- API modules

// Records what the facade does with it; `constructed` and `destroyed` name it.
struct SampleModule {
  // The default arguments let Install build a module from the connection alone when it is given no
  // factory. Without a trail nothing is recorded.
  explicit SampleModule(std::shared_ptr<Net::BaseClientSocket> c, std::string n = "sample",
                        std::vector<std::string>* trail = nullptr)
      : connection(std::move(c)), name(std::move(n)), trail_(trail) {
    if (trail_) trail_->push_back("made " + name);
  }
  ~SampleModule() {
    if (trail_) trail_->push_back("gone " + name);
  }
  std::shared_ptr<Net::BaseClientSocket> connection;
  std::string name;

 private:
  // Not owned, and written to by the destructor. The vector must outlive the module, so a test
  // either declares it outside the world's scope or removes the module before the vector goes.
  std::vector<std::string>* trail_;
};
// A distinct type with the same behaviour and a shared base, which is what lets the tests tell a
// lookup by exact type from one that would also accept a base.
struct OtherModule : SampleModule {
  using SampleModule::SampleModule;
};
struct ThirdModule : SampleModule {
  using SampleModule::SampleModule;
};

// Installs T in `place`, recording under `name`.
template <class T>
void InstallNamed(HrxModulePlace place, std::string name, std::vector<std::string>& trail) {
  // The name is copied into the factory because the factory may run long after this call, when the
  // facade is made. The trail is captured by reference and has to be alive at that time too.
  Hrx::Install<T>(place, [name, &trail](const Hrx::ConnectionPtr& c) { return std::make_shared<T>(c, name, &trail); });
}

TEST_F(HrxFacadeTest, AModuleIsFoundByItsTypeInThePlaceItWasInstalledIn) {
  EXPECT_EQ(Hrx::Client().Get<SampleModule>(), nullptr);  // nothing until a layer installs it
  Hrx::Install<SampleModule>(HrxModulePlace::Client);
  Hrx::Install<OtherModule>(HrxModulePlace::Server);
  Hrx::Install<ThirdModule>(HrxModulePlace::Security);

  const auto sample = Hrx::Client().Get<SampleModule>();
  ASSERT_NE(sample, nullptr);
  EXPECT_EQ(sample->connection, connection);  // made over the shared connection
  // The same pointer again, so Get returns the stored module and does not build one per call.
  EXPECT_EQ(Hrx::Client().Get<SampleModule>(), sample);
  EXPECT_NE(Hrx::Server().Get<OtherModule>(), nullptr);
  EXPECT_NE(Hrx::Security().Get<ThirdModule>(), nullptr);
  // Only in its own place, and only under its own type: not under a base it derives from.
  EXPECT_EQ(Hrx::Server().Get<SampleModule>(), nullptr);
  EXPECT_EQ(Hrx::Client().Get<OtherModule>(), nullptr);
  EXPECT_EQ(Hrx::Security().Get<OtherModule>(), nullptr);
  EXPECT_EQ(socketsMade, 1);
}

TEST_F(HrxFacadeTest, InstallingAgainReplacesTheModuleAndNothingMadeRemovesIt) {
  std::vector<std::string> trail;
  InstallNamed<SampleModule>(HrxModulePlace::Client, "first", trail);
  InstallNamed<SampleModule>(HrxModulePlace::Client, "second", trail);
  EXPECT_EQ(Hrx::Client().Get<SampleModule>()->name, "second");
  // A factory that returns null empties the slot, and so does passing no factory at all, as the
  // next Install shows.
  Hrx::Install<SampleModule>(HrxModulePlace::Client, [](const Hrx::ConnectionPtr&) { return nullptr; });
  EXPECT_EQ(Hrx::Client().Get<SampleModule>(), nullptr);
  Hrx::Install<SampleModule>(HrxModulePlace::Client, nullptr);
  EXPECT_EQ(Hrx::Client().Get<SampleModule>(), nullptr);
  // The replacement is built before the old module is released, hence "made second" ahead of "gone
  // first". For a moment both exist, which matters to a module that holds something exclusive.
  EXPECT_THAT(trail, ElementsAre("made first", "made second", "gone first", "gone second"));
}

// Installing happens at start-up, before anything uses the facade: it must not make the
// facade early, with default settings and a command line not yet set.
TEST(HrxModulesBeforeTheFacadeTest, AreMadeWhenTheFacadeIsPlaceByPlaceInInstallOrder) {
  std::vector<std::string> trail;
  {
    engine::testing::Driver d;
    InstallNamed<SampleModule>(HrxModulePlace::Security, "security", trail);
    InstallNamed<OtherModule>(HrxModulePlace::Server, "server", trail);
    InstallNamed<SampleModule>(HrxModulePlace::Client, "client 1", trail);
    InstallNamed<OtherModule>(HrxModulePlace::Client, "dropped", trail);
    InstallNamed<ThirdModule>(HrxModulePlace::Client, "client 2", trail);
    InstallNamed<OtherModule>(HrxModulePlace::Client, "client 3", trail);  // replaces "dropped" in its turn
    EXPECT_FALSE(Hrx::Exists());
    // The factories have only been stored so far. Running one needs a connection, and asking for
    // that would have made the facade.
    EXPECT_THAT(trail, IsEmpty());

    engine::Application::SetCommandLineArgs({"korvane", "-hrxMasterPort", "5050"});
    std::shared_ptr<FakeClientSocket> fake;
    ASSERT_TRUE(Hrx::Setup([&](HrxAdvancedSettings& s) {
      // The assignment inside the factory leaves the test holding the very socket the facade
      // received, for the comparisons below.
      s.ClientSocketFactory = [&] { return fake = std::make_shared<FakeClientSocket>(); };
    }));
    EXPECT_EQ(Hrx::Args().MasterPort, 5050);
    // Places are built in the order client, server, security, whatever the order of the Install
    // calls. Within the client place "client 3" has the type of "dropped" and takes over its turn,
    // so it comes before "client 2", and "dropped" is never built.
    EXPECT_THAT(trail, ElementsAre("made client 1", "made client 3", "made client 2", "made server", "made security"));
    EXPECT_EQ(Hrx::Client().Get<OtherModule>()->connection, fake);
    EXPECT_EQ(Hrx::Security().Get<SampleModule>()->connection, fake);
    // Emptied so that only the destructions recorded at the end of this scope are left to compare.
    trail.clear();
  }
  // With the world, the other way round: a module goes before the ones it may use.
  EXPECT_THAT(trail, ElementsAre("gone security", "gone server", "gone client 2", "gone client 3", "gone client 1"));
}

// A module's constructor may use the facade, and the modules installed before it.
struct UsesTheFacade {
  // Runs while the facade is still being made, so the facade must already be reachable, with its
  // connection set, before the first module is built. The second lookup gives null unless
  // SampleModule has been built by then.
  explicit UsesTheFacade(const std::shared_ptr<Net::BaseClientSocket>&)
      : facadeConnection(Hrx::Connection()), earlier(Hrx::Client().Get<SampleModule>()) {}
  std::shared_ptr<Net::BaseClientSocket> facadeConnection;
  std::shared_ptr<SampleModule> earlier;
};

TEST(HrxModulesBeforeTheFacadeTest, AModuleMayUseTheFacadeWhileItIsMade) {
  engine::testing::Driver d;
  Hrx::Install<SampleModule>(HrxModulePlace::Client);
  Hrx::Install<UsesTheFacade>(HrxModulePlace::Server);
  // There is no Setup here: this first use makes the facade with default settings and builds both
  // modules. The client place is built before the server place, so SampleModule is ready when this
  // constructor looks for it.
  const auto module = Hrx::Server().Get<UsesTheFacade>();
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(module->facadeConnection, Hrx::Connection());
  EXPECT_EQ(module->earlier, Hrx::Client().Get<SampleModule>());
  EXPECT_NE(module->earlier, nullptr);
}

TEST(HrxModulesPerWorldTest, EachWorldHasOnlyTheModulesItInstalled) {
  engine::testing::Driver first;
  Hrx::Install<SampleModule>(HrxModulePlace::Client);
  std::shared_ptr<Net::BaseClientSocket> firstConnection = Hrx::Connection();
  {
    engine::testing::Driver second;
    // This use makes the second world's facade, which starts without modules although the first
    // world has one. The Install that follows therefore finds a facade and builds its module
    // straight away.
    EXPECT_EQ(Hrx::Client().Get<SampleModule>(), nullptr);
    Hrx::Install<OtherModule>(HrxModulePlace::Client);
    EXPECT_EQ(Hrx::Client().Get<OtherModule>()->connection, Hrx::Connection());
    EXPECT_NE(Hrx::Connection(), firstConnection);
  }
  // The second world took its OtherModule with it. The first is current again and still has its
  // own module over its own connection.
  EXPECT_EQ(Hrx::Client().Get<OtherModule>(), nullptr);
  ASSERT_NE(Hrx::Client().Get<SampleModule>(), nullptr);
  EXPECT_EQ(Hrx::Client().Get<SampleModule>()->connection, firstConnection);
}

// ---- helper

TEST(HrxHelperTest, RandomStringsArePrefixesOfAGuidText) {
  EXPECT_EQ(HrxHelper::CreateRandomString(0), "");
  const std::regex hex8("[0-9a-f]{8}");
  // The shape of a random, version 4 GUID: the third group starts with 4 and the fourth with 8, 9,
  // a or b.
  const std::regex guid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const std::string code = HrxHelper::CreateRandomString(8);
    EXPECT_TRUE(std::regex_match(code, hex8)) << code;
    // Eight hex digits allow about 4.3 billion codes, so 200 draws should almost never repeat. The
    // limit of 190 below leaves room for chance.
    seen.insert(code);
    EXPECT_TRUE(std::regex_match(HrxHelper::CreateRandomString(36), guid));
  }
  EXPECT_GT(seen.size(), 190U);  // random, not a counter or a fixed seed
  EXPECT_EQ(HrxHelper::CreateRandomString(6).size(), 6U);
  // The first group has eight digits, so the ninth character is the hyphen. The string is a plain
  // prefix of the text, with its hyphens kept.
  EXPECT_EQ(HrxHelper::CreateRandomString(9).back(), '-');
}

TEST(HrxHelperTest, LengthsOutsideTheGuidTextAreRefused) {
  struct Case {
    int length;
    const char* message;
  };
  // The full text has 36 characters and 36 is accepted above, which makes 37 the first length that
  // is too great.
  for (const Case& c : {Case{-1, "length cannot be less than zero."}, Case{-100, "length cannot be less than zero."},
                        Case{37, "length cannot be greater than 36."}}) {
    try {
      HrxHelper::CreateRandomString(c.length);
      // Reached only if nothing was thrown. Without it a missing exception would pass unnoticed.
      ADD_FAILURE() << c.length << " accepted";
    } catch (const ArgumentOutOfRangeError& error) {
      EXPECT_EQ(error.ParamName(), "length");
      EXPECT_STREQ(error.what(), c.message);
    }
  }
}

// ---- create

TEST_F(HrxFacadeTest, MessageFormsCarryTheirPayloads) {
  HrxCreate& create = Hrx::Create();
  EXPECT_FALSE(create.Message(32000).HasData());
  EXPECT_EQ(create.Message(32000).OpCode(), 32000);
  EXPECT_THAT(create.Message(1, std::vector<std::uint8_t>{1, 2, 3}).Data(), ElementsAre(1, 2, 3));
  // Text travels as its bare bytes, with no length in front and no terminator.
  EXPECT_THAT(create.Message(1, "hi").Data(), ElementsAre('h', 'i'));
  // 258 is 0x0102, so its four bytes in big-endian order are 0, 0, 1, 2.
  EXPECT_THAT(create.Message(1, std::int32_t{258}).Data(), ElementsAre(0, 0, 1, 2));
  Net::IntPairPacket pair;
  pair.A = 1;
  pair.B = 2;
  const Net::Message fromPacket = create.Message(5, pair);
  EXPECT_EQ(fromPacket.OpCode(), 5);
  // A and then B, each as four big-endian bytes with nothing in between.
  EXPECT_THAT(fromPacket.Data(), ElementsAre(0, 0, 0, 1, 0, 0, 0, 2));
}

TEST_F(HrxFacadeTest, LoggersByNameOptionallyWithALevel) {
  Net::WqLogger& logger = Hrx::Create().Logger("HrxFacadeTest.Logger", Net::LogLevel::Warn);
  // The name alone finds the same logger, and leaving the level out keeps the one set before.
  EXPECT_EQ(&Hrx::Create().Logger("HrxFacadeTest.Logger"), &logger);
  EXPECT_EQ(logger.logLevel, Net::LogLevel::Warn);
}

class SuccessCallbackTest : public HrxFacadeTest {
 protected:
  // Answers to one SuccessCallback, as (ok, error) pairs.
  Net::ResponseCallback Callback(std::string defaultText) {
    // The lambda writes to the fixture's results through this, so a returned callback must be
    // called while the test is still running.
    return Hrx::Create().SuccessCallback(
        [this](bool ok, const std::optional<std::string>& error) { results.push_back({ok, error}); },
        std::move(defaultText));
  }
  static Net::IncommingMessagePtr Answer(std::string_view text) {
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    // The weak pointer to the peer is empty, so the callback has just the status and the bytes to
    // work from.
    return std::make_shared<Net::IncommingMessage>(std::int16_t{32023}, std::weak_ptr<Net::IPeer>(),
                                                   Net::Payload(std::move(bytes)));
  }

  struct Result {
    bool ok;
    std::optional<std::string> error;
    // Lets ElementsAre compare whole results, including whether an error is present.
    bool operator==(const Result&) const = default;
  };
  std::vector<Result> results;
};

TEST_F(SuccessCallbackTest, SuccessReportsNoErrorAndFailuresTheirTranslatedText) {
  Net::SystemTerms::SetTranslator([](std::string_view code) {
    // A code the translator does not know comes back unchanged, which is why "XYZ" is reported as
    // it stands.
    return code == "IR" ? std::string("Invalid request") : std::string(code);
  });
  Callback("Unknown error")(Net::ResponseStatus::Success, Answer("ignored"));
  Callback("Unknown error")(Net::ResponseStatus::Failed, Answer("IR"));
  Callback("Unknown error")(Net::ResponseStatus::Unauthorized, Answer("XYZ"));
  // An answer without text falls back to the default, and the default is translated as well: "IR"
  // becomes "Invalid request". The next case shows that a null answer is accepted and takes the
  // default too.
  Callback("IR")(Net::ResponseStatus::Timeout, Answer(""));
  Callback("Unknown error")(Net::ResponseStatus::NotConnected, nullptr);
  EXPECT_THAT(results, ElementsAre(Result{true, std::nullopt}, Result{false, "Invalid request"},
                                   Result{false, "XYZ"}, Result{false, "Invalid request"},
                                   Result{false, "Unknown error"}));
}

TEST_F(SuccessCallbackTest, WithoutATranslatorACodeStandsForItself) {
  Callback("Unknown error")(Net::ResponseStatus::Error, Answer("ISE"));
  EXPECT_THAT(results, ElementsAre(Result{false, "ISE"}));
}

// ---- concurrency and logging control

TEST_F(HrxFacadeTest, ThreadPoolWorkRunsAtOnceMainThreadWorkDuringTheNextFrame) {
  bool ranNow = false;
  Hrx::Concurrency().RunOnThreadPool([&] { ranNow = true; });
  // Checked with no wait and no frame in between, so the work is finished by the time
  // RunOnThreadPool returns.
  EXPECT_TRUE(ranNow);

  Networking::VTimer::Instance();
  std::atomic<bool> ran{false};
  // Needs no atomic: it is written during the frame, on this thread, after the worker has been
  // joined.
  std::thread::id ranOn;
  HrxConcurrency& concurrency = Hrx::Concurrency();  // the facade belongs to the main thread
  std::thread worker(engine::MainThread::Bind([&] {
    concurrency.RunOnMainThread([&] {
      ranOn = std::this_thread::get_id();
      ran = true;
    });
  }));
  // Joining first makes sure the work has been handed over before the frame is stepped. It still
  // has not run at that point, so the worker did not execute it itself.
  worker.join();
  EXPECT_FALSE(ran);
  d.Step();
  EXPECT_TRUE(ran);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(HrxLogControllerTest, InitializesTheFrameworkLogOnceAndControlsItsLevels) {
  engine::LogCapture engineLog;
  // The log manager's state is static and may be left from an earlier test. It is reset so that
  // the controller below is what initializes it.
  Net::LogManager::Reset();
  {
    HrxLogController controller;
    EXPECT_TRUE(Net::LogManager::IsInitialized());
    EXPECT_EQ(controller.GlobalLogLevel(), Net::LogLevel::All);
    HrxLogController second;  // a second facade adds no second console appender
    Net::LogManager::GetLogger("HrxLogControllerTest").Info("hello");
    // With a second appender the same line would reach the engine log twice and the count would be
    // 2.
    EXPECT_EQ(engineLog.Count(engine::LogSeverity::Info, "hello"), 1U);

    // The levels set through a controller land in the static log manager, so they hold for the
    // whole process and not for this controller alone.
    controller.SetGlobalLogLevel(Net::LogLevel::Error);
    EXPECT_EQ(Net::LogManager::GlobalLogLevel(), Net::LogLevel::Error);
    controller.ForceLogging(Net::LogLevel::Debug);
    EXPECT_EQ(Net::LogManager::ForceLogLevel(), Net::LogLevel::Debug);
  }
  // Resets the shared state again for the tests that run later.
  Net::LogManager::Reset();
}

// ---- accessors

struct IAccountsStore {
  virtual ~IAccountsStore() = default;
};
struct AccountsStore : IAccountsStore {};
struct IProfilesStore {
  virtual ~IProfilesStore() = default;
};

TEST_F(HrxFacadeTest, DatabaseAccessorsByTheirInterface) {
  HrxDbAccessorFactory& accessors = Hrx::Server().DbAccessors;
  EXPECT_EQ(accessors.GetAccessor<IAccountsStore>(), nullptr);
  const auto first = std::make_shared<AccountsStore>();
  // The template argument is the key, not the type of the object. The pointer converts to the
  // interface, and lookups by AccountsStore keep finding nothing.
  accessors.SetAccessor<IAccountsStore>(first);
  EXPECT_EQ(accessors.GetAccessor<IAccountsStore>(), first);
  EXPECT_EQ(accessors.GetAccessor<IProfilesStore>(), nullptr);
  EXPECT_EQ(accessors.GetAccessor<AccountsStore>(), nullptr);  // registered under the interface only
  // Neither the first registration nor a lookup that finds nothing writes to the log.
  EXPECT_THAT(log.lines, IsEmpty());

  const auto second = std::make_shared<AccountsStore>();
  accessors.SetAccessor<IAccountsStore>(second);
  EXPECT_EQ(accessors.GetAccessor<IAccountsStore>(), second);
  // Overwriting takes effect but leaves one warning. Its text holds the full type name, anonymous
  // namespace included, so renaming the interface or a namespace around it changes this
  // expectation.
  EXPECT_THAT(log.lines,
              ElementsAre(Net::testing::LoggedLine{
                  "Logs", Net::LogLevel::Warn,
                  "Database accessor of type Vessik::MasterServer::(anonymous namespace)::IAccountsStore was overwriten"}));
}

// ---- vocabulary

TEST(HrxVocabularyTest, OperationCodesFillTheFrameworksRangeWithoutGaps) {
  using Codes = Net::HrxOpCodes;
  EXPECT_EQ(Codes::Error, -1);
  EXPECT_EQ(Codes::HrxStart, 32000);
  EXPECT_EQ(Codes::ConvertGuestAccount, 32073);
  // Spot checks across the table; the enumeration is written in code order.
  const std::vector<std::pair<std::int16_t, std::int16_t>> spots = {
      {Codes::AesKeyRequest, 32001},     {Codes::ValidateRoomAccess, 32008},  {Codes::RegisterSpawner, 32010},
      {Codes::FindGames, 32022},         {Codes::LogIn, 32023},               {Codes::RegisterAccount, 32024},
      {Codes::PasswordChange, 32030},    {Codes::JoinChannel, 32033},         {Codes::SetDefaultChannel, 32040},
      {Codes::JoinLobby, 32041},         {Codes::LobbySendChatMessage, 32050}, {Codes::LobbyMemberPropertyChanged, 32064},
      {Codes::GetLobbyInfo, 32067},      {Codes::ClientProfileRequest, 32068}, {Codes::ProvideRoomAccessCheck, 32072}};
  // In a table written in code order, a name added or removed in the middle shifts the codes after
  // it, and spots spread over the range catch that. The numbers travel in messages, so both ends
  // must agree on them.
  for (const auto& [code, value] : spots) EXPECT_EQ(code, value);
  // Codes go straight into the 16-bit operation code of a message.
  EXPECT_EQ(Net::MessageHelper::Create(Codes::LogIn).OpCode(), 32023);
}

TEST(HrxVocabularyTest, PropertyCodesAndKeys) {
  EXPECT_EQ(Net::HrxPropCodes::Start, 32000);
  // These numbers overlap the operation codes, where 32001 is AesKeyRequest. A value has meaning
  // only together with the table it comes from.
  EXPECT_EQ(Net::HrxPropCodes::RegisteredRooms, 32001);
  EXPECT_EQ(Net::HrxPropCodes::RegisteredSpawners, 32002);
  EXPECT_EQ(Net::HrxPropCodes::ClientSpawnRequest, 32003);
  EXPECT_EQ(Net::HrxPropCodes::ClientPendingSpawnRequest, 32004);
  EXPECT_EQ(Net::HrxDictKeys::IsPublic, "hrx.isPrivate");
  EXPECT_EQ(Net::HrxDictKeys::RoomPassword, "hrx.roomPsw");
  EXPECT_EQ(Net::HrxDictKeys::ExecutablePath, "hrx.exePath");
  EXPECT_EQ(Net::HrxDictKeys::LobbyFactoryId, "hrx.lobbyFactory");
}

}  // namespace
}  // namespace Vessik::MasterServer
