/*
 * Loads each distinct prefab that a pool document names, then lets the document build the database
 * from the loaded templates. Both entry points create a shared operation, start a coroutine that
 * fills it in and return it for the caller to poll. The bundle route first reads the document as
 * JSON, then runs the direct route as an inner operation and copies its error outward. Each
 * coroutine writes the error before it sets done, so a caller that sees done also sees the
 * outcome.
 */
#include "content/templates/pool_object_database_loader.h"

#include <map>
#include <utility>

#include "content/bundles/asset_bundle_manager.h"
#include "content/bundles/bundle_documents.h"
#include "content/items/content_reader.h"
#include "engine/content/asset_bundle.h"
#include "engine/core/debug.h"
#include "engine/core/world_local.h"

namespace Korvane {
namespace {

// Holds the owning pointer. SetInstance receives only a bare pointer, so the database stays alive
// through this one.
engine::WorldLocal<std::shared_ptr<ObjectPooling::PoolObjectDatabase>> installed;

class LoadPoolObjectDatabaseOperation final : public AssetBundles::ILoadOperation {
 public:
  bool isDone() override { return done; }
  bool isError() override { return !error_.empty(); }
  std::string error() override { return error_; }
  // A total of 0 reports 1 instead of dividing by zero; 3 of 4 templates gives 0.75.
  float progress() override { return total == 0 ? 1.0f : static_cast<float>(loaded) / static_cast<float>(total); }

  bool done = false;
  std::string error_;
  std::size_t loaded = 0, total = 0;
};

using Key = std::pair<std::string, std::string>;  // bundle, asset

// Both parameters are taken by value: the coroutine outlives the call that started it, so a
// reference to the caller's document could dangle after the first wait.
engine::Routine Load(std::shared_ptr<LoadPoolObjectDatabaseOperation> op, PoolObjectDatabaseDocument document) {
  std::map<Key, engine::Ref<engine::GameObject>> templates;
  // Entries that share a bundle and asset fall on one key, so three entries over two prefabs load
  // two templates and make total 2.
  for (const auto* entry : document.Entries()) templates.emplace(Key{entry->prefab.bundleName, entry->prefab.assetName}, nullptr);
  op->total = templates.size();
  for (auto& [key, found] : templates) {
    auto asset = AssetBundles::AssetBundleManager::LoadAssetAsync<engine::TemplateAsset>(key.first, key.second);
    if (asset) {
      co_await engine::KeepWaiting<AssetBundles::ILoadOperation>(*asset);
      if (auto loaded = asset->asset()) found = loaded->gameObject;
    }
    // A failed load counts as well, so progress still reaches 1; its template stays null and comes
    // to light in Build.
    ++op->loaded;
  }
  std::vector<std::string> missing;
  auto database = document.Build(
      [&](const ItemSystem::BundleAssetReference& ref) {
        const auto it = templates.find(Key{ref.bundleName, ref.assetName});
        return it == templates.end() ? nullptr : it->second.Get();
      },
      &missing);
  if (database) {
    installed.Get() = database;
    ObjectPooling::PoolObjectDatabase::SetInstance(database.get());
  } else {
    op->error_ = "Pooled templates not found:";
    for (const auto& line : missing) op->error_ += " " + line + ";";
    engine::Debug::LogError(op->error_);
  }
  op->done = true;
}

engine::Routine LoadFromBundle(std::shared_ptr<LoadPoolObjectDatabaseOperation> op) {
  constexpr const char* kBundle = "poolobjectdatabase";
  constexpr const char* kAsset = "PoolObjectDatabase";
  auto text = AssetBundles::AssetBundleManager::LoadAssetAsync<engine::TextAsset>(kBundle, kAsset);
  if (text) co_await engine::KeepWaiting<AssetBundles::ILoadOperation>(*text);
  const auto asset = text ? text->asset() : nullptr;
  PoolObjectDatabaseDocument document;
  LoadContext ctx;
  ctx.file = DocumentSource::FileName(kBundle, kAsset);
  if (!asset) {
    ctx.Error("(document)", text && text->isError() ? text->error() : "not found");
  } else {
    // With exceptions off, malformed text yields a discarded value, which becomes an ordinary
    // error below.
    const Json json = Json::parse(asset->text, nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded()) {
      ctx.Error("(document)", "not valid JSON");
    } else {
      ObjectReader r(ctx, json, "");
      if (r.ok()) ReadRecord(r, document);
    }
  }
  // The one exit for an absent asset, bad JSON and field errors, which all gather in ctx.
  if (!ctx.errors.empty()) {
    for (const auto& e : ctx.errors) op->error_ += (op->error_.empty() ? "" : "\n") + e.ToString();
    engine::Debug::LogError(op->error_);
    op->done = true;
    co_return;
  }
  auto templates = LoadPoolObjectDatabase(document);
  co_await engine::KeepWaiting<AssetBundles::ILoadOperation>(*templates);
  // Only copied, not logged: the inner operation has already logged its own failure.
  op->error_ = templates->error();
  op->done = true;
}

}  // namespace

std::shared_ptr<AssetBundles::ILoadOperation> LoadPoolObjectDatabaseFromAssetBundle() {
  auto op = std::make_shared<LoadPoolObjectDatabaseOperation>();
  AssetBundles::CoroutineHandler::StartStaticCoroutine(LoadFromBundle(op));
  return op;
}

std::shared_ptr<AssetBundles::ILoadOperation> LoadPoolObjectDatabase(const PoolObjectDatabaseDocument& document) {
  auto op = std::make_shared<LoadPoolObjectDatabaseOperation>();
  AssetBundles::CoroutineHandler::StartStaticCoroutine(Load(op, document));
  return op;
}

}  // namespace Korvane
