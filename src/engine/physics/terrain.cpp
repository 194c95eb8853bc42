/*
 * Looks up and edits terrain samples kept in flat float lists. Index turns row, column and layer
 * into a list position or -1, and At turns that position into a value, giving 0 for -1 or for a
 * position past the list's end. Reads go through this pair, so a short list or an outside cell
 * costs no special case. Weights are copied out as a block and written back cell by cell.
 */
#include "engine/physics/terrain.h"

#include <algorithm>
#include <cstddef>

namespace engine {

namespace {
// Index of (row, column, layer) in a row-major block, or -1 outside it.
long long Index(int rows, int columns, int layers, int row, int column, int layer) {
  if (row < 0 || row >= rows || column < 0 || column >= columns || layer < 0 || layer >= layers) return -1;
  // With 2 columns and 2 layers, row 1, column 0, layer 1 is (1 * 2 + 0) * 2 + 1 = 5.
  return (static_cast<long long>(row) * columns + column) * layers + layer;
}
float At(const std::vector<float>& values, long long index) {
  return index >= 0 && static_cast<std::size_t>(index) < values.size() ? values[static_cast<std::size_t>(index)] : 0.0f;
}
}  // namespace

float AlphamapArray::operator()(int row, int column, int layer) const {
  return At(values, Index(height, width, layers, row, column, layer));
}

bool TerrainData::alphamapsMatch() const {
  // A negative size must be caught before the casts below, which would turn it into a huge
  // unsigned number.
  if (alphamapWidth < 0 || alphamapHeight < 0) return false;
  return alphamaps.size() ==
         static_cast<std::size_t>(alphamapWidth) * static_cast<std::size_t>(alphamapHeight) * alphamapLayers();
}

namespace {
// How much of a block of `size` cells from `start` can hold map cells: up to the far edge,
// and never more than the map has.
int BlockExtent(int start, int size, int mapSize) {
  if (size <= 0 || mapSize <= 0) return 0;
  const long long end = std::min<long long>(static_cast<long long>(start) + size, mapSize);
  // On a map of 5, start 3 and size 4 give min(7, 5) - 3 = 2 cells; start 7 gives -2, clamped to
  // 0.
  return static_cast<int>(std::clamp<long long>(end - start, 0, std::min(size, mapSize)));
}
}  // namespace

AlphamapArray TerrainData::GetAlphamaps(int x, int y, int width, int height) const {
  AlphamapArray block;
  const bool usable = alphamapsMatch();
  block.width = usable ? BlockExtent(x, width, alphamapWidth) : 0;
  block.height = usable ? BlockExtent(y, height, alphamapHeight) : 0;
  block.layers = usable ? alphamapLayers() : 0;
  block.values.resize(static_cast<std::size_t>(block.width) * block.height * block.layers);
  // The loops run in the same order as Index lays out cells, so a running counter fills the block
  // correctly.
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
  // After the declared size or layer count changes, this brings the list to the matching length;
  // added cells start at 0.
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
  // Rows are z, so z goes first. With resolution 2, heights {0, 0.5, 0.5, 1} and size.y 20, sample
  // (1, 0) is 0.5 * 20 = 10.
  return At(heights, Index(heightmapResolution, heightmapResolution, 1, z, x, 0)) * size.y;
}

}  // namespace engine

KORVANE_DEFINE_TYPE(engine::TerrainCollider)
