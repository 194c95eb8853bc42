#pragma once
// Screens' picture tests also make the pictures of the documentation: with KORVANE_PICTURE_DIR
// set (scripts/make-pictures sets it) each writes its screen there under its name.

#include <cstdlib>
#include <string>

#include "engine/ui/canvas_raster.h"

namespace picturetest {

inline void SaveIfAsked(const std::string& name) {
  const char* folder = std::getenv("KORVANE_PICTURE_DIR");
  if (folder && *folder) engine::ScreenCapture::CaptureScreenshot(std::string(folder) + "/" + name + ".png");
}

// Pixels of the picture unlike `background`.
inline int Inked(const engine::Picture& picture, uint32_t background) {
  int inked = 0;
  for (uint32_t pixel : picture.pixels) inked += pixel != background;
  return inked;
}

}  // namespace picturetest
