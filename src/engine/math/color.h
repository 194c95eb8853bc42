/*
 * Defines arithmetic, interpolation and comparison on float colours and implicit conversions to
 * and from bytes. The operators treat alpha like the other channels and clamp nothing, so a sum
 * can pass 1; values are brought back into range only when a Color becomes a Color32.
 */
#pragma once
// Linear RGBA colours in [0, 1] floats, and their 8-bit-per-channel form.

#include <cstdint>

namespace engine {

// Color32's conversion names Color before that type exists; its body waits below until Color is
// complete.
struct Color;

struct Color32 {
  uint8_t r, g, b, a;

  // Each channel divided by 255.
  constexpr operator Color() const;
};

struct Color {
  float r, g, b, a;

  // Only declared here, since a class cannot hold a constexpr member of its own unfinished type;
  // the definitions follow below.
  static const Color white, black, red, green, blue, clear, yellow, cyan, magenta, gray, grey;

  // Each channel clamped to [0, 1], scaled by 255 and rounded half to even.
  operator Color32() const;

  constexpr Color& operator+=(Color o) { r += o.r; g += o.g; b += o.b; a += o.a; return *this; }
  constexpr Color& operator-=(Color o) { r -= o.r; g -= o.g; b -= o.b; a -= o.a; return *this; }
  constexpr Color& operator*=(float d) { r *= d; g *= d; b *= d; a *= d; return *this; }

  // A t outside 0..1 extrapolates: from 0 to 1 with t = 1.5 gives 1.5.
  static constexpr Color LerpUnclamped(Color x, Color y, float t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t,
            x.a + (y.a - x.a) * t};
  }
  // t is clamped to [0, 1].
  static constexpr Color Lerp(Color x, Color y, float t) {
    return LerpUnclamped(x, y, t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t));
  }
};

constexpr Color operator+(Color x, Color y) { return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a}; }
constexpr Color operator-(Color x, Color y) { return {x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a}; }
// Channel by channel (tinting).
constexpr Color operator*(Color x, Color y) { return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a}; }
constexpr Color operator*(Color x, float d) { return {x.r * d, x.g * d, x.b * d, x.a * d}; }
constexpr Color operator*(float d, Color x) { return {x.r * d, x.g * d, x.b * d, x.a * d}; }
constexpr Color operator/(Color x, float d) { return {x.r / d, x.g / d, x.b / d, x.a / d}; }
// Approximate, like the vectors: squared channel distance below 1e-10.
constexpr bool operator==(Color x, Color y) {
  // A single channel may differ by just under 0.00001. One byte step is about 0.0039, so colours
  // from different bytes stay unequal.
  const Color d = x - y;
  return d.r * d.r + d.g * d.g + d.b * d.b + d.a * d.a < 1e-10f;
}
constexpr bool operator!=(Color x, Color y) { return !(x == y); }

constexpr bool operator==(Color32 x, Color32 y) {
  return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
}
constexpr bool operator!=(Color32 x, Color32 y) { return !(x == y); }

constexpr Color32::operator Color() const {
  return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}

inline constexpr Color Color::white{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Color Color::black{0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Color Color::red{1.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Color Color::green{0.0f, 1.0f, 0.0f, 1.0f};
inline constexpr Color Color::blue{0.0f, 0.0f, 1.0f, 1.0f};
inline constexpr Color Color::clear{0.0f, 0.0f, 0.0f, 0.0f};
// Green is 235/255 and blue 4/255, so the bytes are 255, 235, 4, not a pure 255, 255, 0.
inline constexpr Color Color::yellow{1.0f, 0.92156863f, 0.015686275f, 1.0f};
inline constexpr Color Color::cyan{0.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Color Color::magenta{1.0f, 0.0f, 1.0f, 1.0f};
inline constexpr Color Color::gray{0.5f, 0.5f, 0.5f, 1.0f};
inline constexpr Color Color::grey{0.5f, 0.5f, 0.5f, 1.0f};

}  // namespace engine
