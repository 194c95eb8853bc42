#pragma once
// Where the local player's shot starts and looks: the soldier's view (its eyes and facing),
// the third-person camera line, the body and the point it aims at. A shot is traced only on
// the process of the player who fired it; every other peer draws a tracer.

#include <functional>

#include "engine/math/vector3.h"

namespace engine {
class NetworkIdentity;
}

namespace Korvane {

struct LocalShotView {
  engine::NetworkIdentity* unit = nullptr;  // the local player's soldier
  engine::Vector3 viewPosition{0, 0, 0}, viewForward{0, 0, 1};
  engine::Vector3 cameraPosition{0, 0, 0}, cameraForward{0, 0, 1};
  engine::Vector3 bodyPosition{0, 0, 0};
  engine::Vector3 aimTarget{0, 0, 0};
};

// False when there is no local player. By default read from the local soldier, its camera
// and its body; a world may install its own source (null restores the default).
bool GetLocalShotView(LocalShotView& view);
void SetLocalShotViewSource(std::function<bool(LocalShotView&)> source);

}  // namespace Korvane
