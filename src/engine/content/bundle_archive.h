#pragma once
// The bundle archive: one file per bundle holding its assets by name.
//
//   "KVBUNDLE" | u32 format (1) | u16 length + bundle name | u32 asset count
//   per asset: u16 length + asset name | u8 kind | u64 size
//   the asset bytes, in the same order
//   16 bytes: Hash128::Compute of everything before them
//
// Integers are little-endian. The trailing digest lets a reader refuse a truncated or
// damaged file before it trusts any count or size inside it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class AssetKind : uint8_t {
  Text = 0,      // any file the build does not read itself (.txt, .csv, ...)
  Document = 1,  // a JSON document (.json)
  Scene = 2,     // a scene document (.scene)
  Manifest = 3,  // the manifest of a build (only in the manifest bundle)
  Template = 4,  // an object template (.prefab): a scene document with one root object
  // Rendering and animation data, each a JSON document of its kind. Newer than the kinds
  // above; archives without them read as before.
  Material = 5,            // .mat
  Sprite = 6,              // .sprite
  Texture = 7,             // .texture
  Shader = 8,              // .shader
  Mesh = 9,                // .mesh
  AnimatorController = 10, // .controller
  AnimationClip = 11,      // .anim: a clip that controllers of the bundle name in "clipAssets"
  // A new kind goes last, and the reader's bound follows it.
};

struct ArchiveEntry {
  std::string name;
  AssetKind kind = AssetKind::Text;
  std::string bytes;
};

struct BundleArchive {
  std::string name;  // the full bundle name
  std::vector<ArchiveEntry> entries;

  std::string Write() const;
  // False with a one-line reason for anything but a whole, well-formed archive.
  static bool Read(std::string_view bytes, BundleArchive& out, std::string* error = nullptr);
};

// Asset and bundle names never carry NUL or control characters and stay short.
bool IsValidArchiveName(std::string_view name);

}  // namespace engine
