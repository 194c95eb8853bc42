/*
 * Turns a named list of assets into one block of bytes and back. Write lays down the header, the
 * table of names, kinds and sizes, then the asset bytes, and ends with a digest of all that
 * precedes it. Read checks that digest before it parses anything else, then walks the same order
 * through a Reader that only moves forward. The two must change together, as the order of their
 * calls is what defines the layout.
 */
#include "engine/content/bundle_archive.h"

#include <cstring>

#include "engine/content/hash128.h"

namespace engine {
namespace {

constexpr char kMagic[8] = {'K', 'V', 'B', 'U', 'N', 'D', 'L', 'E'};
constexpr uint32_t kFormat = 1;
constexpr std::size_t kDigestSize = 16;
constexpr std::size_t kMaxName = 1024;

// Low byte first whatever the machine's own order: a uint16_t of 258 goes out as 2, 1. Widening to
// 64 bits keeps the shift, at most 56 here, defined for the small types too.
template <class T>
void Put(std::string& out, T value) {
  for (std::size_t i = 0; i < sizeof(T); ++i) out += static_cast<char>((static_cast<uint64_t>(value) >> (8 * i)) & 0xFF);
}

void PutName(std::string& out, std::string_view name) {
  Put<uint16_t>(out, static_cast<uint16_t>(name.size()));
  out.append(name);
}

// Keeps pos_ at or below the size of bytes_, so the subtraction in a bounds check cannot wrap.
// Take does not check its size: the caller compares it with remaining() first.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  template <class T>
  bool Get(T& value) {
    if (bytes_.size() - pos_ < sizeof(T)) return false;
    uint64_t v = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
      v |= static_cast<uint64_t>(static_cast<unsigned char>(bytes_[pos_ + i])) << (8 * i);
    pos_ += sizeof(T);
    value = static_cast<T>(v);
    return true;
  }
  bool GetName(std::string& name) {
    uint16_t length = 0;
    if (!Get(length) || bytes_.size() - pos_ < length) return false;
    name.assign(bytes_.substr(pos_, length));
    pos_ += length;
    return true;
  }
  std::size_t remaining() const { return bytes_.size() - pos_; }
  std::string_view Take(std::size_t size) {
    auto part = bytes_.substr(pos_, size);
    pos_ += size;
    return part;
  }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

bool Fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

void AppendDigest(std::string& out) {
  const Hash128 digest = Hash128::Compute(out);
  for (uint32_t word : digest.words) Put<uint32_t>(out, word);
}

}  // namespace

bool IsValidArchiveName(std::string_view name) {
  if (name.empty() || name.size() > kMaxName) return false;
  // Compared as unsigned, so bytes from 0x80 up, as in UTF-8 names, pass.
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F) return false;
  return true;
}

std::string BundleArchive::Write() const {
  std::string out(kMagic, sizeof kMagic);
  Put<uint32_t>(out, kFormat);
  PutName(out, name);
  Put<uint32_t>(out, static_cast<uint32_t>(entries.size()));
  for (const ArchiveEntry& e : entries) {
    PutName(out, e.name);
    Put<uint8_t>(out, static_cast<uint8_t>(e.kind));
    Put<uint64_t>(out, e.bytes.size());
  }
  for (const ArchiveEntry& e : entries) out += e.bytes;
  AppendDigest(out);
  return out;
}

bool BundleArchive::Read(std::string_view bytes, BundleArchive& out, std::string* error) {
  // Cleared first and filled only at the very end, so a failed read leaves an empty archive, not
  // half of one.
  out = {};
  if (bytes.size() < sizeof kMagic + kDigestSize || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
    return Fail(error, "not a bundle archive");
  const std::string_view body = bytes.substr(0, bytes.size() - kDigestSize);
  Reader trailer(bytes.substr(body.size()));
  Hash128 stored;
  for (uint32_t& word : stored.words) trailer.Get(word);
  if (stored != Hash128::Compute(body)) return Fail(error, "the archive is truncated or damaged (digest mismatch)");

  Reader in(body.substr(sizeof kMagic));
  uint32_t format = 0, count = 0;
  if (!in.Get(format) || format != kFormat) return Fail(error, "unsupported archive format");
  BundleArchive archive;
  if (!in.GetName(archive.name) || !in.Get(count)) return Fail(error, "the archive header is cut short");
  // Every entry takes at least 11 bytes of table, so a count beyond that is a lie.
  if (count > in.remaining() / 11) return Fail(error, "the archive lists more assets than it can hold");
  std::vector<uint64_t> sizes;
  archive.entries.resize(count);
  sizes.resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    ArchiveEntry& e = archive.entries[i];
    uint8_t kind = 0;
    if (!in.GetName(e.name) || !in.Get(kind) || !in.Get(sizes[i]))
      return Fail(error, "the asset table is cut short");
    if (!IsValidArchiveName(e.name)) return Fail(error, "an asset name is empty or malformed");
    if (kind > static_cast<uint8_t>(AssetKind::AnimationClip)) return Fail(error, "unknown asset kind in " + e.name);
    e.kind = static_cast<AssetKind>(kind);
  }
  for (uint32_t i = 0; i < count; ++i) {
    // Compared as 64 bits, before the cast to size_t below, which may be narrower.
    if (sizes[i] > in.remaining()) return Fail(error, "the asset " + archive.entries[i].name + " is cut short");
    archive.entries[i].bytes.assign(in.Take(static_cast<std::size_t>(sizes[i])));
  }
  if (in.remaining() != 0) return Fail(error, "unexpected bytes after the last asset");
  out = std::move(archive);
  return true;
}

}  // namespace engine
