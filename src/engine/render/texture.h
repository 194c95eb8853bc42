#pragma once
// Texture2D: a texture as data (headless: nothing is drawn). Content refers to textures by
// name; the size is kept for code that asks for it.

#include <string>

#include "engine/core/fields.h"

namespace engine {

struct Texture2D {
  std::string name;
  int width = 0;
  int height = 0;

  static void DeclareFields(Fields<Texture2D>& f) {
    f.Field("name", &Texture2D::name).Field("width", &Texture2D::width).Field("height", &Texture2D::height);
  }
};

}  // namespace engine
