/*
 * Reads one document of a data folder and resolves what it borrows from others.
 * ReadContentDocument returns the bytes untouched unless the file is a variant or holds a
 * placement; those go through a SourceReader made for that one call. Its Document method loads a
 * file and hands it to Variant or Expand, which call Document again for the templates they name,
 * so results are built from the innermost document outwards. The reader carries the chain of open
 * documents and the first error through that recursion.
 */
#include "engine/content/template_sources.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>
#include <system_error>
#include <vector>

#include "engine/prefs/files.h"

namespace engine {
// Named, not unnamed: the folder's files compile together.
namespace template_sources {

namespace fs = std::filesystem;
// Key order is kept, so that a document made from others reads like the files it came from.
using Json = nlohmann::ordered_json;

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// The ids an object list defines: objects', their Transforms' and their components'.
void CollectIds(const Json& objects, std::vector<long long>& ids) {
  // Children are walked as well, so ids of every depth end up in one flat list. Ids that are not
  // integers are passed over.
  if (!objects.is_array()) return;
  for (const Json& object : objects) {
    if (!object.is_object()) continue;
    for (const char* key : {"id", "transformId"})
      if (auto it = object.find(key); it != object.end() && it->is_number_integer()) ids.push_back(it->get<long long>());
    if (auto components = object.find("components"); components != object.end() && components->is_array())
      for (const Json& component : *components)
        if (component.is_object())
          if (auto it = component.find("id"); it != component.end() && it->is_number_integer())
            ids.push_back(it->get<long long>());
    if (auto children = object.find("children"); children != object.end()) CollectIds(*children, ids);
  }
}

// The methods return false on failure, and a json output is meant to be used only after true.
struct SourceReader {
  const fs::path& dataFolder;
  std::vector<fs::path> reading;  // the documents being read, outermost first
  std::string error;

  bool Fail(const fs::path& file, const std::string& what) {
    // Failures surface from the inside out, so the first message is the one nearest the cause and
    // a later one must not replace it.
    if (error.empty()) error = file.string() + ": " + what;
    return false;
  }

  // The folder that packs as bundle `name`.
  bool BundleFolder(const std::string& name, fs::path& folder) {
    std::error_code ec;
    // Compares each folder's lower-cased relative path, so "Settings/General" is found as
    // "settings/general". The caller must pass the name in lower case already.
    for (fs::recursive_directory_iterator it(dataFolder, ec), end; !ec && it != end; it.increment(ec))
      if (it->is_directory() && Lower(fs::relative(it->path(), dataFolder).generic_string()) == name) {
        folder = it->path();
        return true;
      }
    return false;
  }

  bool Parse(const fs::path& file, const std::string& text, Json& json) {
    // With exceptions turned off, bad text comes back as a discarded value, which is tested next.
    json = Json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return Fail(file, "not a JSON object");
    return true;
  }

  // Replaces the placements in `objects` (and its children's lists) by the objects they name.
  // `ids` holds the ids the including document uses.
  bool Expand(const fs::path& file, Json& objects, std::vector<long long>& ids) {
    if (!objects.is_array()) return true;
    // A new list is built because one placement may stand for several objects: [A, place, B] with
    // a template of roots P and Q becomes [A, P, Q, B].
    Json expanded = Json::array();
    for (Json& object : objects) {
      if (!object.is_object()) {
        expanded.push_back(std::move(object));
        continue;
      }
      const auto place = object.find("place");
      if (place == object.end()) {
        // Children share the ids list of the whole document, so a clash is found whatever the
        // depth of the two objects.
        if (auto children = object.find("children"); children != object.end() && !Expand(file, *children, ids))
          return false;
        expanded.push_back(std::move(object));
        continue;
      }
      // This refers into the old list, which therefore stays in place until the end of the loop.
      const Json& ref = *place;
      if (!ref.is_object() || !ref.contains("assetBundleName") || !ref["assetBundleName"].is_string() ||
          !ref.contains("assetName") || !ref["assetName"].is_string())
        return Fail(file, "a \"place\" needs \"assetBundleName\" and \"assetName\"");
      const std::string bundle = Lower(ref["assetBundleName"].get<std::string>());
      const std::string asset = ref["assetName"].get<std::string>();
      fs::path folder;
      if (!BundleFolder(bundle, folder)) return Fail(file, "places " + asset + " of \"" + bundle + "\", which is no bundle");
      Json placed;
      // The placed template arrives with its own placements already expanded, so the ids collected
      // from it below cover those too.
      if (!Document(folder / (asset + ".prefab"), placed, file)) return false;
      std::vector<long long> placedIds;
      CollectIds(placed["objects"], placedIds);
      for (long long id : placedIds)
        if (std::find(ids.begin(), ids.end(), id) != ids.end())
          return Fail(file, "the id " + std::to_string(id) + " of the placed " + asset + " is used here already");
      // Later placements are checked against these as well. With 1 and 2 in use, placing a
      // template with ids 10 and 11 makes the list 1, 2, 10, 11; placing it a second time is
      // refused at id 10.
      ids.insert(ids.end(), placedIds.begin(), placedIds.end());
      for (Json& placedObject : placed["objects"]) expanded.push_back(std::move(placedObject));
    }
    objects = std::move(expanded);
    return true;
  }

  // Loads the base into json and then edits its first root object in place. Everything else of the
  // base, such as further roots and children, is kept as it was read.
  bool Variant(const fs::path& file, const Json& variant, Json& json) {
    const auto base = variant.find("base");
    if (base == variant.end() || !base->is_string()) return Fail(file, "a variant needs a \"base\" template");
    const fs::path baseFile = file.parent_path() / base->get<std::string>();
    if (baseFile.extension() != ".prefab") return Fail(file, "the base " + base->get<std::string>() + " is no template file");
    if (!Document(baseFile, json, file)) return false;
    Json& objects = json["objects"];
    if (!objects.is_array() || objects.empty() || !objects[0].is_object())
      return Fail(file, "the base " + baseFile.filename().string() + " has no root object");
    Json& root = objects[0];
    if (auto name = variant.find("name"); name != variant.end()) {
      if (!name->is_string()) return Fail(file, "\"name\" must be a string");
      root["name"] = *name;
    }
    if (!root.contains("components") || !root["components"].is_array()) root["components"] = Json::array();
    // Taken only after "name" and "components" have been set: an ordered JSON object keeps its
    // members in a vector, so adding a key can move them and leave earlier references dangling.
    Json& components = root["components"];
    const auto component = [&](const std::string& type) -> Json* {
      for (Json& c : components)
        if (c.is_object() && c.value("type", std::string()) == type) return &c;
      return nullptr;
    };
    if (auto assetId = variant.find("assetId"); assetId != variant.end()) {
      // The parser stores whole numbers without a minus sign as unsigned, so negative numbers,
      // fractions and strings all fail here. Zero is refused because it stands for no asset id in
      // FindAssetId.
      if (!assetId->is_number_unsigned() || assetId->get<unsigned long long>() == 0)
        return Fail(file, "\"assetId\" must be a positive integer");
      Json* identity = component("NetworkIdentity");
      if (!identity) return Fail(file, "the base's root object has no NetworkIdentity to take the asset id");
      (*identity)["fields"]["assetId"] = *assetId;
    }
    if (auto fields = variant.find("fields"); fields != variant.end()) {
      if (!fields->is_object()) return Fail(file, "\"fields\" must map component types to their fields");
      for (const auto& [type, values] : fields->items()) {
        Json* target = component(type);
        if (!target) return Fail(file, "the base's root object has no " + type);
        if (!values.is_object()) return Fail(file, "the fields of " + type + " must be an object");
        // If the component has no "fields", this adds a null one, which the object test below then
        // turns into an error when a field is to be set.
        Json& targetFields = (*target)["fields"];
        for (const auto& [field, value] : values.items()) {
          if (!targetFields.is_object() || !targetFields.contains(field))
            return Fail(file, "the base's " + type + " sets no field " + field);
          // The value is replaced as a whole: an object or list given here is not merged with the
          // base's.
          targetFields[field] = value;
        }
      }
    }
    return true;
  }

  // Reads a scene, template or variant with everything it places or derives from; `from` is
  // the document that asked for it (empty for the outermost).
  bool Document(const fs::path& asked, Json& json, const fs::path& from = {}) {
    fs::path file = asked;
    std::error_code ec;
    // Lets a placement or a base name a template that exists only as a variant. A real ".prefab"
    // file wins when both are there.
    if (!fs::exists(file, ec) && file.extension() == ".prefab") {
      fs::path variant = file;
      variant.replace_extension(".variant");
      if (fs::exists(variant, ec)) file = variant;
    }
    // Only the chain of documents still open is searched, so two separate branches may use the
    // same template. If A places B and B places A, the chain is A, B when A is asked for again,
    // and the error names B.
    if (std::find(reading.begin(), reading.end(), file) != reading.end())
      return Fail(from, "reaches itself again through " + file.filename().string());
    std::string text;
    if (!ReadFile(file, text)) return Fail(from.empty() ? file : from, "cannot read " + file.string());
    Json parsed;
    if (!Parse(file, text, parsed)) return false;
    // From here on failures go into ok instead of returning, so that the matching pop_back always
    // runs.
    reading.push_back(file);
    bool ok = true;
    if (file.extension() == ".variant") {
      // Only Variant passes a ".variant" file as the asking document, so this is a base that was
      // named as ".prefab" but found as a variant.
      if (from.extension() == ".variant") ok = Fail(from, "the base " + file.filename().string() + " is a variant itself");
      else ok = Variant(file, parsed, json);
    } else {
      json = std::move(parsed);
      std::vector<long long> ids;
      // Collected before expanding, so that a placed id also clashes with an object that comes
      // later in the list.
      CollectIds(json["objects"], ids);
      ok = Expand(file, json["objects"], ids);
    }
    reading.pop_back();
    return ok;
  }
};

bool HasPlacement(const Json& objects) {
  if (!objects.is_array()) return false;
  return std::any_of(objects.begin(), objects.end(), [](const Json& object) {
    return object.is_object() &&
           (object.contains("place") || (object.contains("children") && HasPlacement(object["children"])));
  });
}

// Searches depth first: an object's own components, then its children, then the next object in the
// list.
long long FindAssetId(const Json& objects) {
  if (!objects.is_array()) return 0;
  for (const Json& object : objects) {
    if (!object.is_object()) continue;
    if (auto components = object.find("components"); components != object.end() && components->is_array())
      for (const Json& component : *components)
        if (component.is_object() && component.value("type", std::string()) == "NetworkIdentity")
          if (auto fields = component.find("fields"); fields != component.end() && fields->is_object())
            if (auto id = fields->find("assetId"); id != fields->end() && id->is_number_integer())
              return id->get<long long>();
    // A zero from the children means nothing was found there, so the search moves on to the next
    // object.
    if (auto children = object.find("children"); children != object.end())
      if (const long long id = FindAssetId(*children)) return id;
  }
  return 0;
}

}  // namespace template_sources

ContentDocument ReadContentDocument(const std::filesystem::path& dataFolder, const std::filesystem::path& file) {
  ContentDocument result;
  std::filesystem::path source = file;
  std::error_code ec;
  // Document makes the same switch, but it is needed here first because the packed name and the
  // kind of file are taken from the source.
  if (!std::filesystem::exists(source, ec) && source.extension() == ".prefab") source.replace_extension(".variant");
  const std::string ext = source.extension().string();
  result.fileName = source.filename().string();
  if (ext == ".variant") result.fileName = source.stem().string() + ".prefab";
  if (!ReadFile(source, result.text, &result.error)) {
    result.error = file.string() + ": cannot read it: " + result.error;
    return result;
  }
  if (ext != ".variant" && ext != ".scene" && ext != ".prefab") {
    result.ok = true;
    return result;
  }
  // A scene or template that places nothing is packed byte for byte as it is written.
  if (ext != ".variant") {
    // Text that is not a JSON object also leaves here unchanged with ok set, so a caller that
    // needs valid JSON has to check it.
    const template_sources::Json json = template_sources::Json::parse(result.text, nullptr, false);
    if (json.is_discarded() || !json.is_object() ||
        !template_sources::HasPlacement(json.value("objects", template_sources::Json()))) {
      result.ok = true;
      return result;
    }
  }
  template_sources::SourceReader reader{dataFolder, {}, {}};
  template_sources::Json json;
  if (!reader.Document(source, json)) {
    result.error = reader.error;
    // The text still holds the raw source at this point; clearing it keeps unresolved text out of
    // a failed result.
    result.text.clear();
    return result;
  }
  // The document is written anew with an indent of one space, so its layout can differ from the
  // source while its key order stays.
  result.text = json.dump(1);
  result.ok = true;
  return result;
}

long long TemplateAssetId(const std::string& text) {
  const template_sources::Json json = template_sources::Json::parse(text, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return 0;
  return template_sources::FindAssetId(json.value("objects", template_sources::Json()));
}

}  // namespace engine
