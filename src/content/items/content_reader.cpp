/*
 * Fills records from JSON objects and fetches the documents' text from a folder or from memory.
 * Problems in a document are gathered in the LoadContext instead of stopping the read, so one run
 * can report many. Link comes last, once the databases are filled, and the records must stay at
 * their addresses until then because the pending resolvers point into them. The document sources
 * hand over raw text without parsing it.
 */
#include <algorithm>
#include "content/items/content_reader.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace Korvane {

std::string LoadError::ToString() const { return file + ": " + field + ": " + message; }

void LoadContext::Link(const ItemDatabases& databases) {
  for (auto& pending : references_) {
    // An empty string means resolved. The error uses the file stored with the reference, since the
    // context's current file may have changed since it was read.
    std::string why = pending.resolve(databases);
    if (!why.empty()) errors.push_back({pending.file, pending.field, "missing reference: " + why});
  }
  references_.clear();
}

namespace detail {
std::string KindOf(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "a boolean";
    case Json::value_t::string: return "a string";
    case Json::value_t::array: return "an array";
    case Json::value_t::object: return "an object";
    case Json::value_t::number_float: return "a fractional number";
    // Signed and unsigned integers are separate JSON types and both end up here.
    default: return "an integer";
  }
}
}  // namespace detail

// A value that is not an object leaves object_ null. Take then finds nothing and the destructor
// stays silent, so the mistake yields one error. The reader keeps a pointer to the value, which
// must outlive it.
ObjectReader::ObjectReader(LoadContext& ctx, const Json& value, std::string path)
    : ctx_(ctx), path_(std::move(path)) {
  if (value.is_object()) object_ = &value;
  else ctx_.Error(path_.empty() ? "(document)" : path_, "expected an object, found " + detail::KindOf(value));
}

// Unknown keys can be told only after the last field was asked for, hence the check on
// destruction. Reading {"x": 1, "w": 2} as a Vector2 at path "pos" reports "pos.w".
ObjectReader::~ObjectReader() {
  if (!object_) return;
  for (const auto& [key, value] : object_->items())
    if (!taken_.contains(key)) ctx_.Error(FieldPath(key), "unknown field");
}

const Json* ObjectReader::Take(std::string_view key) {
  if (!object_) return nullptr;
  const auto it = object_->find(key);
  if (it == object_->end()) return nullptr;
  // Recorded whatever the value's kind, so a field of the wrong kind is not reported as unknown
  // too.
  taken_.emplace(key);
  return &*it;
}

void ReadRecord(ObjectReader& r, ItemSystem::BundleAssetReference& v) {
  r("bundleName", v.bundleName)("assetName", v.assetName);
}
void ReadRecord(ObjectReader& r, engine::Vector2& v) { r("x", v.x)("y", v.y); }
void ReadRecord(ObjectReader& r, engine::Vector3& v) { r("x", v.x)("y", v.y)("z", v.z); }
void ReadRecord(ObjectReader& r, engine::Color& v) { r("r", v.r)("g", v.g)("b", v.b)("a", v.a); }
void ReadRecord(ObjectReader& r, engine::CurveKey& v) {
  r("time", v.time)("value", v.value)("inTangent", v.inTangent)("outTangent", v.outTangent);
}
// The keys are read into a local vector and replace the whole curve, so a missing "keys" leaves an
// empty one. The stable sort keeps keys with equal times in document order.
void ReadRecord(ObjectReader& r, engine::AnimationCurve& v) {
  std::vector<engine::CurveKey> keys;
  r("keys", keys);
  // Keys evaluate in ascending time.
  std::stable_sort(keys.begin(), keys.end(), [](const engine::CurveKey& a, const engine::CurveKey& b) { return a.time < b.time; });
  v = engine::AnimationCurve(std::move(keys));
}

std::string DocumentSource::FileName(std::string_view bundle, std::string_view asset) {
  return std::string(bundle) + "/" + std::string(asset) + ".json";
}

namespace {
bool SafeBundleName(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.back() == '/') return false;
  std::size_t start = 0;
  // Checks each part between slashes: "ui/icons" gives "ui", then "icons", and start becomes 9,
  // past the size of 8. An empty part, as in "a//b", is refused.
  while (start <= name.size()) {
    const std::size_t end = std::min(name.find('/', start), name.size());
    const std::string_view part = name.substr(start, end - start);
    if (part.empty() || part == "." || part == ".." || part.find('\\') != std::string_view::npos ||
        part.find('\0') != std::string_view::npos)
      return false;
    start = end + 1;
  }
  return true;
}
bool SafeAssetName(std::string_view name) {
  // The explicit length of 3 keeps the NUL in the search set; without it the view would end before
  // that character.
  return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}
}  // namespace

bool FolderDocumentSource::Load(std::string_view bundle, std::string_view asset, std::string& text,
                                std::string& error) const {
  // Must precede building the path: appending an absolute path would replace root_ instead of
  // extending it.
  if (!SafeBundleName(bundle) || !SafeAssetName(asset)) {
    error = "invalid document name";
    return false;
  }
  const std::filesystem::path path = std::filesystem::path(root_) / std::string(bundle) / (std::string(asset) + ".json");
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "document not found";
    return false;
  }
  std::ostringstream buffer;
  buffer << in.rdbuf();
  text = std::move(buffer).str();
  return true;
}

void MemoryDocumentSource::Set(std::string bundle, std::string asset, std::string text) {
  const std::string key = FileName(bundle, asset);
  // Replacing in place keeps one entry per key, so Load can stop at its first match.
  for (auto& [k, t] : documents_)
    if (k == key) {
      t = std::move(text);
      return;
    }
  documents_.emplace_back(key, std::move(text));
}

void MemoryDocumentSource::Remove(std::string_view bundle, std::string_view asset) {
  const std::string key = FileName(bundle, asset);
  std::erase_if(documents_, [&](const auto& entry) { return entry.first == key; });
}

bool MemoryDocumentSource::Load(std::string_view bundle, std::string_view asset, std::string& text,
                                std::string& error) const {
  const std::string key = FileName(bundle, asset);
  for (const auto& [k, t] : documents_)
    if (k == key) {
      text = t;
      return true;
    }
  error = "document not found";
  return false;
}

}  // namespace Korvane
