#include "engine/core/main_thread.h"

#include "engine/core/debug.h"
#include "engine/core/world.h"

namespace engine {

void MainThread::Post(std::function<void()> work) {
  World* world = World::CurrentOrNull();
  if (!world) {
    Debug::LogError("MainThread::Post: no current world; the work was dropped");
    return;
  }
  world->Post(std::move(work));
}

}  // namespace engine
