/*
 * Keeps a raster of RGBA pixels in memory and writes it out as a complete PNG without a
 * compression library. EncodeToPNG flattens the pixels into scanlines, wraps those in a zlib
 * stream of stored blocks, and passes each part to Chunk. Chunk frames it with a length and a
 * checksum, using Be32 and Crc32.
 */
#include "engine/render/texture.h"

#include <algorithm>
#include <array>

namespace engine {

namespace {

// Table-driven CRC-32 from offset `from` to the end of the string. The table is built on the first
// call and reused.
uint32_t Crc32(const std::string& bytes, std::size_t from) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = from; i < bytes.size(); ++i) c = table[(c ^ static_cast<unsigned char>(bytes[i])) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

void Be32(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

void Chunk(std::string& out, const char* type, const std::string& data) {
  Be32(out, static_cast<uint32_t>(data.size()));
  // Taken after the length is written, because the CRC covers the type and the data but not the
  // length.
  const std::size_t start = out.size();
  out += type;
  out += data;
  Be32(out, Crc32(out, start));
}

}  // namespace

TextureRaster::TextureRaster(int w, int h) : width_(std::max(0, w)), height_(std::max(0, h)) {
  pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), Color32{0, 0, 0, 0});
}

void TextureRaster::ReadPixels(int x, int y, int w, int h) {
  // Nothing is rendered headless: the copied region reads transparent black.
  (void)x;
  (void)y;
  // Clamping keeps the loops inside pixels_: a 10-wide request on a 4-wide raster clears 4
  // columns, and a negative size clears nothing.
  const int cw = std::clamp(w, 0, width_), ch = std::clamp(h, 0, height_);
  for (int row = 0; row < ch; ++row)
    for (int col = 0; col < cw; ++col)
      pixels_[static_cast<std::size_t>(row) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(col)] = {0, 0, 0, 0};
}

std::string TextureRaster::EncodeToPNG() const {
  std::string raw;  // filter byte 0 per row, rows from the top
  raw.reserve(static_cast<std::size_t>(height_) * (1 + 4 * static_cast<std::size_t>(width_)));
  // Runs downwards because pixels_ starts at the bottom row while PNG starts at the top.
  for (int row = height_ - 1; row >= 0; --row) {
    raw += '\0';
    for (int col = 0; col < width_; ++col) {
      const Color32 p = pixels_[static_cast<std::size_t>(row) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(col)];
      raw += static_cast<char>(p.r);
      raw += static_cast<char>(p.g);
      raw += static_cast<char>(p.b);
      raw += static_cast<char>(p.a);
    }
  }
  std::string z = "\x78\x01";
  std::size_t at = 0;
  // A stored block holds at most 65535 bytes, so 70000 bytes become blocks of 65535 and 4465, the
  // second marked last. Testing at the end still emits one final block when there are no pixels.
  do {
    const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
    const bool last = at + n == raw.size();
    z += static_cast<char>(last ? 1 : 0);
    z += static_cast<char>(n & 0xFF);
    z += static_cast<char>(n >> 8);
    z += static_cast<char>(~n & 0xFF);
    z += static_cast<char>((~n >> 8) & 0xFF);
    z.append(raw, at, n);
    at += n;
  } while (at < raw.size());
  // Adler-32 of the unwrapped bytes, which closes the zlib stream; block headers are not counted.
  uint32_t a = 1, b = 0;
  for (unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  Be32(z, (b << 16) | a);

  std::string out = "\x89PNG\r\n\x1a\n";
  std::string header;
  Be32(header, static_cast<uint32_t>(width_));
  Be32(header, static_cast<uint32_t>(height_));
  // The explicit length is needed, since the literal would otherwise end at its first zero byte.
  header += std::string("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA, no interlace
  Chunk(out, "IHDR", header);
  Chunk(out, "IDAT", z);
  Chunk(out, "IEND", "");
  return out;
}

}  // namespace engine
