/*
 * Turns blits into records of the current world. Graphics adds its record at once, while a
 * CommandBuffer only queues commands until RenderRecord::Run goes through them in order, so a
 * queued blit gets the frame number and material values of the run. Temporary textures sit in a
 * per-world list from GetTemporary until ReleaseTemporary.
 */
#include "engine/render/render_texture.h"

#include <algorithm>

#include "engine/core/debug.h"
#include "engine/core/time.h"
#include "engine/core/world_local.h"

namespace engine {

namespace {

// Both members own their textures: a temporary stays alive until released even if its caller drops
// it, and so does the active target until it is replaced.
struct Textures {
  std::vector<std::shared_ptr<RenderTexture>> temporaries;
  std::shared_ptr<RenderTexture> active;
};
WorldLocal<Textures> textures;
WorldLocal<RenderRecord> records;

BlitRecord MakeBlit(RenderTargetIdentifier source, RenderTargetIdentifier destination,
                    const std::shared_ptr<Material>& material) {
  BlitRecord b;
  b.frame = Time::frameCount();
  b.source = std::move(source);
  b.destination = std::move(destination);
  if (material) {
    b.shader = material->shader;
    // Copied by value, so later changes to the material leave the record alone.
    b.floats = material->floats;
    b.keywords = material->shaderKeywords;
  }
  return b;
}

}  // namespace

// Negative sizes become 0. The texture starts as not created; GetTemporary marks its own as
// created.
RenderTexture::RenderTexture(int width, int height, int depth, RenderTextureFormat format)
    : width(std::max(0, width)), height(std::max(0, height)), depth(depth), format(format) {}

std::shared_ptr<RenderTexture> RenderTexture::GetTemporary(int width, int height, int depth,
                                                           RenderTextureFormat format) {
  auto texture = std::make_shared<RenderTexture>(width, height, depth, format);
  texture->temporary_ = true;
  texture->created_ = true;
  textures.Get().temporaries.push_back(texture);
  return texture;
}

void RenderTexture::ReleaseTemporary(const std::shared_ptr<RenderTexture>& texture) {
  if (!texture) return;
  auto& list = textures.Get().temporaries;
  // Compares pointers, so only the very object handed out in this world matches, not one of equal
  // size and format.
  auto it = std::find(list.begin(), list.end(), texture);
  if (it == list.end()) {
    Debug::LogWarning("RenderTexture.ReleaseTemporary: the texture is not a temporary in use");
    return;
  }
  // Other holders may still keep the object, so it is marked as not created before the list lets
  // go.
  texture->created_ = false;
  list.erase(it);
}

int RenderTexture::temporaryCount() { return static_cast<int>(textures.Get().temporaries.size()); }

const std::shared_ptr<RenderTexture>& RenderTexture::active() { return textures.Get().active; }
void RenderTexture::SetActive(std::shared_ptr<RenderTexture> texture) { textures.Get().active = std::move(texture); }

void CommandBuffer::Blit(RenderTargetIdentifier source, RenderTargetIdentifier destination,
                         std::shared_ptr<Material> material) {
  Command c;
  c.kind = Command::Kind::Blit;
  c.source = std::move(source);
  c.destination = std::move(destination);
  // Shared, not copied: changes made to the material before the buffer runs show up in the record.
  c.material = std::move(material);
  commands_.push_back(std::move(c));
}

void CommandBuffer::SetGlobalTexture(std::string property, RenderTargetIdentifier texture) {
  Command c;
  c.kind = Command::Kind::SetGlobalTexture;
  // For this kind, source carries the texture to bind; destination and material stay unset.
  c.source = std::move(texture);
  c.property = std::move(property);
  commands_.push_back(std::move(c));
}

void Graphics::Blit(const std::shared_ptr<RenderTexture>& source, const std::shared_ptr<RenderTexture>& destination,
                    const std::shared_ptr<Material>& material) {
  RenderRecord::current().AddBlit(MakeBlit(source, destination, material));
}

void Graphics::DrawTexture(Rect screenRect, const std::string& texture, const std::shared_ptr<Material>& material) {
  // The texture is known only by name, so the source identifier stays empty. The destination is
  // the target active at this call.
  BlitRecord blit = MakeBlit(RenderTargetIdentifier{}, RenderTexture::active(), material);
  blit.sourceTexture = texture;
  blit.destinationRect = screenRect;
  RenderRecord::current().AddBlit(std::move(blit));
}

RenderRecord& RenderRecord::current() { return records.Get(); }

RenderTargetIdentifier RenderRecord::GetGlobalTexture(std::string_view property) const {
  // Run appends without replacing, so the search goes from the back: after setting a property to A
  // and then B, B is found. Clear() leaves these entries in place.
  for (auto it = globals_.rbegin(); it != globals_.rend(); ++it)
    if (it->first == property) return it->second;
  return {};
}

void RenderRecord::Run(const CommandBuffer& buffer, const std::shared_ptr<RenderTexture>& currentTarget) {
  auto resolve = [&](const RenderTargetIdentifier& id) {
    // Only CurrentActive is replaced; CameraTarget and plain textures pass through unchanged.
    return id.builtin == RenderTargetIdentifier::Builtin::CurrentActive ? RenderTargetIdentifier(currentTarget) : id;
  };
  for (const CommandBuffer::Command& c : buffer.commands()) {
    if (c.kind == CommandBuffer::Command::Kind::SetGlobalTexture) {
      // Resolved now, so the entry keeps naming this run's target when a later run has another
      // one.
      globals_.emplace_back(c.property, resolve(c.source));
      continue;
    }
    BlitRecord b = MakeBlit(resolve(c.source), resolve(c.destination), c.material);
    b.commandBuffer = buffer.name;
    blits_.push_back(std::move(b));
  }
}

}  // namespace engine
