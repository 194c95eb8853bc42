/*
 * Supplies the session's user name and a clock text for the social screens.
 */
#include "ui/social/social_text.h"

#include <ctime>

#include "client/session/korvane_game_manager.h"

namespace Korvane::UI::SocialText {

std::string OwnName() { return KorvaneGameManager::state().username.value_or(std::string()); }

std::string LongTime(std::chrono::system_clock::time_point at) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(at);
  std::tm local{};
  localtime_r(&seconds, &local);
  // Eight characters such as 09:05:07 and the terminator take nine bytes.
  char text[16];
  std::strftime(text, sizeof text, "%H:%M:%S", &local);
  return text;
}

}  // namespace Korvane::UI::SocialText
