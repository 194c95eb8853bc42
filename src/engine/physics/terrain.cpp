#include "engine/physics/terrain.h"

#include <cstddef>

namespace engine {

namespace {
// Index of (row, column, layer) in a row-major block, or -1 outside it.
long long Index(int rows, int columns, int layers, int row, int column, int layer) {
  if (row < 0 || row >= rows || column < 0 || column >= columns || layer < 0 || layer >= layers) return -1;
  return (static_cast<long long>(row) * columns + column) * layers + layer;
}
float At(const std::vector<float>& values, long long index) {
  return index >= 0 && static_cast<std::size_t>(index) < values.size() ? values[static_cast<std::size_t>(index)] : 0.0f;
}
}  // namespace

float AlphamapArray::operator()(int row, int column, int layer) const {
  return At(values, Index(height, width, layers, row, column, layer));
}

AlphamapArray TerrainData::GetAlphamaps(int x, int y, int width, int height) const {
  AlphamapArray block;
  block.width = width > 0 ? width : 0;
  block.height = height > 0 ? height : 0;
  block.layers = alphamapLayers();
  block.values.resize(static_cast<std::size_t>(block.width) * block.height * block.layers);
  std::size_t i = 0;
  for (int row = 0; row < block.height; ++row)
    for (int column = 0; column < block.width; ++column)
      for (int layer = 0; layer < block.layers; ++layer)
        block.values[i++] =
            At(alphamaps, Index(alphamapHeight, alphamapWidth, block.layers, y + row, x + column, layer));
  return block;
}

void TerrainData::SetAlphamaps(int x, int y, const AlphamapArray& block) {
  const int layers = alphamapLayers();
  alphamaps.resize(static_cast<std::size_t>(alphamapWidth > 0 ? alphamapWidth : 0) *
                   (alphamapHeight > 0 ? alphamapHeight : 0) * layers);
  for (int row = 0; row < block.height; ++row)
    for (int column = 0; column < block.width; ++column)
      for (int layer = 0; layer < block.layers && layer < layers; ++layer) {
        const long long index = Index(alphamapHeight, alphamapWidth, layers, y + row, x + column, layer);
        if (index >= 0) alphamaps[static_cast<std::size_t>(index)] = block(row, column, layer);
      }
}

float TerrainData::GetHeight(int x, int z) const {
  return At(heights, Index(heightmapResolution, heightmapResolution, 1, z, x, 0)) * size.y;
}

}  // namespace engine
