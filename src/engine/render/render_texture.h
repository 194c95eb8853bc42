#pragma once
// Render textures, command buffers and blits as data (headless: nothing is drawn). Every
// blit, whether made at once (Graphics::Blit) or run from a camera's command buffer, is
// recorded in the current world's RenderRecord with its source, destination and material,
// so presentation code is tested through what it asked for.
//
// Temporary textures come from a per-world list: GetTemporary hands out a new texture and
// ReleaseTemporary gives it back (a texture released twice, or never handed out, is ignored
// with a warning).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/math/rect.h"
#include "engine/render/material.h"

namespace engine {

enum class RenderTextureFormat { ARGB32 = 0, Depth = 1, ARGBHalf = 2, Default = 7, DefaultHDR = 9 };

class RenderTexture {
 public:
  RenderTexture(int width, int height, int depth, RenderTextureFormat format = RenderTextureFormat::Default);

  std::string name;
  int width = 0;
  int height = 0;
  int depth = 0;  // bits of the depth buffer: 0, 16 or 24
  RenderTextureFormat format = RenderTextureFormat::Default;
  int antiAliasing = 1;  // samples: 1, 2, 4 or 8
  bool isTemporary() const { return temporary_; }
  bool created() const { return created_; }
  void Create() { created_ = true; }
  void Release() { created_ = false; }

  static std::shared_ptr<RenderTexture> GetTemporary(int width, int height, int depth = 0,
                                                     RenderTextureFormat format = RenderTextureFormat::Default);
  static void ReleaseTemporary(const std::shared_ptr<RenderTexture>& texture);
  // Temporaries handed out and not yet released in the current world.
  static int temporaryCount();

  // The target drawing goes to (null: the screen).
  static const std::shared_ptr<RenderTexture>& active();
  static void SetActive(std::shared_ptr<RenderTexture> texture);

 private:
  bool temporary_ = false;
  bool created_ = false;
};

// Where a command reads or writes: the camera's current target, or a texture.
struct RenderTargetIdentifier {
  enum class Builtin { None, CurrentActive, CameraTarget };
  Builtin builtin = Builtin::None;
  std::shared_ptr<RenderTexture> texture;

  RenderTargetIdentifier() = default;
  RenderTargetIdentifier(Builtin b) : builtin(b) {}
  RenderTargetIdentifier(std::shared_ptr<RenderTexture> t) : texture(std::move(t)) {}
  friend bool operator==(const RenderTargetIdentifier& a, const RenderTargetIdentifier& b) {
    return a.builtin == b.builtin && a.texture == b.texture;
  }
};

// A recorded list of rendering commands that a camera runs at its event.
class CommandBuffer {
 public:
  struct Command {
    enum class Kind { Blit, SetGlobalTexture } kind = Kind::Blit;
    RenderTargetIdentifier source;
    RenderTargetIdentifier destination;
    std::shared_ptr<Material> material;
    std::string property;  // SetGlobalTexture
  };

  std::string name;
  const std::vector<Command>& commands() const { return commands_; }

  void Blit(RenderTargetIdentifier source, RenderTargetIdentifier destination,
            std::shared_ptr<Material> material = nullptr);
  void SetGlobalTexture(std::string property, RenderTargetIdentifier texture);
  void Clear() { commands_.clear(); }

 private:
  std::vector<Command> commands_;
};

struct BlitRecord {
  int64_t frame = 0;
  RenderTargetIdentifier source;
  RenderTargetIdentifier destination;
  std::string shader;  // the material's shader, empty for a plain copy
  // The material's float properties as they were at the blit.
  std::vector<Material::FloatProperty> floats;
  std::vector<std::string> keywords;
  std::string commandBuffer;  // the buffer that ran it, empty for Graphics::Blit
  // Graphics::DrawTexture: the texture drawn and its pixel rectangle in the destination
  // (origin at the top left); empty for a whole-target blit.
  std::string sourceTexture;
  std::optional<Rect> destinationRect;
};

struct Graphics {
  // Copies source into destination through the material (a plain copy without one).
  static void Blit(const std::shared_ptr<RenderTexture>& source, const std::shared_ptr<RenderTexture>& destination,
                   const std::shared_ptr<Material>& material = nullptr);
  // Draws a texture into a pixel rectangle of the active target (top-left origin); what
  // falls outside the target is clipped by it.
  static void DrawTexture(Rect screenRect, const std::string& texture, const std::shared_ptr<Material>& material = nullptr);
};

// What the current world's rendering was asked to do.
class RenderRecord {
 public:
  static RenderRecord& current();

  const std::vector<BlitRecord>& blits() const { return blits_; }
  // The global textures set by command buffers, by property name (last one wins).
  RenderTargetIdentifier GetGlobalTexture(std::string_view property) const;
  void Clear() { blits_.clear(); }

  // Used by cameras and Graphics.
  void AddBlit(BlitRecord blit) { blits_.push_back(std::move(blit)); }
  void Run(const CommandBuffer& buffer, const std::shared_ptr<RenderTexture>& currentTarget);

 private:
  std::vector<BlitRecord> blits_;
  std::vector<std::pair<std::string, RenderTargetIdentifier>> globals_;
};

}  // namespace engine
