/*
 * Turns each reporting call into one AnalyticsRecord appended to the current world's list, which
 * HeadlessAnalytics::current() exposes for reading back.
 */
#include "engine/services/analytics.h"

#include "engine/core/world_local.h"

namespace engine {

namespace {
WorldLocal<HeadlessAnalytics> analytics;

// Callers fill the record by position: kind, name, parameters, value to sum, rewarded. Reordering
// the struct's fields would break them.
void Record(AnalyticsRecord record) { analytics.Get().records.push_back(std::move(record)); }
}  // namespace

HeadlessAnalytics& HeadlessAnalytics::current() { return analytics.Get(); }

void Analytics::CustomEvent(const std::string& name, const AnalyticsParameters& parameters) {
  Record({"CustomEvent", name, parameters, std::nullopt, false});
}
void Analytics::LevelComplete(const std::string& name) { Record({"LevelComplete", name, {}, std::nullopt, false}); }
void Analytics::TutorialStart(const std::string& tutorialId) { Record({"TutorialStart", tutorialId, {}, std::nullopt, false}); }
void Analytics::TutorialComplete(const std::string& tutorialId) {
  Record({"TutorialComplete", tutorialId, {}, std::nullopt, false});
}
void Analytics::AdComplete(bool rewarded) { Record({"AdComplete", "", {}, std::nullopt, rewarded}); }

// An absent value stays nullopt, so it can be told apart from a reported 0.
void AppEvents::LogAppEvent(const std::string& name, std::optional<float> valueToSum, const AnalyticsParameters& parameters) {
  Record({"AppEvent", name, parameters, valueToSum, false});
}

}  // namespace engine
