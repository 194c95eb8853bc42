/*
 * Converts a float colour to bytes, ToByte handling each channel: 0.5 becomes 127.5, a half, and
 * rounds to 128.
 */
#include "engine/math/color.h"

#include "engine/math/mathf.h"

namespace engine {
namespace {

uint8_t ToByte(float channel) {
  const float clamped = channel > 0.0f ? (channel < 1.0f ? channel : 1.0f) : 0.0f;  // NaN -> 0
  return static_cast<uint8_t>(Mathf::Round(clamped * 255.0f));
}

}  // namespace

Color::operator Color32() const { return {ToByte(r), ToByte(g), ToByte(b), ToByte(a)}; }

}  // namespace engine
