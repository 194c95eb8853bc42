// The registration of the types this header declares (their code is inline).
#include "engine/physics/collider.h"

KORVANE_DEFINE_TYPE(engine::Collider)
KORVANE_DEFINE_TYPE(engine::BoxCollider)
KORVANE_DEFINE_TYPE(engine::SphereCollider)
KORVANE_DEFINE_TYPE(engine::CapsuleCollider)
KORVANE_DEFINE_TYPE(engine::MeshCollider)
