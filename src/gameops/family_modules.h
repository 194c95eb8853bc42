#pragma once
// The families of the game's operations that a player needs to sign in and be admitted by
// a game server, each a module beside GameOpsModule on the master's object:
//   PlayerOpsModule        5001 character, 5002 record, 5028 report, 5029 random record;
//   ProgressOpsModule      5100 mission states, 5601 stages (push 5600), 5604 tutorial stage;
//   BattleOpsModule        5700 battle level, 5704 battle-pass season;
//   RankedSeasonOpsModule  5803 ranked season data, and push 5804 when a new run starts.
// Friends, clans and notices are social_ops_module.h's.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/routines/routine.h"
#include "gameops/game_ops_module.h"

namespace Korvane::GameOps {

// The bounds of a report's texts, in bytes.
inline constexpr std::size_t kReportTypeMaxBytes = 64;
inline constexpr std::size_t kReportEmailMaxBytes = 254;
inline constexpr std::size_t kReportTitleMaxBytes = 100;
inline constexpr std::size_t kReportContentMaxBytes = 2000;

class GameOpsFamily : public Vessik::MasterServer::ServerModuleBehaviour {
  KORVANE_DECLARE_TYPE(GameOpsFamily, Vessik::MasterServer::ServerModuleBehaviour, "Korvane.GameOps.GameOpsFamily")

 public:
  void Initialize(Vessik::MasterServer::IServer& server) override;

 protected:
  GameOpsFamily() { AddDependency<GameOpsModule>(); }
  virtual void Register(GameOpsModule& core) = 0;
  GameOpsModule& Core() const { return *core_; }

 private:
  GameOpsModule* core_ = nullptr;
};

class PlayerOpsModule final : public GameOpsFamily {
  KORVANE_DECLARE_TYPE(PlayerOpsModule, GameOpsFamily, "Korvane.GameOps.PlayerOpsModule")

 protected:
  void Register(GameOpsModule& core) override;
};

class ProgressOpsModule final : public GameOpsFamily {
  KORVANE_DECLARE_TYPE(ProgressOpsModule, GameOpsFamily, "Korvane.GameOps.ProgressOpsModule")

 public:
  // The stages the record makes available, in the content's order.
  static std::vector<std::uint32_t> AvailableStages(const ContentSet& content, const std::vector<std::uint32_t>& done);

 protected:
  void Register(GameOpsModule& core) override;
};

class BattleOpsModule final : public GameOpsFamily {
  KORVANE_DECLARE_TYPE(BattleOpsModule, GameOpsFamily, "Korvane.GameOps.BattleOpsModule")

 protected:
  void Register(GameOpsModule& core) override;
};

class RankedSeasonOpsModule final : public GameOpsFamily {
  KORVANE_DECLARE_TYPE(RankedSeasonOpsModule, GameOpsFamily, "Korvane.GameOps.RankedSeasonOpsModule")

 public:
  static constexpr float CheckIntervalSeconds = 60;
  static constexpr std::size_t RecentRuns = 3;

  // The run running at `now`, or the next one between runs; none without a ranked season.
  struct Run {
    RankedBattleSeasonInfo info;
    UtcTime end;
  };
  static std::optional<Run> CurrentRun(const ContentSet& content, UtcTime now);

 protected:
  void Register(GameOpsModule& core) override;

 private:
  engine::Routine WatchRuns();
  std::string runIdentifier_;
};


}  // namespace Korvane::GameOps
