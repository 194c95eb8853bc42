#pragma once
// Text laid out with the glyphs of the one font the interface ships with: FreeType reads the
// font's metrics, HarfBuzz shapes each run of one style, and the lines are broken greedily at
// spaces (a word wider than the line breaks between its letters). Sizes are in canvas units
// (a font size of 14 is a 14-unit em); no hinting, so a text measures the same at any size
// and on any machine that has the same font file.
//
// Rich text: <b>, <i>, <size=N> and <color=…> (a name or #RRGGBB / #RRGGBBAA), any case. A tag
// that is not one of these, or whose value does not read, is shown as written; a closing tag
// with nothing open is dropped, an opened one left open runs to the end. Bold and italic are
// drawn in the regular face (there is one font).
//
// Bad input is bounded: invalid UTF-8 reads as U+FFFD, and only the first kMaxLaidOutBytes
// of a text are laid out.
//
// The font lives in the current world: Font::Load at start-up; a layout before it loads the
// shipped font once, and without it every text measures as empty (one error line).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/color.h"
#include "engine/math/vector2.h"

namespace engine {

// Where a text sits in its rectangle.
enum class TextAnchor : int32_t {
  UpperLeft = 0, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight
};
enum class HorizontalWrapMode : int32_t { Wrap = 0, Overflow = 1 };
enum class VerticalWrapMode : int32_t { Truncate = 0, Overflow = 1 };

class Font {
 public:
  // The font file the client ships with (scripts/setup installs it).
  static constexpr std::string_view kShippedFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

  // Makes the file the current world's font. False, with the reason naming the file in
  // `error`, when it cannot be read as a font (the world keeps no font then).
  static bool Load(std::string_view path, std::string& error);
  static bool loaded();
  static const std::string& path();  // empty without a font
  // The font's line height, ascent and descent (below the baseline, positive) per unit of
  // font size; 0 without a font.
  static float lineHeightPerSize();
  static float ascentPerSize();
  // The FreeType face (FT_Face) the glyph indices of a layout refer to; null without a font.
  static void* freeTypeFace();
};

struct TextGenerationSettings {
  int fontSize = 14;
  float lineSpacing = 1;
  bool richText = true;
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
  VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
  TextAnchor alignment = TextAnchor::UpperLeft;
  Vector2 extents{0, 0};  // the rectangle: the width lines wrap at, the height they are cut at
  bool bestFit = false;
  int minSize = 10, maxSize = 40;
};

struct LaidOutGlyph {
  uint32_t index = 0;  // in the font
  float x = 0, y = 0;  // the pen on the baseline, from the rectangle's top left, y down
  float size = 0;      // font size
  Color color;
};

struct TextLayout {
  std::vector<LaidOutGlyph> glyphs;
  int lineCount = 0;  // lines kept (after truncation)
  float width = 0;    // the widest kept line
  float height = 0;   // the kept lines' height
  int fontSize = 0;   // the size used (best fit may change it)
};

class TextGenerator {
 public:
  static constexpr std::size_t kMaxLaidOutBytes = 1 << 20;
  static constexpr int kMaxFontSize = 1000;

  static TextLayout Generate(std::string_view text, Color color, const TextGenerationSettings& settings);
  // Unwrapped at the font size: the widest line.
  static float PreferredWidth(std::string_view text, const TextGenerationSettings& settings);
  // Wrapped at the settings' width (when wrapping) at the font size, nothing cut: all lines.
  static float PreferredHeight(std::string_view text, const TextGenerationSettings& settings);
  // One line of plain text at `fontSize` with `lineSpacing`.
  static float LineHeight(int fontSize, float lineSpacing = 1);
};

}  // namespace engine
