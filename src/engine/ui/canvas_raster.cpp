/*
 * Draws the current world's UI canvases in software with Cairo, as raw pixels, PNG bytes or a
 * screenshot file. All three outputs come from DrawSurface, which picks the size, paints the clear
 * colour, gathers and sorts the root canvases and hands them to a Painter. The Painter descends
 * each hierarchy, passing rectangle and alpha down as arguments and keeping clips in Cairo's saved
 * state. Sprites and textures become named boxes, and a camera's render texture becomes flat boxes
 * for its renderers. Inactive subtrees are skipped in every walk.
 */
#include "engine/ui/canvas_raster.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <unordered_set>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/core/world_local.h"
#include "engine/render/camera.h"
#include "engine/render/render_settings.h"
#include "engine/render/renderer.h"
#include "engine/ui/text_layout.h"
#include "engine/ui/ui.h"

namespace engine {

namespace {

// Cairo's own copy of the font: it owns the face it draws with and frees it when it lets the
// font go (which may be after this world ends), so the world's measuring face is never shared.
struct CairoFontState {
  cairo_font_face_t* face = nullptr;
  std::string path;
  CairoFontState() = default;
  CairoFontState(const CairoFontState&) = delete;
  CairoFontState& operator=(const CairoFontState&) = delete;
  ~CairoFontState() {
    if (face) cairo_font_face_destroy(face);
  }
};

WorldLocal<CairoFontState> cairoFont;
// Cairo tells user data keys apart by address, so this must be one object with static lifetime;
// its content does not matter.
const cairo_user_data_key_t kFaceKey{};

struct OwnedFace {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
};

// Runs as Cairo's destroy callback once the last reference to the font face is gone. The face must
// go before its library, because FT_Done_FreeType also discards the faces still open in it.
void FreeOwnedFace(void* data) {
  auto* owned = static_cast<OwnedFace*>(data);
  if (owned->face) FT_Done_Face(owned->face);
  if (owned->library) FT_Done_FreeType(owned->library);
  delete owned;
}

// Returns a face that the state owns, so callers must not destroy it; null means that text is left
// out. The face is kept until Font::path() changes.
cairo_font_face_t* DrawingFont() {
  if (!Font::freeTypeFace()) return nullptr;  // loads the shipped font when none is
  CairoFontState& state = cairoFont.Get();
  if (state.face && state.path == Font::path()) return state.face;
  // This gives up only the state's own reference. Cairo may still hold the face in its caches, and
  // the FreeType data lives on until it lets go.
  if (state.face) cairo_font_face_destroy(state.face), state.face = nullptr;
  auto owned = std::make_unique<OwnedFace>();
  if (FT_Init_FreeType(&owned->library) != 0) return nullptr;
  if (FT_New_Face(owned->library, Font::path().c_str(), 0, &owned->face) != 0) {
    // The unique_ptr alone would delete just the struct and leave the FreeType library open, so
    // the failure paths go through FreeOwnedFace.
    FreeOwnedFace(owned.release());
    return nullptr;
  }
  cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(owned->face, 0);
  if (cairo_font_face_set_user_data(face, &kFaceKey, owned.get(), &FreeOwnedFace) != CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(face);
    FreeOwnedFace(owned.release());
    return nullptr;
  }
  // From here the user data owns the struct. Keeping it in the unique_ptr as well would free it
  // twice.
  owned.release();
  state.face = face;
  state.path = Font::path();
  return face;
}

// Every root object of the loaded scenes, the persistent scene's last.
std::vector<GameObject*> Roots() {
  World& world = World::Current();
  std::vector<GameObject*> roots, some;
  for (int i = 0; i < world.sceneCount(); ++i) {
    const Scene scene = world.GetSceneAt(i);
    if (!scene.isLoaded()) continue;
    scene.GetRootGameObjects(some);
    roots.insert(roots.end(), some.begin(), some.end());
  }
  world.persistentScene().GetRootGameObjects(some);
  roots.insert(roots.end(), some.begin(), some.end());
  return roots;
}

// Goes depth first, parents before children. When visit returns false the object's children are
// skipped, but its siblings are still visited, so a visitor that wants to stop altogether has to
// keep returning false.
template <class Visit>
void VisitActive(GameObject* object, Visit& visit) {
  if (!object->activeInHierarchy()) return;
  if (!visit(object)) return;
  Transform* t = object->transform();
  for (int i = 0; i < t->childCount(); ++i) VisitActive(t->GetChild(i)->gameObject(), visit);
}

// Null for an object without a Canvas and for a canvas nested below another one. Nested canvases
// are therefore drawn as ordinary elements of their root, not a second time on their own.
const Canvas* RootCanvasOf(const GameObject* object) {
  const auto* canvas = object->GetComponent<Canvas>();
  if (!canvas) return nullptr;
  for (Transform* up = object->transform()->parent(); up; up = up->parent())
    if (up->gameObject()->GetComponent<Canvas>()) return nullptr;
  return canvas;
}

// The main camera counts only if it draws to the screen. Otherwise the first camera without a
// target texture gives the colour, and with none the picture starts black.
Color ClearColour() {
  Camera* camera = Camera::main();
  if (!camera || camera->targetTexture) {
    camera = nullptr;
    for (Camera* c : Camera::allCameras())
      if (!c->targetTexture) {
        camera = c;
        break;
      }
  }
  return camera ? camera->backgroundColor : Color::black;
}

// NaN and both infinities give 0, so an infinite alpha hides the drawing instead of making it
// opaque. The finite test comes first because std::clamp would pass a NaN through.
float Clamp01(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

void SetColour(cairo_t* cr, Color c, float alpha) {
  cairo_set_source_rgba(cr, Clamp01(c.r), Clamp01(c.g), Clamp01(c.b), Clamp01(c.a) * Clamp01(alpha));
}

bool IsEnabled(const Behaviour* b) { return b && b->enabled(); }

bool Finite(const Rect& r) {
  return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}

// Paints canvases onto one Cairo context that it does not own. Methods that change the transform,
// clip or font wrap that in cairo_save and cairo_restore, so siblings start from the same state;
// colour and line width are set before each use instead.
class Painter {
 public:
  explicit Painter(cairo_t* cr) : cr_(cr) {}

  void DrawRootCanvas(GameObject* root, const Canvas& canvas, Vector2 picture) {
    const Vector2 size = CanvasRasterizer::CanvasSize(canvas);
    if (size.x <= 0 || size.y <= 0) return;
    cairo_save(cr_);
    // The canvas in its own units, y up, onto the picture's pixels.
    cairo_translate(cr_, 0, picture.y);
    // The negative y scale turns y up into Cairo's y down. An 800x600 canvas on a 1920x1080
    // picture scales by 2.4 and -1.8, so its corner (0, 0) lands at pixel (0, 1080) and (800, 600)
    // at (1920, 0).
    cairo_scale(cr_, picture.x / size.x, -picture.y / size.y);
    DrawObject(root, {0, 0, size.x, size.y}, 1);
    cairo_restore(cr_);
  }

 private:
  // The parent's rectangle comes in and the object's own goes on to its children. Its graphics are
  // painted before the children, which therefore cover it.
  void DrawObject(GameObject* object, Rect rect, float alpha) {
    if (!object->activeInHierarchy() || !Finite(rect)) return;
    // A root canvas keeps the full rectangle it was given, and an object without a RectTransform
    // passes its parent's on unchanged.
    if (const auto* own = object->GetComponent<RectTransform>(); own && !RootCanvasOf(object)) rect = own->LayOutUnder(rect);
    if (const auto* group = object->GetComponent<CanvasGroup>(); group && group->enabled()) alpha *= group->alpha();
    // Alpha only multiplies down the tree here, so nothing below a fully transparent group needs a
    // visit. Groups of 0.5 inside 0.5 leave 0.25.
    if (alpha <= 0) return;
    const auto* mask = object->GetComponent<Mask>();
    const bool masks = (mask && mask->enabled()) || IsEnabled(object->GetComponent<RectMask2D>());
    // A Mask with showMaskGraphic off still clips its children; only its own image is left out.
    if (const auto* image = object->GetComponent<Image>(); image && image->enabled() && !(masks && mask && !mask->showMaskGraphic))
      DrawImage(rect, image->color, image->sprite, alpha);
    if (const auto* raw = object->GetComponent<RawImage>(); raw && raw->enabled()) DrawRawImage(rect, *raw, alpha);
    if (const auto* text = object->GetComponent<Text>(); text && text->enabled()) DrawText(rect, *text, alpha);

    bool clips = masks || viewports_.contains(object);
    if (const auto* scroll = object->GetComponent<ScrollRect>(); scroll && scroll->enabled()) {
      // The viewport is usually a descendant, so it is noted here and clips its own children when
      // the walk reaches it. Without one, the scroll object clips for itself. This has to happen
      // before the children are drawn.
      if (auto* viewport = scroll->viewport.Get()) viewports_.insert(viewport->gameObject());
      else clips = true;
    }
    Transform* t = object->transform();
    if (t->childCount() == 0) return;
    cairo_save(cr_);
    // The clip starts after the object's own graphics and so affects the children alone. Cairo
    // intersects it with the clips already in force, so nested masks narrow each other, and the
    // restore below lifts it for the next sibling.
    if (clips) {
      cairo_rectangle(cr_, rect.x, rect.y, rect.width, rect.height);
      cairo_clip(cr_);
    }
    for (int i = 0; i < t->childCount(); ++i) DrawObject(t->GetChild(i)->gameObject(), rect, alpha);
    cairo_restore(cr_);
  }

  void FillRect(const Rect& r, Color colour, float alpha) {
    SetColour(cr_, colour, alpha);
    cairo_rectangle(cr_, r.x, r.y, r.width, r.height);
    cairo_fill(cr_);
  }

  // A picture that content does not hold: its rectangle, outlined, with its name.
  void DrawNamed(const Rect& r, Color colour, const std::string& name, float alpha) {
    FillRect(r, colour, alpha);
    // Weighted brightness chooses black or white ink. Yellow (1, 1, 0) gives 0.89 and gets black;
    // pure blue gives 0.11 and gets white.
    const float luminance = 0.3f * colour.r + 0.59f * colour.g + 0.11f * colour.b;
    const Color ink = luminance > 0.5f ? Color{0, 0, 0, 0.8f} : Color{1, 1, 1, 0.8f};
    SetColour(cr_, ink, alpha * Clamp01(colour.a));
    cairo_set_line_width(cr_, 1);
    // The stroke lies centred on its path, so half a unit of inset keeps the one-unit outline
    // within the rectangle. The max keeps the size from turning negative when the box is narrower
    // than one unit.
    cairo_rectangle(cr_, r.x + 0.5, r.y + 0.5, std::max(0.0f, r.width - 1), std::max(0.0f, r.height - 1));
    cairo_stroke(cr_);
    TextGenerationSettings s;
    // The name takes 40% of the height within 1 to 14: a box 30 high gets size 12, one 50 high
    // would get 20 and is held at 14.
    s.fontSize = static_cast<int>(std::clamp(r.height * 0.4f, 1.0f, 14.0f));
    s.richText = false;
    s.alignment = TextAnchor::MiddleCenter;
    s.extents = {r.width, r.height};
    // The name's colour carries the box's own alpha, while the inherited alpha is applied by
    // DrawLayout; putting it in both places would fade the text twice.
    DrawLayout(r, TextGenerator::Generate(name, Color{ink.r, ink.g, ink.b, ink.a * Clamp01(colour.a)}, s), alpha);
  }

  void DrawImage(const Rect& r, Color colour, const std::string& sprite, float alpha) {
    if (sprite.empty()) FillRect(r, colour, alpha);
    else DrawNamed(r, colour, sprite, alpha);
  }

  void DrawRawImage(const Rect& r, const RawImage& raw, float alpha) {
    if (raw.renderTexture) {
      // The first camera that targets the texture supplies the view. If none does, the rectangle
      // is filled black with the image's own alpha.
      for (Camera* camera : Camera::allCameras())
        if (camera->targetTexture == raw.renderTexture) return DrawCameraView(r, *camera, raw.color, alpha);
      return FillRect(r, Color::black, alpha * raw.color.a);
    }
    if (!raw.texture.empty()) return DrawNamed(r, raw.color, raw.texture, alpha);
    FillRect(r, raw.color, alpha);
  }

  // The camera's view, flat-shaded: each renderer's bounds as the box of its projected
  // corners, far ones first, over the camera's clear colour.
  void DrawCameraView(const Rect& r, const Camera& camera, Color tint, float alpha) {
    // At least 1, since the box coordinates are divided by these sizes below.
    const float width = static_cast<float>(std::max(1, camera.pixelWidth()));
    const float height = static_cast<float>(std::max(1, camera.pixelHeight()));
    cairo_save(cr_);
    cairo_rectangle(cr_, r.x, r.y, r.width, r.height);
    cairo_clip(cr_);
    FillRect(r, camera.backgroundColor * tint, alpha);
    struct Box {
      float depth;
      Rect screen;
      Color colour;
    };
    std::vector<Box> boxes;
    auto collect = [&](GameObject* object) {
      // Only the object's own layer is hidden. Returning true lets its children be tested against
      // the mask on their own layers.
      if (((1 << (object->layer() & 31)) & camera.cullingMask) == 0) return true;
      std::vector<Renderer*> renderers;
      object->GetComponents(renderers);
      for (const Renderer* renderer : renderers) {
        if (!renderer->enabled()) continue;
        const Bounds b = renderer->bounds();
        float xMin = INFINITY, yMin = INFINITY, xMax = -INFINITY, yMax = -INFINITY;
        bool seen = false;
        // The bits of corner choose min or max on x, y and z: 5 is binary 101, so max x, min y,
        // max z.
        for (int corner = 0; corner < 8; ++corner) {
          const Vector3 p{corner & 1 ? b.max().x : b.min().x, corner & 2 ? b.max().y : b.min().y,
                          corner & 4 ? b.max().z : b.min().z};
          const Vector3 s = camera.WorldToScreenPoint(p);
          // Corners at or before the near plane are dropped, as their projection would not be
          // usable. A box that crosses the plane is drawn from the corners that remain. The
          // negated comparison also rejects a NaN depth.
          if (!(s.z > camera.nearClipPlane) || !std::isfinite(s.x) || !std::isfinite(s.y)) continue;
          seen = true;
          xMin = std::min(xMin, s.x), yMin = std::min(yMin, s.y), xMax = std::max(xMax, s.x), yMax = std::max(yMax, s.y);
        }
        if (!seen) continue;
        // Sorting uses the centre's depth, which can be negative while some corners are still in
        // view; the shade below clamps it for that reason.
        const float depth = camera.WorldToScreenPoint(b.center).z;
        const auto material = renderer->sharedMaterial();
        Color colour = material && material->HasProperty("_Color") ? material->GetColor("_Color") : Color{0.7f, 0.7f, 0.7f, 1};
        // Nearer boxes lighter, so that overlapping ones part.
        const float shade = 0.55f + 0.45f / (1.0f + std::max(0.0f, depth) * 0.05f);
        colour = {colour.r * shade, colour.g * shade, colour.b * shade, 1};
        boxes.push_back({depth, Rect::MinMaxRect(xMin, yMin, xMax, yMax), colour});
      }
      return true;
    };
    for (GameObject* root : Roots()) VisitActive(root, collect);
    // There is no depth buffer, so far boxes must be painted first. The stable sort leaves boxes
    // of equal depth in hierarchy order.
    std::stable_sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) { return a.depth > b.depth; });
    for (const Box& box : boxes) {
      // Camera pixels are rescaled to the image's rectangle. With a camera 200 wide and an image
      // at x 10, 100 wide, a box at 50 lands at 10 + 50 / 200 * 100 = 35. Both sides have y up, so
      // nothing is flipped.
      const Rect onto{r.x + box.screen.x / width * r.width, r.y + box.screen.y / height * r.height,
                      box.screen.width / width * r.width, box.screen.height / height * r.height};
      FillRect(onto, box.colour * tint, alpha);
      SetColour(cr_, Color{0, 0, 0, 0.6f}, alpha);
      cairo_set_line_width(cr_, 1);
      cairo_rectangle(cr_, onto.x, onto.y, onto.width, onto.height);
      cairo_stroke(cr_);
    }
    cairo_restore(cr_);
  }

  void DrawText(const Rect& r, const Text& text, float alpha) {
    TextGenerationSettings s = text.generationSettings();
    // The layout must wrap and align within the rectangle computed by this walk, so it replaces
    // the extents that came with the settings.
    s.extents = {r.width, r.height};
    DrawLayout(r, TextGenerator::Generate(text.text, text.color, s), alpha);
  }

  // Glyph positions are from the rectangle's top left, y down: drawn in a y-down frame.
  void DrawLayout(const Rect& r, const TextLayout& layout, float alpha) {
    if (layout.glyphs.empty()) return;
    cairo_font_face_t* face = DrawingFont();
    if (!face) return;
    cairo_save(cr_);
    // In canvas units the top edge is r.y + r.height. The second flip cancels the one from
    // DrawRootCanvas, without which the glyphs would stand upside down.
    cairo_translate(cr_, r.x, r.y + r.height);
    cairo_scale(cr_, 1, -1);
    cairo_set_font_face(cr_, face);
    cairo_font_options_t* options = cairo_font_options_create();
    // With hinting off the outlines keep their shape at any canvas scale and stay in step with the
    // positions from the layout.
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_set_font_options(cr_, options);
    cairo_font_options_destroy(options);
    std::vector<cairo_glyph_t> run;
    std::size_t begin = 0;
    while (begin < layout.glyphs.size()) {
      const LaidOutGlyph& first = layout.glyphs[begin];
      std::size_t end = begin;
      run.clear();
      // Glyphs that follow each other with the same size and bitwise equal colour go out in one
      // call: sizes 14, 14, 20 make two runs. The first glyph always matches itself, so each pass
      // of the outer loop moves forward.
      while (end < layout.glyphs.size() && layout.glyphs[end].size == first.size &&
             std::memcmp(&layout.glyphs[end].color, &first.color, sizeof(Color)) == 0) {
        run.push_back({layout.glyphs[end].index, layout.glyphs[end].x, layout.glyphs[end].y});
        ++end;
      }
      cairo_set_font_size(cr_, first.size);
      SetColour(cr_, first.color, alpha);
      cairo_show_glyphs(cr_, run.data(), static_cast<int>(run.size()));
      begin = end;
    }
    cairo_restore(cr_);
  }

  cairo_t* cr_;
  std::unordered_set<const GameObject*> viewports_;
};

// Cairo hands over the PNG in pieces, so each call appends to the string behind closure.
cairo_status_t AppendPng(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

// The returned surface is finished and flushed, ready for reading; its deleter releases it on
// every path in the callers.
Surface DrawSurface() {
  const Vector2 size = CanvasRasterizer::PictureSize();
  // Clamped so that a zero or huge size still gives a usable image. Canvases are stretched to the
  // clamped size: 10000x5000 becomes 8192x5000 with everything narrower, not cut off.
  const int width = std::clamp(static_cast<int>(size.x), 1, 8192), height = std::clamp(static_cast<int>(size.y), 1, 8192);
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height), &cairo_surface_destroy);
  cairo_t* cr = cairo_create(surface.get());
  const Color clear = ClearColour();
  cairo_set_source_rgb(cr, Clamp01(clear.r), Clamp01(clear.g), Clamp01(clear.b));
  cairo_paint(cr);
  Painter painter(cr);
  std::vector<std::pair<GameObject*, const Canvas*>> canvases;  // in hierarchy order
  auto visit = [&](GameObject* object) {
    // A disabled root canvas lets the walk go on below it, but canvases nested there still have a
    // Canvas above them and are not taken as roots.
    if (const Canvas* canvas = RootCanvasOf(object); canvas && canvas->enabled()) {
      canvases.emplace_back(object, canvas);
      return false;  // its children are the canvas's
    }
    return true;
  };
  for (GameObject* root : Roots()) VisitActive(root, visit);
  // Later drawn over earlier: overlays over the others, then the higher sorting order.
  std::stable_sort(canvases.begin(), canvases.end(), [](const auto& a, const auto& b) {
    const bool aOverlay = a.second->renderMode == RenderMode::ScreenSpaceOverlay;
    const bool bOverlay = b.second->renderMode == RenderMode::ScreenSpaceOverlay;
    // When only one is an overlay, the other sorts first whatever its order: a camera canvas with
    // sortingOrder 10 stays beneath an overlay with 0. Equal canvases keep their hierarchy order.
    if (aOverlay != bOverlay) return bOverlay;
    return a.second->sortingOrder < b.second->sortingOrder;
  });
  for (const auto& [object, canvas] : canvases)
    painter.DrawRootCanvas(object, *canvas, {static_cast<float>(width), static_cast<float>(height)});
  cairo_destroy(cr);
  // Cairo requires a flush before the pixel memory is read directly, as Draw does.
  cairo_surface_flush(surface.get());
  return surface;
}

}  // namespace

// The first active root canvas that scales with the screen size, with a reference resolution of at
// least 1 on both axes, decides. Without one, the picture has the screen's size.
Vector2 CanvasRasterizer::PictureSize() {
  Vector2 size{static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
  bool found = false;
  auto visit = [&](GameObject* object) {
    // VisitActive cannot be stopped from inside, so after a match the rest of the walk is turned
    // away here and the first canvas found keeps its say.
    if (found) return false;
    if (!RootCanvasOf(object)) return true;
    if (const auto* scaler = object->GetComponent<CanvasScaler>();
        scaler && scaler->uiScaleMode == CanvasScaleMode::ScaleWithScreenSize && scaler->referenceResolution.x >= 1 &&
        scaler->referenceResolution.y >= 1) {
      size = scaler->referenceResolution;
      found = true;
    }
    return false;
  };
  for (GameObject* root : Roots()) VisitActive(root, visit);
  return size;
}

Vector2 CanvasRasterizer::CanvasSize(const Canvas& canvas) {
  if (const auto* scaler = canvas.GetComponent<CanvasScaler>();
      scaler && scaler->uiScaleMode == CanvasScaleMode::ScaleWithScreenSize)
    return scaler->referenceResolution;
  // At constant pixel size the canvas is the screen's size over its scale; a picture at
  // another resolution shows it resampled, as it shows the scaled canvases.
  const float factor = canvas.scaleFactor > 0 && std::isfinite(canvas.scaleFactor) ? canvas.scaleFactor : 1;
  // A 1920x1080 screen at factor 2 gives a canvas of 960x540 units. A zero, negative or non-finite
  // factor counts as 1, which keeps the division sound.
  return {static_cast<float>(Screen::width()) / factor, static_cast<float>(Screen::height()) / factor};
}

Picture CanvasRasterizer::Draw() {
  Surface surface = DrawSurface();
  Picture picture;
  picture.width = cairo_image_surface_get_width(surface.get());
  picture.height = cairo_image_surface_get_height(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  const unsigned char* data = cairo_image_surface_get_data(surface.get());
  picture.pixels.resize(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height));
  for (int y = 0; y < picture.height; ++y) {
    // Rows start stride bytes apart, which may be more than width * 4, so each row is located by
    // stride and the padding never reaches the tightly packed result.
    const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    // RGB24 leaves the top byte of each pixel undefined; setting it to 0xFF makes the result
    // opaque.
    for (int x = 0; x < picture.width; ++x)
      picture.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) + static_cast<std::size_t>(x)] =
          row[x] | 0xFF000000u;
  }
  return picture;
}

std::string CanvasRasterizer::DrawPng() {
  Surface surface = DrawSurface();
  std::string png;
  // An empty string is the failure signal that CaptureScreenshot tests for, so a half-written PNG
  // is never handed on.
  if (cairo_surface_write_to_png_stream(surface.get(), &AppendPng, &png) != CAIRO_STATUS_SUCCESS) return {};
  return png;
}

bool ScreenCapture::CaptureScreenshot(const std::string& path) {
  const std::string png = CanvasRasterizer::DrawPng();
  if (png.empty()) {
    Debug::LogError("ScreenCapture: could not draw the screen for " + path);
    return false;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) out.write(png.data(), static_cast<std::streamsize>(png.size()));
  // Closing flushes the buffer, so a full disk may show up only here. The stream is tested after
  // it, and a failure at opening, writing or closing ends in the same error.
  if (out) out.close();
  if (!out) {
    Debug::LogError("ScreenCapture: cannot write the screenshot " + path + ": " + std::strerror(errno));
    return false;
  }
  Debug::Log("ScreenCapture: wrote " + path);
  return true;
}

}  // namespace engine
