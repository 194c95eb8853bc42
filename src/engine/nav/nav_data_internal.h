#pragma once
// The navigation data of one scene, as the bake writes it and NavMeshData reads it:
//
//   "KVNAVMSH" | u32 format (1) | 32 x f32 area cost | 32 x u8 polygon flag bit of the area
//   (255: the mesh has no polygon of it) | f32 agent radius, height, climb
//   | u32 size + the Detour tile | 16 bytes: Hash128::Compute of everything before them
//
// Little-endian. Detour's polygon flags have 16 bits, so each area the mesh uses gets one
// of them and area masks are mapped onto those bits; a mesh with more than 16 areas is
// refused by the bake.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace engine::nav_detail {

inline constexpr int kAreaCount = 32;
inline constexpr uint8_t kNoFlag = 255;
inline constexpr char kMagic[8] = {'K', 'V', 'N', 'A', 'V', 'M', 'S', 'H'};
inline constexpr uint32_t kFormat = 1;

struct NavDataContents {
  std::array<float, kAreaCount> costs{};
  std::array<uint8_t, kAreaCount> flagBit{};
  float agentRadius = 0, agentHeight = 0, agentClimb = 0;
  std::string tile;
};

std::string WriteNavData(const NavDataContents& contents);
// False with a one-line reason unless the bytes are whole and well formed.
bool ReadNavData(std::string_view bytes, NavDataContents& out, std::string& error);

}  // namespace engine::nav_detail
