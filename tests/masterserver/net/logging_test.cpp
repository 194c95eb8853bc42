/*
 * Checks which log messages reach an appender. A message passes the level filter in WqLogger, then
 * either waits in a pool, while LogManager has no appenders yet, or goes straight to the installed
 * handlers. LogManager is shared static state, so tests reset it, through FrameworkLogCapture or
 * by hand, to keep one test's appenders and levels out of the next. The last tests follow a line
 * on through the console appender into the engine log.
 */
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/debug.h"
#include "log_capture.h"
#include "masterserver/net/log_appenders.h"
#include "masterserver/net/logging.h"

namespace Vessik::Networking {
namespace {

using ::testing::ElementsAre;
using testing::FrameworkLogCapture;
using testing::LoggedLine;

// One row of the filter table: the three levels in force, the level of the message sent and
// whether it should arrive. A forceLevel of Off means nothing is forced, so the other two decide.
struct FilterCase {
  const char* name;
  LogLevel loggerLevel;
  LogLevel globalLevel;
  LogLevel forceLevel;
  LogLevel messageLevel;
  bool logged;
};

class LogFilterTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(LogFilterTest, PassesOnlyWhatTheLevelsAllow) {
  const FilterCase& c = GetParam();
  FrameworkLogCapture capture;
  // Set after the capture is built, because its constructor resets the library and initializes it
  // with All.
  LogManager::SetGlobalLogLevel(c.globalLevel);
  LogManager::SetForceLogLevel(c.forceLevel);
  WqLogger& logger = LogManager::GetLogger(std::string("filter-") + c.name);
  // GetLogger hands out a new logger at the current global level, so the level under test has to
  // be written over it afterwards.
  logger.logLevel = c.loggerLevel;

  logger.Log(c.messageLevel, "text");

  EXPECT_EQ(capture.lines.size(), c.logged ? 1u : 0u);
}

// The lambda turns each row's name into the test's name, so names must be unique and hold only
// letters, digits and underscores. Global as a logger's own level defers to the global one: with
// Error there, Warn is dropped and Fatal passes. A forced level replaces both, so Debug forced
// over Off lets Debug through but still stops Trace.
INSTANTIATE_TEST_SUITE_P(
    Levels, LogFilterTest,
    ::testing::Values(
        FilterCase{"OwnWarnDropsInfo", LogLevel::Warn, LogLevel::All, LogLevel::Off, LogLevel::Info, false},
        FilterCase{"OwnWarnPassesWarn", LogLevel::Warn, LogLevel::All, LogLevel::Off, LogLevel::Warn, true},
        FilterCase{"OwnWarnPassesError", LogLevel::Warn, LogLevel::All, LogLevel::Off, LogLevel::Error, true},
        FilterCase{"GlobalErrorDropsWarn", LogLevel::Global, LogLevel::Error, LogLevel::Off, LogLevel::Warn, false},
        FilterCase{"GlobalErrorPassesFatal", LogLevel::Global, LogLevel::Error, LogLevel::Off, LogLevel::Fatal,
                   true},
        // A logger's own level is not lowered by a permissive global level.
        FilterCase{"OwnErrorIgnoresGlobalAll", LogLevel::Error, LogLevel::All, LogLevel::Off, LogLevel::Warn, false},
        FilterCase{"OffDropsFatal", LogLevel::Off, LogLevel::All, LogLevel::Off, LogLevel::Fatal, false},
        FilterCase{"ForcedDebugOpensOff", LogLevel::Off, LogLevel::All, LogLevel::Debug, LogLevel::Debug, true},
        FilterCase{"ForcedDebugStillDropsTrace", LogLevel::Off, LogLevel::All, LogLevel::Debug, LogLevel::Trace,
                   false},
        FilterCase{"ForcedOverridesGlobal", LogLevel::Global, LogLevel::Off, LogLevel::Warn, LogLevel::Error, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LoggerTest, NewLoggersTakeTheGlobalLevelOfThatMoment) {
  FrameworkLogCapture capture;
  LogManager::SetGlobalLogLevel(LogLevel::Warn);
  EXPECT_EQ(LogManager::GetLogger("created-at-warn").logLevel, LogLevel::Warn);
  LogManager::SetGlobalLogLevel(LogLevel::All);
  // Same name, same logger: the level it was made with stays.
  EXPECT_EQ(LogManager::GetLogger("created-at-warn").logLevel, LogLevel::Warn);
  // Compares addresses, since equal levels alone would not prove that both calls return one
  // object.
  EXPECT_EQ(&LogManager::GetLogger("created-at-warn"), &LogManager::GetLogger("created-at-warn"));
  // One made directly starts switched off.
  EXPECT_EQ(WqLogger("direct").logLevel, LogLevel::Off);
}

TEST(LoggerTest, WithoutAppendersNothingHappens) {
  LogManager::Reset();
  // Made with level All, so that the missing appender, and not the filter, is what keeps the
  // message from going anywhere.
  WqLogger logger("lonely", LogLevel::All);
  EXPECT_FALSE(logger.HasAppenders());
  logger.Error("nobody hears this");  // must simply do nothing
  LogManager::Reset();
}

TEST(LoggerTest, AppenderAddedLaterReachesExistingLoggers) {
  FrameworkLogCapture capture;
  WqLogger& logger = LogManager::GetLogger("early");
  std::vector<std::string> late;
  // Holds a reference to `late`, which is destroyed before `capture` resets the library, so
  // nothing may be logged between the two.
  LogManager::AddAppender([&](WqLogger&, LogLevel, std::string_view m) { late.emplace_back(m); });

  logger.Info("after");

  EXPECT_THAT(late, ElementsAre("after"));
  EXPECT_THAT(capture.Messages(), ElementsAre("after"));
}

TEST(LoggerTest, LogsFacadeUsesTheLoggerNamedLogs) {
  FrameworkLogCapture capture;
  Logs::Logger().logLevel = LogLevel::All;
  Logs::Debug("d");
  Logs::Warn("w");
  Logs::Error("e");
  EXPECT_THAT(capture.lines, ElementsAre(LoggedLine{"Logs", LogLevel::Debug, "d"},
                                         LoggedLine{"Logs", LogLevel::Warn, "w"},
                                         LoggedLine{"Logs", LogLevel::Error, "e"}));
}

TEST(LogPoolTest, ReplaysTheLastHundredMessagesInOrderAtInitialize) {
  // Leaves the library reset but without appenders, which is the state in which messages are
  // pooled.
  FrameworkLogCapture capture(/*initialize=*/false);
  WqLogger& logger = LogManager::GetLogger("pooled");
  for (int i = 0; i < 150; ++i) logger.Info("m" + std::to_string(i));
  EXPECT_TRUE(capture.lines.empty());

  LogManager::Initialize({capture.Appender()}, LogLevel::All);

  // Of m0 to m149 the pool keeps the newest 100, so the first 50 are gone and the replay runs from
  // m50 to m149.
  ASSERT_EQ(capture.lines.size(), 100u);
  EXPECT_EQ(capture.lines.front().message, "m50");
  EXPECT_EQ(capture.lines.back().message, "m149");
  EXPECT_EQ(capture.lines.front().logger, "pooled");
  // After initialization messages go straight to the appenders, not to the pool as well.
  capture.lines.clear();
  logger.Info("live");
  EXPECT_THAT(capture.Messages(), ElementsAre("live"));
}

TEST(LogPoolTest, PooledMessagesPassTheFilterAgainWhenReplayed) {
  FrameworkLogCapture capture(/*initialize=*/false);
  WqLogger& logger = LogManager::GetLogger("twice-filtered");
  logger.logLevel = LogLevel::Info;
  logger.Debug("dropped when logged");
  logger.Info("kept when logged");
  logger.Warn("kept throughout");
  // Raised between logging and replay. Debug was already refused at Info and never entered the
  // pool; the Info message did enter, but fails against Warn at replay, leaving one line.
  logger.logLevel = LogLevel::Warn;

  LogManager::Initialize({capture.Appender()}, LogLevel::All);

  EXPECT_THAT(capture.Messages(), ElementsAre("kept throughout"));
}

TEST(LogPoolTest, LoggersFetchedWithoutPoolingLoseEarlyMessages) {
  FrameworkLogCapture capture(/*initialize=*/false);
  // The second argument turns pooling off for this logger, so a message sent before Initialize is
  // not kept for replay.
  LogManager::GetLogger("unpooled", false).Info("lost");
  LogManager::Initialize({capture.Appender()}, LogLevel::All);
  EXPECT_TRUE(capture.lines.empty());
}

TEST(ConsoleAppenderTest, WritesNamedLinesAtTheMatchingSeverity) {
  // When `written` is false, `severity` and `text` are not looked at.
  struct Case {
    LogLevel level;
    bool written;
    engine::LogSeverity severity;
    const char* text;
  };
  const std::vector<Case> cases = {
      {LogLevel::All, true, engine::LogSeverity::Info, "[All | Net] hello"},
      {LogLevel::Trace, true, engine::LogSeverity::Info, "[Trace | Net] hello"},
      {LogLevel::Debug, true, engine::LogSeverity::Info, "[Debug | Net] hello"},
      {LogLevel::Info, true, engine::LogSeverity::Info, "[Info | Net] hello"},
      {LogLevel::Warn, true, engine::LogSeverity::Warning, "[Warn | Net] hello"},
      {LogLevel::Error, true, engine::LogSeverity::Error, "[Error | Net] hello"},
      {LogLevel::Fatal, true, engine::LogSeverity::Error, "[Fatal | Net] hello"},
      {LogLevel::Global, false, engine::LogSeverity::Info, ""},
      {LogLevel::Off, false, engine::LogSeverity::Info, ""},
  };
  // A logger made directly is at level Off, yet lines are written below: the appender is called
  // without the filter and goes by the level it is passed. That is also how Global and Off can be
  // tried as message levels.
  WqLogger logger("Net");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(LogLevelName(c.level)));
    // A new capture for each row, so that ElementsAre sees just the line from that row.
    engine::LogCapture engineLog;
    LogAppenders::ConsoleAppenderWithNames(logger, c.level, "hello");
    if (c.written) {
      EXPECT_THAT(engineLog.lines(), ElementsAre(engine::LogLine{c.severity, c.text}));
    } else {
      EXPECT_TRUE(engineLog.lines().empty());
    }
  }
}

TEST(ConsoleAppenderTest, FrameworkErrorsReachTheEngineLog) {
  // No FrameworkLogCapture here, as the console appender must be the one installed; the test
  // therefore resets the library itself at both ends.
  LogManager::Reset();
  LogManager::Initialize({LogAppenders::ConsoleAppenderWithNames}, LogLevel::All);
  Logs::Logger().logLevel = LogLevel::All;
  engine::LogCapture engineLog;

  Logs::Error("boom");

  EXPECT_TRUE(engineLog.Contains(engine::LogSeverity::Error, "[Error | Logs] boom"));
  LogManager::Reset();
}

}  // namespace
}  // namespace Vessik::Networking
