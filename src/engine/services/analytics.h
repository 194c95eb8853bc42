#pragma once
// The analytics services the client reports usage to: the engine's analytics service
// (custom events with text parameters, and the standard level-complete, tutorial-start,
// tutorial-complete and ad-complete events) and a social-network kit's app-event log (a name,
// an optional value to sum and text parameters). Headless, nothing leaves the process: every
// event is recorded in the current world's HeadlessAnalytics, in order. Main thread only.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine {

using AnalyticsParameters = std::vector<std::pair<std::string, std::string>>;

struct Analytics {
  static void CustomEvent(const std::string& name, const AnalyticsParameters& parameters);
  static void LevelComplete(const std::string& name);
  static void TutorialStart(const std::string& tutorialId);
  static void TutorialComplete(const std::string& tutorialId);
  // Without network, placement or extra data.
  static void AdComplete(bool rewarded);
};

struct AppEvents {
  static void LogAppEvent(const std::string& name, std::optional<float> valueToSum, const AnalyticsParameters& parameters);
};

struct AnalyticsRecord {
  // "CustomEvent", "LevelComplete", "TutorialStart", "TutorialComplete", "AdComplete" (the
  // engine's service) or "AppEvent" (the social kit).
  std::string kind;
  std::string name;
  AnalyticsParameters parameters;
  std::optional<float> valueToSum;
  bool rewarded = false;
};

struct HeadlessAnalytics {
  static HeadlessAnalytics& current();
  std::vector<AnalyticsRecord> records;
};

}  // namespace engine
