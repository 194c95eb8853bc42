/*
 * Builds one bundle archive from each folder below the data folder that holds files, then a
 * manifest bundle and a content info bundle that describe them. Run drives the steps in a fixed
 * order: Collect finds the folders and reads their definitions, Resolve works out full names and
 * dependency closures, and Pack and Write then handle one bundle at a time. The steps share the
 * map of sources, keyed by lower-case bundle name, and a step that fails stores its reason in the
 * result and returns false, which ends the build. Nothing in the output folder is touched until
 * Collect and Resolve have succeeded.
 */
#include "engine/content/bundle_builder.h"

#include <algorithm>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <system_error>
#include <vector>

#include "engine/content/asset_bundle.h"
#include "engine/content/bundle_archive.h"
#include "engine/content/hash128.h"
#include "engine/content/template_sources.h"
#include "engine/prefs/files.h"

namespace engine {
namespace {

// Whether the text is JSON in which no object names a key twice. A reader keeps only one of
// the two (a merge that doubled "components" silently lost an object's components), so the
// build refuses such a document; `repeated` is the key, empty when the text is not JSON.
bool ParsesWithUniqueKeys(const std::string& text, std::string& repeated) {
  // One set of keys for each object still open, innermost last, so a key is compared only with its
  // own object's: {"a":{"a":1}} passes, while {"a":1,"a":2} is refused with "a" as the repeated
  // key.
  std::vector<std::set<std::string>> open;
  const nlohmann::json::parser_callback_t check = [&](int, nlohmann::json::parse_event_t event,
                                                      nlohmann::json& parsed) {
    switch (event) {
      case nlohmann::json::parse_event_t::object_start: open.emplace_back(); break;
      case nlohmann::json::parse_event_t::object_end:
        if (!open.empty()) open.pop_back();
        break;
      case nlohmann::json::parse_event_t::key:
        if (!open.empty() && !open.back().insert(parsed.get<std::string>()).second && repeated.empty())
          repeated = parsed.get<std::string>();
        break;
      default: break;
    }
    return true;
  };
  // With exceptions off, bad text comes back as a discarded value. A repeat found before the
  // syntax error is cleared, so that the caller reports invalid JSON instead.
  const bool valid = !nlohmann::json::parse(text, check, false).is_discarded();
  if (!valid) repeated.clear();
  return valid && repeated.empty();
}

namespace fs = std::filesystem;

constexpr const char* kContentInfoBundle = "contentinfo/downloadcontentinfo";

// One folder's bundle. The name and the dependencies are lower-case names without variant or
// extension, the form in which sources is keyed; fullName stays empty until Resolve fills it.
struct Source {
  std::string name;  // bundle name
  std::string variant;
  std::vector<std::string> dependencies;  // bundle names
  std::vector<fs::path> files;
  std::string fullName;
};

// Lower case only, so callers pass user-written text through Lower first. Refusing "." and ".."
// keeps a part from naming the folder itself or its parent.
bool ValidPart(std::string_view part) {
  if (part.empty() || part == "." || part == "..") return false;
  return std::all_of(part.begin(), part.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
  });
}

// Checks the parts between slashes one by one. A leading, trailing or doubled slash leaves an
// empty part, so "ui/" and "ui//icons" fail where "ui/icons" passes.
bool ValidBundleName(std::string_view name) {
  if (name.empty()) return false;
  size_t start = 0;
  for (;;) {
    const size_t slash = name.find('/', start);
    if (!ValidPart(name.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start)))
      return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Cuts at the last dot only: "a.b.json" gives "a.b". A name whose only dot comes first is kept
// whole.
std::string Stem(const std::string& fileName) {
  const auto dot = fileName.rfind('.');
  return dot == std::string::npos || dot == 0 ? fileName : fileName.substr(0, dot);
}

// The extension decides, in any letter case. Whatever is not listed becomes Text, which Pack
// stores as it is, without the JSON checks.
AssetKind KindOf(const fs::path& file) {
  const std::string ext = Lower(file.extension().string());
  if (ext == ".json") return AssetKind::Document;
  if (ext == ".scene") return AssetKind::Scene;
  if (ext == ".prefab") return AssetKind::Template;
  if (ext == ".mat") return AssetKind::Material;
  if (ext == ".sprite") return AssetKind::Sprite;
  if (ext == ".texture") return AssetKind::Texture;
  if (ext == ".shader") return AssetKind::Shader;
  if (ext == ".mesh") return AssetKind::Mesh;
  if (ext == ".controller") return AssetKind::AnimatorController;
  if (ext == ".anim") return AssetKind::AnimationClip;
  return AssetKind::Text;
}

struct Builder {
  const BundleBuildOptions& options;
  BundleBuildResult result;
  std::map<std::string, Source> sources;  // by bundle name, sorted
  // The template that took each network asset id: a second one would replace it when the
  // game registers its templates.
  std::map<long long, fs::path> assetIds;

  // Returns false so that a step can store its reason and stop in one statement.
  bool Fail(std::string error) {
    result.error = std::move(error);
    return false;
  }

  // Fills sources in two passes: the first gathers files by relative folder over all roots, the
  // second turns each folder into a bundle. An extra folder can thus add files to a bundle of the
  // data folder, since both meet under the same relative path.
  bool Collect() {
    std::error_code ec;
    if (!fs::is_directory(options.dataFolder, ec)) return Fail("no data folder at " + options.dataFolder.string());
    // Relative folder -> its files, over the data folder and the extra ones.
    std::map<fs::path, std::vector<fs::path>> folders;
    std::vector<fs::path> roots{options.dataFolder};
    roots.insert(roots.end(), options.extraFolders.begin(), options.extraFolders.end());
    for (const fs::path& root : roots) {
      if (root != options.dataFolder && !fs::is_directory(root, ec)) return Fail("no extra folder at " + root.string());
      std::vector<fs::path> found{root};
      for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_directory()) found.push_back(it->path());
      // A listing error also ends the loop above, so without this test a partly listed tree would
      // pass for a complete one.
      if (ec) return Fail("cannot list " + root.string() + ": " + ec.message());
      for (const fs::path& folder : found) {
        // Files lying directly in a root belong to no bundle.
        if (folder == root) continue;
        std::vector<fs::path>& files = folders[fs::relative(folder, root)];
        for (const auto& entry : fs::directory_iterator(folder)) {
          const std::string file = entry.path().filename().string();
          if (!entry.is_regular_file() || file.empty() || file[0] == '.') continue;
          if (file == "bundle.json") continue;
          // The list may already hold files from an earlier root. The same file name in both is an
          // error, not an override.
          for (const fs::path& other : files)
            if (other.filename() == entry.path().filename())
              return Fail(entry.path().string() + ": the data folder has a file of that name already");
          files.push_back(entry.path());
        }
      }
    }
    for (auto& [relative, files] : folders) {
      // Always the data folder's path, even when the files came from an extra one, so the
      // definition is read from there alone.
      const fs::path folder = options.dataFolder / relative;
      Source source;
      source.files = std::move(files);
      // A folder that holds only subfolders makes no bundle of its own.
      if (source.files.empty()) continue;
      // Directory listings come in no promised order. Sorting fixes the order of the entries, and
      // with it the archive's bytes and hash.
      std::sort(source.files.begin(), source.files.end(),
                [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
      // The generic form joins with "/" on every platform: UI/Icons becomes "ui/icons".
      source.name = Lower(relative.generic_string());
      if (!ValidBundleName(source.name))
        return Fail(folder.string() + ": the bundle name \"" + source.name + "\" uses characters a bundle name cannot");
      // Run writes its own two bundles under these names. The platform is lowered for the
      // comparison because source.name already is.
      if (source.name == kContentInfoBundle || source.name == Lower(options.platform))
        return Fail(folder.string() + ": the bundle name \"" + source.name + "\" is reserved");
      if (!ReadDefinition(folder, source)) return false;
      // Happens where folder names differ only in case, such as UI and ui on a case-sensitive file
      // system.
      if (sources.count(source.name)) return Fail(folder.string() + ": a second folder is named " + source.name);
      sources.emplace(source.name, std::move(source));
    }
    return true;
  }

  // The definition is optional: without one the bundle has no variant and no dependencies. An
  // empty "variant" also means none.
  bool ReadDefinition(const fs::path& folder, Source& source) {
    const fs::path file = folder / "bundle.json";
    std::error_code ec;
    if (!fs::exists(file, ec)) return true;
    std::string text;
    if (!ReadFile(file, text)) return Fail(file.string() + ": cannot read it");
    const auto j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return Fail(file.string() + ": not a JSON object");
    if (auto it = j.find("variant"); it != j.end()) {
      if (!it->is_string() || (!it->get<std::string>().empty() && !ValidPart(Lower(it->get<std::string>()))) ||
          it->get<std::string>().find('.') != std::string::npos)
        return Fail(file.string() + ": \"variant\" must be a plain lower-case name");
      source.variant = Lower(it->get<std::string>());
    }
    if (auto it = j.find("dependencies"); it != j.end()) {
      if (!it->is_array()) return Fail(file.string() + ": \"dependencies\" must be a list of bundle names");
      for (const auto& d : *it) {
        if (!d.is_string() || !ValidBundleName(Lower(d.get<std::string>())))
          return Fail(file.string() + ": \"dependencies\" must be a list of bundle names");
        source.dependencies.push_back(Lower(d.get<std::string>()));
      }
    }
    return true;
  }

  // The first loop must finish before the second starts: the walk looks up every dependency with
  // at(), which throws for an unknown name, and copies full names that have to be set by then.
  bool Resolve(std::map<std::string, std::vector<std::string>>& all) {
    for (auto& [name, source] : sources) {
      // With the variant "hd" and the extension "pack", "ui/icons" becomes "ui/icons.hd.pack".
      source.fullName = name;
      if (!source.variant.empty()) source.fullName += "." + source.variant;
      if (!options.extension.empty()) source.fullName += "." + options.extension;
      for (const std::string& dep : source.dependencies)
        if (!sources.count(dep)) return Fail(name + "/bundle.json: the dependency \"" + dep + "\" is no bundle");
    }
    for (auto& [name, source] : sources) {
      std::vector<std::string> order;
      // seen holds what is already listed, path only the chain being walked. If a needs b and c,
      // and both need d, the second visit to d is skipped by seen, giving b, d, c. Meeting a name
      // that is still on path is a cycle, so path is tested first; a bundle that depends on itself
      // is caught as well.
      std::set<std::string> seen, path{name};
      std::function<bool(const std::string&)> visit = [&](const std::string& n) {
        for (const std::string& dep : sources.at(n).dependencies) {
          if (path.count(dep)) return Fail(name + ": its dependencies form a cycle through " + dep);
          if (!seen.insert(dep).second) continue;
          order.push_back(sources.at(dep).fullName);
          path.insert(dep);
          if (!visit(dep)) return false;
          path.erase(dep);
        }
        return true;
      };
      if (!visit(name)) return false;
      all[name] = std::move(order);
    }
    return true;
  }

  bool Pack(const Source& source, std::string& bytes) {
    BundleArchive archive;
    archive.name = source.fullName;
    std::set<std::string> names;
    for (const fs::path& file : source.files) {
      ArchiveEntry entry;
      entry.name = file.filename().string();
      if (!IsValidArchiveName(entry.name)) return Fail(file.string() + ": the file name cannot name an asset");
      // Assets are looked up without their extension, so item.json and item.txt in one bundle
      // would both answer to "item".
      if (!names.insert(Stem(entry.name)).second)
        return Fail(file.string() + ": another file of the bundle has the asset name " + Stem(entry.name));
      ContentDocument document = ReadContentDocument(options.dataFolder, file);
      if (!document.ok) return Fail(document.error);
      entry.name = document.fileName;
      // The kind follows the name the document came back with, so it must be read after the
      // assignment above.
      entry.kind = KindOf(entry.name);
      entry.bytes = std::move(document.text);
      if (entry.kind != AssetKind::Text) {
        std::string repeated;
        // Has to run before the text is parsed again below: that parse throws on invalid JSON, and
        // the document it writes back could hold only one of two equal keys.
        if (!ParsesWithUniqueKeys(entry.bytes, repeated))
          return Fail(file.string() + (repeated.empty() ? ": not valid JSON"
                                                        : ": an object names \"" + repeated + "\" twice"));
        // Packed without the layout whitespace the data files are written with, members in
        // their written order (fields are applied in it): the same document for every reader,
        // at about half the bytes a phone downloads.
        entry.bytes = nlohmann::ordered_json::parse(entry.bytes).dump();
      }
      // An id of zero counts as none and is not recorded. assetIds lives as long as the Builder,
      // so a clash is found across bundles, not just within one.
      if (entry.kind == AssetKind::Template)
        if (const long long assetId = TemplateAssetId(entry.bytes)) {
          const auto [taken, fresh] = assetIds.emplace(assetId, file);
          if (!fresh)
            return Fail(file.string() + ": the asset id " + std::to_string(assetId) + " is " + taken->second.string() +
                        "'s already");
        }
      archive.entries.push_back(std::move(entry));
    }
    bytes = archive.Write();
    return true;
  }

  bool Write(const std::string& fullName, const std::string& bytes) {
    std::string error;
    if (!WriteFileAtomic(options.outputFolder / options.platform / fullName, bytes, &error))
      return Fail("cannot write " + fullName + ": " + error);
    return true;
  }

  bool Run() {
    // Checked before anything else because this name becomes the folder that is deleted below: an
    // empty one or ".." would aim the removal at the output folder or its parent.
    if (!ValidPart(Lower(options.platform)) || options.platform.find('.') != std::string::npos)
      return Fail("the platform name \"" + options.platform + "\" cannot name a folder");
    if (!options.extension.empty() && (!ValidPart(options.extension) || options.extension.find('.') != std::string::npos))
      return Fail("the extension \"" + options.extension + "\" must be a plain lower-case name");
    std::map<std::string, std::vector<std::string>> all;
    if (!Collect() || !Resolve(all)) return false;
    // Tested before the old output is removed, so a build with too many bundles leaves the
    // previous one in place.
    if (sources.size() > AssetBundleManifest::kMaxBundles)
      return Fail(std::to_string(sources.size()) + " bundles: a client takes at most " +
                  std::to_string(AssetBundleManifest::kMaxBundles));
    std::error_code ec;
    // Clears the previous build, or bundles whose source folder is gone would stay beside the new
    // ones.
    fs::remove_all(options.outputFolder / options.platform, ec);

    AssetBundleManifest manifest;
    nlohmann::ordered_json info;
    info["version"] = 0;
    // Two parallel lists: the name at an index in the first belongs to the size and hash at the
    // same index in the second, so both are appended in the same pass.
    info["serializedContents"] = nlohmann::ordered_json::array();
    info["serializedContentInfos"] = nlohmann::ordered_json::array();
    for (const auto& [name, source] : sources) {
      std::string bytes;
      if (!Pack(source, bytes) || !Write(source.fullName, bytes)) return false;
      AssetBundleManifest::Entry entry;
      entry.name = source.fullName;
      entry.variant = source.variant;
      // Taken over the whole file as written, including the digest at its end.
      entry.hash = Hash128::Compute(bytes);
      for (const std::string& dep : source.dependencies) entry.dependencies.push_back(sources.at(dep).fullName);
      entry.allDependencies = all.at(name);
      info["serializedContents"].push_back(entry.name);
      info["serializedContentInfos"].push_back({{"bytes", bytes.size()}, {"hashString", entry.hash.ToString()}});
      result.bundles.push_back(entry.name);
      // Moves the entry away, so it comes after the last use of its name and hash.
      manifest.Add(std::move(entry));
    }

    BundleArchive manifestBundle;
    manifestBundle.name = options.platform;
    manifestBundle.entries.push_back({"AssetBundleManifest", AssetKind::Manifest, manifest.ToJson()});
    BundleArchive infoBundle;
    infoBundle.name = kContentInfoBundle;
    infoBundle.entries.push_back({"DownloadContentInfo", AssetKind::Text, info.dump(2)});
    // Written last, after the bundles they describe. For the platform Android the manifest lands
    // in Android/Android under the output folder. Neither bundle is listed in the manifest or in
    // result.bundles.
    if (!Write(options.platform, manifestBundle.Write()) || !Write(kContentInfoBundle, infoBundle.Write())) return false;
    result.ok = true;
    return true;
  }
};

}  // namespace

// The Builder keeps a reference to options, which is fine as it does not outlive the call. Run's
// return value is not needed, since the result carries the same outcome.
BundleBuildResult BuildBundles(const BundleBuildOptions& options) {
  Builder builder{options, {}, {}, {}};
  builder.Run();
  return std::move(builder.result);
}

}  // namespace engine
