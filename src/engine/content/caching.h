#pragma once
// Caching: the version cache of downloaded bundles, in "BundleCache" under the world's
// persistentDataPath. A bundle is kept under a cache name (a bundle's short name) and a
// version (its Hash128): <cache>/<name>/<32 hex digits>. Names come from manifests and
// servers, so a name that could leave the cache folder (empty, ".", "..", a separator, NUL
// or another control character) is refused and nothing is read or written for it.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/hash128.h"

namespace engine {

struct Caching {
  static std::filesystem::path cachePath();
  static bool IsValidCacheName(std::string_view name);
  // Versions held under the name, in no particular order (none for an invalid name).
  static void GetCachedVersions(std::string_view name, std::vector<Hash128>& out);
  static bool IsVersionCached(std::string_view name, const Hash128& version);
  // The file of a cached version; empty for an invalid name or version.
  static std::filesystem::path PathOf(std::string_view name, const Hash128& version);
  // Writes the bytes as that version (atomically). False with a reason otherwise.
  static bool Store(std::string_view name, const Hash128& version, std::string_view bytes,
                    std::string* error = nullptr);
  // A new, unique file beside the version's place, for a download to be written into before
  // it is known to be whole; empty for an invalid name or version (or when the folder
  // cannot be made). Versions never list it.
  static std::filesystem::path TemporaryPathOf(std::string_view name, const Hash128& version);
  // Moves a finished temporary file into the version's place. False with a reason otherwise
  // (the temporary file is then removed).
  static bool Adopt(std::string_view name, const Hash128& version, const std::filesystem::path& temporary,
                    std::string* error = nullptr);
  // Removes one cached version (a damaged copy).
  static bool Evict(std::string_view name, const Hash128& version);
  // Removes every cached bundle.
  static bool ClearCache();
};

}  // namespace engine
