#pragma once
// All math types at once.

#include "engine/math/bounds.h"
#include "engine/math/color.h"
#include "engine/math/half.h"
#include "engine/math/mathf.h"
#include "engine/math/matrix4x4.h"
#include "engine/math/plane.h"
#include "engine/math/quaternion.h"
#include "engine/math/random_generator.h"
#include "engine/math/ray.h"
#include "engine/math/rect.h"
#include "engine/math/vector2.h"
#include "engine/math/vector3.h"
#include "engine/math/vector4.h"
