/*
 * Writes and reads the navigation data value by value in one fixed order, so WriteNavData and
 * ReadNavData must change together. Writing appends to one string and closes it with a digest;
 * reading checks the leading mark and the digest, then takes the values from the front of a
 * shrinking view.
 */
#include <cstring>

#include "engine/content/hash128.h"
#include "engine/nav/nav_data_internal.h"

namespace engine::nav_detail {
namespace {

template <class T>
void Put(std::string& out, T value) {
  char raw[sizeof(T)];
  std::memcpy(raw, &value, sizeof(T));
  out.append(raw, sizeof(T));
}

// On too few bytes this returns false and leaves both arguments as they were, so reads can be
// chained with &&.
template <class T>
bool Take(std::string_view& in, T& value) {
  if (in.size() < sizeof(T)) return false;
  std::memcpy(&value, in.data(), sizeof(T));
  in.remove_prefix(sizeof(T));
  return true;
}

std::string DigestBytes(std::string_view bytes) {
  const Hash128 h = Hash128::Compute(bytes);
  std::string out;
  for (uint32_t w : h.words) Put(out, w);
  return out;
}

}  // namespace

std::string WriteNavData(const NavDataContents& c) {
  std::string out(kMagic, sizeof(kMagic));
  Put(out, kFormat);
  for (float cost : c.costs) Put(out, cost);
  for (uint8_t bit : c.flagBit) Put(out, bit);
  Put(out, c.agentRadius);
  Put(out, c.agentHeight);
  Put(out, c.agentClimb);
  Put(out, static_cast<uint32_t>(c.tile.size()));
  out += c.tile;
  out += DigestBytes(out);
  return out;
}

// When this returns false, out may already be partly filled.
bool ReadNavData(std::string_view bytes, NavDataContents& out, std::string& error) {
  constexpr size_t kDigest = 16;
  if (bytes.size() < sizeof(kMagic) + kDigest || std::memcmp(bytes.data(), kMagic, sizeof(kMagic)) != 0) {
    error = "not navigation data";
    return false;
  }
  const std::string_view body = bytes.substr(0, bytes.size() - kDigest);
  if (DigestBytes(body) != bytes.substr(body.size())) {
    error = "the navigation data is damaged (its digest does not match)";
    return false;
  }
  std::string_view in = body.substr(sizeof(kMagic));
  uint32_t format = 0, tileSize = 0;
  if (!Take(in, format) || format != kFormat) {
    error = "unknown navigation data format " + std::to_string(format);
    return false;
  }
  bool whole = true;
  for (float& cost : out.costs) whole = whole && Take(in, cost);
  for (uint8_t& bit : out.flagBit) whole = whole && Take(in, bit);
  // What remains after the size must be exactly the tile: a byte too many fails like a byte too
  // few.
  whole = whole && Take(in, out.agentRadius) && Take(in, out.agentHeight) && Take(in, out.agentClimb) &&
          Take(in, tileSize) && in.size() == tileSize;
  if (!whole) {
    error = "the navigation data is truncated";
    return false;
  }
  for (int a = 0; a < kAreaCount; ++a) {
    // The negated comparison also refuses NaN. Bits below 16 keep the shift in NavMeshData's
    // Filter within an unsigned short.
    if (!(out.costs[a] >= 1.0f) || out.costs[a] > 1e6f || (out.flagBit[a] >= 16 && out.flagBit[a] != kNoFlag)) {
      error = "the navigation data has a bad area table";
      return false;
    }
  }
  out.tile.assign(in);
  return true;
}

}  // namespace engine::nav_detail
