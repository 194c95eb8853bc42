#pragma once
// Small texts the social screens share: the signed-in player's name and a line's time.

#include <chrono>
#include <string>

namespace Korvane::UI::SocialText {

// The signed-in player's user name; "" when signed out.
std::string OwnName();
// "{0:T}": the local time of day as hours, minutes and seconds.
std::string LongTime(std::chrono::system_clock::time_point at);

}  // namespace Korvane::UI::SocialText
