#pragma once
// A picture of the interface: the canvases of the current world's loaded scenes (the
// persistent one last), drawn with Cairo at the canvas scaler's reference
// resolution over the main camera's clear colour. What is drawn:
// - rectangles as their RectTransform lays them out (an object without one fills its parent);
// - images in their colour; one with a sprite is drawn as its rectangle with the sprite's
//   name, as content holds no sprite pixels;
// - raw images: a render texture a camera fills shows that camera's view of the renderers'
//   bounds, flat-shaded; a named texture is drawn like a sprite;
// - texts with their laid-out glyphs (text_layout.h);
// - canvas groups' and colours' alpha multiplied down the hierarchy;
// - a scroll view's content clipped to its viewport (the view's rectangle without one), and
//   what lies below a mask clipped to the mask's rectangle (its graphic drawn only while
//   showMaskGraphic is set);
// - root canvases in the event system's order: canvases in front of a camera or in the scene
//   first, then overlays, each by sorting order, equal ones in hierarchy order.
// Nothing is drawn per frame: only when a picture is asked for.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/vector2.h"

namespace engine {

class Canvas;

struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0xAARRGGBB, row by row from the top
  uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)]; }
};

class CanvasRasterizer {
 public:
  // The picture's size: the reference resolution of the first root canvas scaled with the
  // screen's size, else the screen's.
  static Vector2 PictureSize();
  // A root canvas's own size in its units: its scaler's reference resolution, else the
  // screen's size over its scale factor.
  static Vector2 CanvasSize(const Canvas& canvas);
  static Picture Draw();
  // As PNG bytes (empty when Cairo fails).
  static std::string DrawPng();
};

struct ScreenCapture {
  // Writes a picture of the current screen to `path` as a PNG, only there. When it cannot be
  // written, logs an error naming the path and returns false; the run goes on.
  static bool CaptureScreenshot(const std::string& path);
};

}  // namespace engine
