/*
 * Turns a UTF-8 string into positioned glyphs in stages. ReadStyled decodes it and takes out
 * markup, Shape makes glyphs in font units, BreakLines cuts them into lines at a given size, and
 * Generate trims, aligns and places them. The first two stages do not depend on the font size, so
 * the best-fit search can break one Shaped value again at many sizes. Styles travel through the
 * stages as indices into Shaped::styles. The font is per-world state that Font::Load fills and
 * CurrentFont fetches, loading the shipped file if nothing was tried before.
 */
#include "engine/ui/text_layout.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <optional>

#include "engine/core/debug.h"
#include "engine/core/world_local.h"

namespace engine {

namespace {

// Owns the FreeType and HarfBuzz handles of one world's font. Copying is deleted because two
// owners would release the same handles twice.
struct FontState {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  hb_font_t* shaper = nullptr;
  std::string path;
  // In font units: divided by unitsPerEm and multiplied by a font size, a length is in canvas
  // units.
  float unitsPerEm = 1, height = 0, ascender = 0;
  bool triedShipped = false;

  FontState() = default;
  FontState(const FontState&) = delete;
  FontState& operator=(const FontState&) = delete;
  ~FontState() { Clear(); }
  void Clear() {
    // The face belongs to the library and must go first, as FT_Done_FreeType frees the faces still
    // open. Nulling the handles lets Clear run again, as it does when the destructor follows a
    // failed load. The metrics and triedShipped keep their values.
    if (shaper) hb_font_destroy(shaper);
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
    shaper = nullptr, face = nullptr, library = nullptr;
    path.clear();
  }
};

WorldLocal<FontState> fontState;

// The world's font, loading the shipped one on first need.
FontState* CurrentFont() {
  FontState& state = fontState.Get();
  if (!state.face && !state.triedShipped) {
    // Set before the attempt, so a missing file is tried and logged once rather than at each
    // layout. Font::Load sets it too, so an explicit load that fails is not followed by the
    // shipped font.
    state.triedShipped = true;
    std::string error;
    if (!Font::Load(Font::kShippedFontPath, error)) Debug::LogError(error);
  }
  return state.face ? &state : nullptr;
}

// ---- UTF-8 and rich text

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at `i`, advancing it; malformed, overlong and surrogate sequences
// give U+FFFD for their first byte.
char32_t DecodeUtf8(std::string_view s, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = byte(i);
  if (c < 0x80) return ++i, c;
  int length = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
  if (length == 0 || i + length > s.size()) return ++i, kReplacement;
  // Keeps the payload bits of the lead byte. For E2 82 AC the length 3 gives the mask 0F and the
  // value 2; the next bytes add six bits each, giving 0x82 and then U+20AC.
  char32_t cp = c & (0x7F >> length);
  for (int k = 1; k < length; ++k) {
    // Advancing by one byte instead of the whole length lets decoding resume at the byte that
    // broke the sequence: E2 41 42 gives U+FFFD, then A and B.
    if ((byte(i + k) & 0xC0) != 0x80) return ++i, kReplacement;
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  // The smallest code point that needs each length, indexed by length. E0 80 AF decodes to 0x2F,
  // below 0x800, so it is refused as overlong; its last two bytes then give U+FFFD each.
  static constexpr std::array<char32_t, 5> kMinimum{0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMinimum[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return ++i, kReplacement;
  i += length;
  return cp;
}

// What can vary within a text. Bold and italic have no field here, so they neither add a style nor
// split a shaping run.
struct Style {
  Color color;
  int size = 0;  // 0: the text's own size
};

struct StyledChar {
  char32_t cp;
  int style;  // index into the styles
};

// Accepts the value with or without double quotes around it. An empty result makes ReadTag refuse
// the tag, which leaves it visible in the text.
std::optional<Color> ParseColourValue(std::string_view v) {
  if (!v.empty() && v.front() == '"' && v.size() >= 2 && v.back() == '"') v = v.substr(1, v.size() - 2);
  if (!v.empty() && v.front() == '#') {
    v.remove_prefix(1);
    if (v.size() != 6 && v.size() != 8) return std::nullopt;
    // Alpha starts at 1 for the six-digit form. Each pair of digits fills one channel: #FF8000
    // gives 255, 128 and 0, so 1, about 0.502 and 0.
    std::array<float, 4> channels{0, 0, 0, 1};
    for (std::size_t k = 0; k < v.size(); k += 2) {
      int value = 0;
      for (std::size_t j = k; j < k + 2; ++j) {
        const int digit = std::isdigit(static_cast<unsigned char>(v[j])) ? v[j] - '0'
                          : (v[j] >= 'a' && v[j] <= 'f')             ? v[j] - 'a' + 10
                          : (v[j] >= 'A' && v[j] <= 'F')             ? v[j] - 'A' + 10
                                                                     : -1;
        if (digit < 0) return std::nullopt;
        value = value * 16 + digit;
      }
      channels[k / 2] = static_cast<float>(value) / 255.0f;
    }
    return Color{channels[0], channels[1], channels[2], channels[3]};
  }
  struct Named {
    std::string_view name;
    Color color;
  };
  static constexpr std::array<Named, 22> kNames{{
      {"aqua", {0, 1, 1, 1}},          {"black", {0, 0, 0, 1}},       {"blue", {0, 0, 1, 1}},
      {"brown", {0.65f, 0.16f, 0.16f, 1}}, {"cyan", {0, 1, 1, 1}},    {"darkblue", {0, 0, 0.63f, 1}},
      {"fuchsia", {1, 0, 1, 1}},       {"green", {0, 0.5f, 0, 1}},    {"grey", {0.5f, 0.5f, 0.5f, 1}},
      {"lightblue", {0.68f, 0.85f, 0.9f, 1}}, {"lime", {0, 1, 0, 1}}, {"magenta", {1, 0, 1, 1}},
      {"maroon", {0.5f, 0, 0, 1}},     {"navy", {0, 0, 0.5f, 1}},     {"olive", {0.5f, 0.5f, 0, 1}},
      {"orange", {1, 0.65f, 0, 1}},    {"purple", {0.5f, 0, 0.5f, 1}}, {"red", {1, 0, 0, 1}},
      {"silver", {0.75f, 0.75f, 0.75f, 1}}, {"teal", {0, 0.5f, 0.5f, 1}}, {"white", {1, 1, 1, 1}},
      {"yellow", {1, 0.92f, 0.016f, 1}},
  }};
  std::string lower(v);
  for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  if (lower == "gray") lower = "grey";
  for (const auto& named : kNames)
    if (named.name == lower) return named.color;
  return std::nullopt;
}

enum class TagKind { Bold, Italic, Size, Colour };

// One tag starting at `text[i]` == '<', if it is one this text understands.
struct Tag {
  // Has no initial value; ReadTag sets it on each path that returns a tag.
  TagKind kind;
  bool closing = false;
  Style value;  // for opening size and colour tags
  std::size_t length = 0;
};

std::optional<Tag> ReadTag(std::string_view text, std::size_t i, const Style& current) {
  constexpr std::size_t kLongestTag = 40;
  const std::size_t end = text.find('>', i + 1);
  if (end == std::string_view::npos || end - i > kLongestTag) return std::nullopt;
  std::string body(text.substr(i + 1, end - i - 1));
  Tag tag;
  tag.length = end - i + 1;
  if (!body.empty() && body.front() == '/') tag.closing = true, body.erase(0, 1);
  std::string name = body.substr(0, body.find('='));
  for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  const bool hasValue = body.find('=') != std::string::npos;
  // A view into body, so body must not change from here on; the leading slash has already been
  // erased.
  const std::string_view value = hasValue ? std::string_view(body).substr(body.find('=') + 1) : std::string_view();
  if (tag.closing && hasValue) return std::nullopt;
  // Starting from the style in force lets tags nest: a size tag inside a colour tag changes the
  // size and keeps the colour.
  tag.value = current;
  if (name == "b" && !hasValue) tag.kind = TagKind::Bold;
  else if (name == "i" && !hasValue) tag.kind = TagKind::Italic;
  else if (name == "size" && (tag.closing || hasValue)) {
    tag.kind = TagKind::Size;
    if (!tag.closing) {
      int size = 0;
      // Four digits at most keep the sum far from overflow. 9999 is clamped to kMaxFontSize, and 0
      // becomes 1, because a stored 0 would mean the text's own size.
      if (value.empty() || value.size() > 4) return std::nullopt;
      for (char ch : value) {
        if (!std::isdigit(static_cast<unsigned char>(ch))) return std::nullopt;
        size = size * 10 + (ch - '0');
      }
      tag.value.size = std::clamp(size, 1, TextGenerator::kMaxFontSize);
    }
  } else if (name == "color" && (tag.closing || hasValue)) {
    tag.kind = TagKind::Colour;
    if (!tag.closing) {
      const auto colour = ParseColourValue(value);
      if (!colour) return std::nullopt;
      tag.value.color = *colour;
    }
  } else {
    return std::nullopt;
  }
  return tag;
}

// The text's characters with their styles; markup taken out when rich text is on.
std::vector<StyledChar> ReadStyled(std::string_view text, Color color, bool richText, std::vector<Style>& styles) {
  // The cut is made in bytes and may split a character, whose remaining bytes then decode to
  // U+FFFD.
  text = text.substr(0, std::min(text.size(), TextGenerator::kMaxLaidOutBytes));
  // Style 0 is there even for empty text, so later stages can index styles without a check.
  styles.assign(1, Style{color, 0});
  std::vector<StyledChar> out;
  out.reserve(text.size());
  // The open tags, innermost last; each remembers the style index in force before it.
  struct Open {
    TagKind kind;
    int before;
  };
  std::vector<Open> open;
  int style = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (richText && text[i] == '<') {
      if (auto tag = ReadTag(text, i, styles[static_cast<std::size_t>(style)])) {
        i += tag->length;
        if (!tag->closing) {
          // Bold and italic are recorded too, although they change no style, so that their closing
          // tags find a match.
          open.push_back({tag->kind, style});
          if (tag->kind == TagKind::Size || tag->kind == TagKind::Colour) {
            styles.push_back(tag->value);
            style = static_cast<int>(styles.size()) - 1;
          }
        } else {
          // Close the innermost tag of that kind (and what was opened inside it).
          for (std::size_t k = open.size(); k-- > 0;)
            if (open[k].kind == tag->kind) {
              // Ends the tags opened inside as well. If a size tag was opened within a colour tag,
              // closing the colour restores the style before both, and the later closing size tag
              // finds nothing open.
              style = open[k].before;
              open.resize(k);
              break;
            }
        }
        continue;
      }
    }
    // Also reached by a '<' that starts no known tag: it becomes an ordinary character and reading
    // goes on right after it.
    out.push_back({DecodeUtf8(text, i), style});
  }
  return out;
}

// ---- shaping and lines

struct ShapedGlyph {
  uint32_t index;
  float advance;          // in font units
  float xOffset, yOffset;  // font units
  int style;
  bool breakAfter;  // a space: a line may end here, and the glyph is dropped at the end
};

struct Paragraph {
  std::vector<ShapedGlyph> glyphs;
  int firstStyle = 0;  // for an empty paragraph's size
};

// U+200B is the zero-width space and U+3000 the ideographic space. The no-break space U+00A0 is
// not listed, so it is handled like a letter.
bool IsBreak(char32_t cp) { return cp == ' ' || cp == '\t' || cp == 0x200B || cp == 0x3000; }

// Appends the glyphs of each run to the last paragraph. One paragraph exists from the start and
// each line feed opens another, so empty text gives one empty paragraph and a trailing line feed
// adds one.
std::vector<Paragraph> Shape(const FontState& font, const std::vector<StyledChar>& chars) {
  std::vector<Paragraph> paragraphs(1);
  hb_buffer_t* buffer = hb_buffer_create();
  std::size_t i = 0;
  while (i <= chars.size()) {
    if (i == chars.size()) break;
    if (chars[i].cp == '\n') {
      paragraphs.emplace_back();
      // Matters when the paragraph stays empty: its line height then comes from the style of the
      // character after the line feed.
      paragraphs.back().firstStyle = i + 1 < chars.size() ? chars[i + 1].style : chars[i].style;
      ++i;
      continue;
    }
    if (paragraphs.back().glyphs.empty()) paragraphs.back().firstStyle = chars[i].style;
    // One run: the characters up to the next line end or change of style.
    std::size_t end = i;
    while (end < chars.size() && chars[end].cp != '\n' && chars[end].style == chars[i].style) ++end;
    hb_buffer_clear_contents(buffer);
    // The cluster number is the character's position in the run, which leads from each shaped
    // glyph back to its character below.
    for (std::size_t k = i; k < end; ++k) {
      const char32_t cp = chars[k].cp == '\t' || chars[k].cp == '\r' ? U' ' : chars[k].cp;
      hb_buffer_add(buffer, static_cast<hb_codepoint_t>(cp), static_cast<unsigned>(k - i));
    }
    hb_buffer_set_content_type(buffer, HB_BUFFER_CONTENT_TYPE_UNICODE);
    hb_buffer_guess_segment_properties(buffer);
    // Lines run left to right whatever the script: the rasteriser places glyphs in order.
    hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
    hb_shape(font.shaper, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    auto& glyphs = paragraphs.back().glyphs;
    for (unsigned g = 0; g < count; ++g) {
      // Looks up the original character, not the substituted one, so a tab shaped as a space still
      // allows a break.
      const char32_t cp = chars[i + infos[g].cluster].cp;
      glyphs.push_back({infos[g].codepoint, static_cast<float>(positions[g].x_advance),
                        static_cast<float>(positions[g].x_offset), static_cast<float>(positions[g].y_offset),
                        chars[i].style, IsBreak(cp)});
    }
    i = end;
  }
  hb_buffer_destroy(buffer);
  return paragraphs;
}

// The range includes the spaces at the end, so the lines cover a paragraph without gaps, while
// width leaves those spaces out.
struct Line {
  std::size_t paragraph, begin, end;  // glyphs [begin, end) of the paragraph
  float width = 0;                    // without the spaces it ends with
  float size = 0;                     // the largest font size on it
};

struct Shaped {
  std::vector<Style> styles;
  std::vector<Paragraph> paragraphs;
};

// A size tag wins over baseSize, so best fit resizes just the text outside such tags.
float SizeOf(const Shaped& shaped, int style, int baseSize) {
  const int own = shaped.styles[static_cast<std::size_t>(style)].size;
  return static_cast<float>(own > 0 ? own : baseSize);
}

// Greedy lines at `size`; `maxWidth` < 0 does not wrap.
std::vector<Line> BreakLines(const FontState& font, const Shaped& shaped, int size, float maxWidth) {
  std::vector<Line> lines;
  const float perUnit = 1.0f / font.unitsPerEm;
  for (std::size_t p = 0; p < shaped.paragraphs.size(); ++p) {
    const auto& glyphs = shaped.paragraphs[p].glyphs;
    const auto advance = [&](std::size_t g) { return glyphs[g].advance * perUnit * SizeOf(shaped, glyphs[g].style, size); };
    std::size_t begin = 0;
    float width = 0;
    std::optional<std::size_t> lastBreak;
    float widthAtBreak = 0;  // the line's width before that space
    const auto emit = [&](std::size_t end, float lineWidth) {
      Line line{p, begin, end, lineWidth, 0};
      for (std::size_t g = begin; g < end; ++g) line.size = std::max(line.size, SizeOf(shaped, glyphs[g].style, size));
      if (begin == end) line.size = SizeOf(shaped, shaped.paragraphs[p].firstStyle, size);
      lines.push_back(line);
    };
    for (std::size_t g = 0; g < glyphs.size(); ++g) {
      const float a = advance(g);
      if (glyphs[g].breakAfter) {
        // In a row of spaces the first one records the width, so all of them are left out when the
        // line ends there. Spaces are not tested against maxWidth; the next other glyph triggers
        // the wrap.
        if (!lastBreak || *lastBreak + 1 != g) widthAtBreak = width;
        lastBreak = g;
        width += a;
        continue;
      }
      // The test g > begin gives each line at least one glyph, even at width 0. With advances of
      // 10 and a width of 45, "aa bb" overflows at the second b (40 + 10): the line ends after the
      // space with width 20, and the first b carries 10 to the next line.
      if (maxWidth >= 0 && width + a > maxWidth && g > begin) {
        if (lastBreak && *lastBreak >= begin) {
          float after = 0;
          for (std::size_t k = *lastBreak + 1; k < g; ++k) after += advance(k);
          emit(*lastBreak + 1, widthAtBreak);
          begin = *lastBreak + 1;
          width = after;
          lastBreak.reset();
          // The carried part may still leave no room for this glyph: 20 carried plus a glyph of 30
          // exceeds a width of 40, so the word is split here.
          if (width + a > maxWidth && g > begin) {
            emit(g, width);
            begin = g;
            width = 0;
          }
        } else {
          emit(g, width);
          begin = g;
          width = 0;
        }
      }
      width += a;
    }
    // Trailing spaces take no width.
    float trailing = 0;
    for (std::size_t g = glyphs.size(); g-- > begin && glyphs[g].breakAfter;) trailing += advance(g);
    // Runs for an empty paragraph too, so a blank line counts as a line with its own height.
    emit(glyphs.size(), width - trailing);
  }
  return lines;
}

// With a face height of 1200, 1000 units per em, size 20 and spacing 1.5, this gives 20 * 1200 /
// 1000 * 1.5 = 36.
float LineHeightOf(const FontState& font, float size, float lineSpacing) {
  return size * font.height / font.unitsPerEm * lineSpacing;
}

float HeightOf(const FontState& font, const std::vector<Line>& lines, float lineSpacing) {
  float height = 0;
  for (const auto& line : lines) height += LineHeightOf(font, line.size, lineSpacing);
  return height;
}

float WidthOf(const std::vector<Line>& lines) {
  float width = 0;
  for (const auto& line : lines) width = std::max(width, line.width);
  return width;
}

// The colour affects nothing but the styles, which is why the measuring methods can pass white.
Shaped ShapeText(const FontState& font, std::string_view text, Color color, bool richText) {
  Shaped shaped;
  const auto chars = ReadStyled(text, color, richText, shaped.styles);
  shaped.paragraphs = Shape(font, chars);
  return shaped;
}

int ClampSize(int size) { return std::clamp(size, 0, TextGenerator::kMaxFontSize); }

// Settings as read from content may hold anything: spacing and extents are kept finite.
TextGenerationSettings Sane(TextGenerationSettings s) {
  // NaN and infinity take the fallback, so an infinite extent becomes 0, not the upper limit.
  // Negative numbers become 0.
  const auto finite = [](float v, float otherwise, float high) { return std::isfinite(v) ? std::clamp(v, 0.0f, high) : otherwise; };
  s.lineSpacing = finite(s.lineSpacing, 1, 100);
  s.extents = {finite(s.extents.x, 0, 1e6f), finite(s.extents.y, 0, 1e6f)};
  return s;
}

float WrapWidth(const TextGenerationSettings& s) {
  return s.horizontalOverflow == HorizontalWrapMode::Wrap ? std::max(0.0f, s.extents.x) : -1.0f;
}

// Tests both extents whatever the overflow modes are. The width can fail even with wrapping, since
// a single glyph wider than the rectangle still gets a line.
bool Fits(const FontState& font, const Shaped& shaped, int size, const TextGenerationSettings& s) {
  const auto lines = BreakLines(font, shaped, size, WrapWidth(s));
  return HeightOf(font, lines, s.lineSpacing) <= s.extents.y && WidthOf(lines) <= s.extents.x;
}

}  // namespace

bool Font::Load(std::string_view path, std::string& error) {
  FontState& state = fontState.Get();
  state.Clear();
  state.triedShipped = true;
  const std::string file(path);
  if (FT_Init_FreeType(&state.library) != 0) {
    error = "Font: FreeType could not start to read " + file;
    return false;
  }
  if (FT_New_Face(state.library, file.c_str(), 0, &state.face) != 0 || !FT_IS_SCALABLE(state.face)) {
    error = "Font: cannot read the font file " + file;
    state.Clear();
    return false;
  }
  // HarfBuzz reads the file itself instead of going through the FreeType face. Both open face 0,
  // so their glyph indices agree.
  hb_blob_t* blob = hb_blob_create_from_file_or_fail(file.c_str());
  if (!blob) {
    error = "Font: cannot read the font file " + file;
    state.Clear();
    return false;
  }
  hb_face_t* face = hb_face_create(blob, 0);
  // The HarfBuzz face keeps a reference to the blob, and the font one to the face, so the local
  // references can be dropped and state.shaper keeps both alive.
  hb_blob_destroy(blob);
  state.shaper = hb_font_create(face);
  hb_face_destroy(face);
  // At least 1, because the layout divides by it.
  state.unitsPerEm = std::max<float>(1, state.face->units_per_EM);
  state.height = static_cast<float>(state.face->height);
  state.ascender = static_cast<float>(state.face->ascender);
  // Positions in font units: the layout scales them per run's size, unhinted.
  hb_font_set_scale(state.shaper, static_cast<int>(state.unitsPerEm), static_cast<int>(state.unitsPerEm));
  state.path = file;
  return true;
}

// Unlike the metric getters below, this does not load the shipped font.
bool Font::loaded() { return fontState.Get().face != nullptr; }
const std::string& Font::path() { return fontState.Get().path; }
float Font::lineHeightPerSize() {
  const FontState* font = CurrentFont();
  return font ? font->height / font->unitsPerEm : 0;
}
float Font::ascentPerSize() {
  const FontState* font = CurrentFont();
  return font ? font->ascender / font->unitsPerEm : 0;
}
// The world's FontState keeps ownership and the next Font::Load frees the face, so fetch it again
// after a load.
void* Font::freeTypeFace() {
  FontState* font = CurrentFont();
  return font ? font->face : nullptr;
}

float TextGenerator::LineHeight(int fontSize, float lineSpacing) {
  const FontState* font = CurrentFont();
  return font ? LineHeightOf(*font, static_cast<float>(ClampSize(fontSize)), Sane({.lineSpacing = lineSpacing}).lineSpacing) : 0;
}

float TextGenerator::PreferredWidth(std::string_view text, const TextGenerationSettings& given) {
  const TextGenerationSettings settings = Sane(given);
  const FontState* font = CurrentFont();
  if (!font) return 0;
  const Shaped shaped = ShapeText(*font, text, Color::white, settings.richText);
  return WidthOf(BreakLines(*font, shaped, ClampSize(settings.fontSize), -1));
}

float TextGenerator::PreferredHeight(std::string_view text, const TextGenerationSettings& given) {
  const TextGenerationSettings settings = Sane(given);
  const FontState* font = CurrentFont();
  if (!font) return 0;
  const Shaped shaped = ShapeText(*font, text, Color::white, settings.richText);
  return HeightOf(*font, BreakLines(*font, shaped, ClampSize(settings.fontSize), WrapWidth(settings)), settings.lineSpacing);
}

TextLayout TextGenerator::Generate(std::string_view text, Color color, const TextGenerationSettings& given) {
  const TextGenerationSettings s = Sane(given);
  TextLayout layout;
  const FontState* font = CurrentFont();
  if (!font) return layout;
  const Shaped shaped = ShapeText(*font, text, color, s.richText);
  int size = ClampSize(s.fontSize);
  if (s.bestFit) {
    // The largest size that fits, searched between the bounds (the smallest when none does).
    int low = ClampSize(std::min(s.minSize, s.maxSize)), high = ClampSize(std::max(s.minSize, s.maxSize));
    size = low;
    // Assumes that if a size fits, smaller ones do too. With bounds 10 and 40 and 23 the largest
    // that fits, it tries 25, 17, 21, 23 and 24 and ends with 23.
    while (low <= high) {
      const int mid = low + (high - low) / 2;
      if (Fits(*font, shaped, mid, s)) size = mid, low = mid + 1;
      else high = mid - 1;
    }
  }
  layout.fontSize = size;
  std::vector<Line> lines = BreakLines(*font, shaped, size, WrapWidth(s));
  if (s.verticalOverflow == VerticalWrapMode::Truncate) {
    float height = 0;
    std::size_t kept = 0;
    while (kept < lines.size()) {
      const float next = height + LineHeightOf(*font, lines[kept].size, s.lineSpacing);
      if (next > s.extents.y + 0.001f) break;
      height = next;
      ++kept;
    }
    lines.resize(kept);
  }
  layout.lineCount = static_cast<int>(lines.size());
  layout.width = WidthOf(lines);
  layout.height = HeightOf(*font, lines, s.lineSpacing);
  const int anchor = static_cast<int>(s.alignment);
  // MiddleRight is 5: 5 % 3 = 2 gives column 1, and 5 / 3 = 1 gives row 0.5. The clamp keeps
  // values outside the enum on this grid.
  const float column = static_cast<float>(std::clamp(anchor, 0, 8) % 3) * 0.5f;  // 0 left, 0.5 centre, 1 right
  const float row = static_cast<float>(std::clamp(anchor, 0, 8) / 3) * 0.5f;
  const float perUnit = 1.0f / font->unitsPerEm;
  // Uses the height after truncation. It is negative when overflowing text is aligned to the
  // middle or bottom, which then starts above the rectangle.
  float top = (s.extents.y - layout.height) * row;
  for (const auto& line : lines) {
    const float lineHeight = LineHeightOf(*font, line.size, s.lineSpacing);
    // Half of the extra spacing goes above the text. For size 20, natural height 24, line height
    // 36 and an ascent of 18, the baseline is at top + 6 + 18.
    const float baseline = top + (lineHeight - LineHeightOf(*font, line.size, 1)) / 2 + line.size * font->ascender * perUnit;
    float x = (s.extents.x - line.width) * column;
    const auto& glyphs = shaped.paragraphs[line.paragraph].glyphs;
    for (std::size_t g = line.begin; g < line.end; ++g) {
      const float glyphSize = SizeOf(shaped, glyphs[g].style, size);
      const float scale = glyphSize * perUnit;
      // A space yields no glyph but still moves the pen. HarfBuzz offsets grow upwards and y grows
      // downwards here, hence the minus.
      if (!glyphs[g].breakAfter)
        layout.glyphs.push_back({glyphs[g].index, x + glyphs[g].xOffset * scale, baseline - glyphs[g].yOffset * scale,
                                 glyphSize, shaped.styles[static_cast<std::size_t>(glyphs[g].style)].color});
      x += glyphs[g].advance * scale;
    }
    top += lineHeight;
  }
  return layout;
}

}  // namespace engine
