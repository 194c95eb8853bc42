#pragma once
// The client's side of a match's kills: the score feed, the medals, the kill sounds and the
// kill texts that the rules give the local player. The in-match screens install the sinks of
// the panels they have; a sink left empty is a panel that is not there, and the rules feed it
// nothing. Per world.
//
//   Korvane::MatchFeeds::Current().scoreFeed = [panel](const std::string& text, std::int64_t score) {
//     panel->Add(text, score);
//   };

#include <cstdint>
#include <functional>
#include <string>

namespace Korvane {

class MedalFeedItem;
class SoundItem;

struct MatchFeeds {
  // A line of the score feed and its points (negative for a penalty).
  std::function<void(const std::string& text, std::int64_t score)> scoreFeed;
  // A medal to show; it plays its own sound.
  std::function<void(const MedalFeedItem& medal)> medalFeed;
  // One clip of the sound, without position, at the sound-effect volume.
  std::function<void(const SoundItem& sound)> sound;
  // A line of the kill indicator.
  std::function<void(const std::string& text)> killIndicator;
  // Shows or hides the team deathmatch HUD root.
  std::function<void(bool shown)> teamDeathmatchHud;
  // The zone-control mode's HUD, shown by its rule.
  std::function<void(bool shown)> controlHud;

  static MatchFeeds& Current();
};

}  // namespace Korvane
