#pragma once
// Server notices: the scene's notice component shows a text for a while. The component
// that the current scene carries registers itself; without one a notice shows nothing.

#include <string>
#include <string_view>

namespace Korvane {

class IServerNotice {
 public:
  virtual ~IServerNotice() = default;
  virtual void Show(std::string_view message, float durationSeconds) = 0;
};

struct ServerNotification {
  // Null removes the component; one per world.
  static void SetNotice(IServerNotice* notice);
  static void ShowNotification(std::string_view message, float durationSeconds);
};

}  // namespace Korvane
