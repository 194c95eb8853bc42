/*
 * Keeps bundle versions as plain files, with the file system as the only record of what is cached.
 * PathOf builds the path of a version and returns an empty one for a name or version it refuses,
 * which its callers test before touching the disk. Bytes enter in one go through Store, or in
 * steps: TemporaryPathOf, a write by the caller, then Adopt.
 */
#include "engine/content/caching.h"

#include <atomic>
#include <system_error>

#include <unistd.h>

#include "engine/core/application.h"
#include "engine/prefs/files.h"

namespace engine {

std::filesystem::path Caching::cachePath() {
  return std::filesystem::path(Application::persistentDataPath()) / "BundleCache";
}

bool Caching::IsValidCacheName(std::string_view name) {
  if (name.empty() || name == "." || name == ".." || name.size() > 255) return false;
  // Read as unsigned char so that UTF-8 bytes above 0x7F do not turn negative and fail the test
  // against 0x20.
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':') return false;
  return true;
}

void Caching::GetCachedVersions(std::string_view name, std::vector<Hash128>& out) {
  out.clear();
  if (!IsValidCacheName(name)) return;
  std::error_code ec;
  // A name with no folder yet sets ec at once, which ends the loop with an empty list.
  for (std::filesystem::directory_iterator it(cachePath() / std::string(name), ec), end; !ec && it != end;
       it.increment(ec)) {
    // Temporary files are skipped here: their suffix makes the name longer than 32 characters, so
    // Parse returns the invalid hash.
    const Hash128 version = Hash128::Parse(it->path().filename().string());
    if (version.isValid() && it->is_regular_file(ec)) out.push_back(version);
  }
}

bool Caching::IsVersionCached(std::string_view name, const Hash128& version) {
  std::error_code ec;
  const auto path = PathOf(name, version);
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

std::filesystem::path Caching::PathOf(std::string_view name, const Hash128& version) {
  if (!IsValidCacheName(name) || !version.isValid()) return {};
  return cachePath() / std::string(name) / version.ToString();
}

bool Caching::Store(std::string_view name, const Hash128& version, std::string_view bytes, std::string* error) {
  const auto path = PathOf(name, version);
  if (path.empty()) {
    if (error) *error = "refused cache name \"" + std::string(name) + "\" or empty version";
    return false;
  }
  return WriteFileAtomic(path, bytes, error);
}

std::filesystem::path Caching::TemporaryPathOf(std::string_view name, const Hash128& version) {
  static std::atomic<unsigned> counter{0};
  auto path = PathOf(name, version);
  if (path.empty()) return {};
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) return {};
  // The process id separates processes and the counter separates calls within one. The file stays
  // in the version's own folder, so that Adopt can move it with a plain rename.
  path += ".part-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
  return path;
}

bool Caching::Adopt(std::string_view name, const Hash128& version, const std::filesystem::path& temporary,
                    std::string* error) {
  const auto path = PathOf(name, version);
  std::error_code ec;
  if (!path.empty()) std::filesystem::rename(temporary, path, ec);
  if (path.empty() || ec) {
    // The message must be taken before the removal below, which overwrites ec.
    if (error) *error = path.empty() ? "refused cache name \"" + std::string(name) + "\" or empty version" : ec.message();
    std::filesystem::remove(temporary, ec);
    return false;
  }
  return true;
}

bool Caching::Evict(std::string_view name, const Hash128& version) {
  const auto path = PathOf(name, version);
  std::error_code ec;
  // Also false when no such version was there to remove.
  return !path.empty() && std::filesystem::remove(path, ec);
}

bool Caching::ClearCache() {
  std::error_code ec;
  // A missing cache folder counts as success. Temporary files go too, so a later Adopt of one
  // fails.
  std::filesystem::remove_all(cachePath(), ec);
  return !ec;
}

}  // namespace engine
