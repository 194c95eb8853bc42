// The registration of the types this header declares (their code is inline).
#include "engine/physics/rigidbody.h"

KORVANE_DEFINE_TYPE(engine::Rigidbody)
KORVANE_DEFINE_TYPE(engine::CharacterJoint)
