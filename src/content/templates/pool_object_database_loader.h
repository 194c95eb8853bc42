#pragma once
// The world's pool object database, built from the content set's document with each
// template loaded from its bundle through the bundle manager (the bundles are opened as
// needed and stay open, as the pools instantiate from the templates for the whole run).
//
//   auto op = Korvane::LoadPoolObjectDatabase(content.poolObjectDatabase);
//   // once op->isDone() and !op->isError():
//   ObjectPooling::PoolManager::Initialize();  // the pools of the installed database
//
// Nothing is installed unless every template is found: the operation then reports, in its
// error, each entry whose template is missing. The database lives as long as the world.

#include <memory>

#include "content/bundles/load_operations.h"
#include "content/items/pool_objects.h"

namespace Korvane {

std::shared_ptr<AssetBundles::ILoadOperation> LoadPoolObjectDatabase(const PoolObjectDatabaseDocument& document);

// The same with the document read from its own bundle ("poolobjectdatabase",
// "PoolObjectDatabase"), for a start-up that does not hold the content set. A document that
// does not read cleanly installs nothing; the error names its file and field.
std::shared_ptr<AssetBundles::ILoadOperation> LoadPoolObjectDatabaseFromAssetBundle();

}  // namespace Korvane
