/*
 * Hands a notice's text and duration to the component registered for the current world, and drops
 * it silently while none is registered.
 */
#include "client/session/server_notification.h"

#include "engine/core/world_local.h"

namespace Korvane {

namespace {
engine::WorldLocal<IServerNotice*> notice;
}

void ServerNotification::SetNotice(IServerNotice* component) { notice.Get() = component; }

void ServerNotification::ShowNotification(std::string_view message, float durationSeconds) {
  if (IServerNotice* component = notice.Get()) component->Show(message, durationSeconds);
}

}  // namespace Korvane
