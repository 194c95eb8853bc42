#pragma once
// Texture2D: a texture as data (headless: nothing is drawn). Content refers to textures by
// name; the size is kept for code that asks for it.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/fields.h"
#include "engine/math/color.h"

namespace engine {

struct Texture2D {
  std::string name;
  int width = 0;
  int height = 0;

  static void DeclareFields(Fields<Texture2D>& f) {
    f.Field("name", &Texture2D::name).Field("width", &Texture2D::width).Field("height", &Texture2D::height);
  }
};

// A small RGBA raster made in code (item icons): ReadPixels copies the active render
// texture into it (headless the rendered image is transparent black) and EncodeToPNG gives
// a PNG file's bytes.
class TextureRaster {
 public:
  TextureRaster(int width, int height);  // negative sizes count as 0

  int width() const { return width_; }
  int height() const { return height_; }
  const std::vector<Color32>& pixels() const { return pixels_; }  // rows from the bottom

  // Copies the active render texture's pixels from (x, y) on into the raster at (0, 0).
  void ReadPixels(int x, int y, int width, int height);
  // 8-bit RGBA, uncompressed deflate blocks.
  std::string EncodeToPNG() const;

 private:
  int width_;
  int height_;
  std::vector<Color32> pixels_;
};

}  // namespace engine
