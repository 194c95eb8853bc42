#pragma once
// Every surface a bullet or a foot meets, classified in one content asset: geometry by the
// tag of its collider, terrain by the ground texture that dominates under the point (the
// first of equal weights). For bullets it gives, per surface and per ammunition, the pooled
// effects to spawn at the hit; for footsteps it holds the footstep sets (it is the
// footstep player's surface database once installed). Scenes add texture classifications
// through TerrainSurfaceDataExtension components, asked in the order they were enabled
// after the database's own textures.
//
// The game's database is built from the installed content's surface document; tests and
// tools may install one of their own instead.
//
// Every lookup reports a miss with none or false: an unknown tag, ammunition or texture
// shows no impact. Textures are keyed by name; authored entries with an empty name are
// skipped. Main thread only.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "character/animation/footsteps.h"
#include "content/items/item.h"
#include "engine/core/behaviour.h"
#include "engine/physics/physics.h"
#include "engine/render/texture.h"
#include "foundation/object_pool.h"

namespace Korvane {

class AmmoItem;
struct SurfaceDatabaseDocument;

struct TerrainSurfaceData {
  std::string id;
  std::string name;
  std::vector<std::string> textures;  // texture names
  TerrainSurfaceData() = default;
  // A new surface gets a fresh random identifier.
  explicit TerrainSurfaceData(std::string name);
};

struct ExtendedTerrainSurfaceData {
  std::string terrainSurfaceDataID;
  std::vector<std::string> textures;
};

using PoolObjectList = std::vector<ObjectPooling::PoolObject>;

struct BulletImpactData {
  struct SpawnData {
    const AmmoItem* ammoItem = nullptr;
    PoolObjectList objectsToBeSpawned;
  };
  std::string identifier;  // a collider tag, or a terrain surface's identifier
  std::vector<SpawnData> spawnDataList;
  const std::vector<SpawnData>& GetSpawnDataList() const { return spawnDataList; }
};

class SurfaceDatabase final : public IFootstepSurfaceDatabase {
 public:
  std::vector<BulletImpactData> bulletImpactDataListForCollider;
  std::vector<BulletImpactData> bulletImpactDataListForTerrainSurface;
  std::vector<TerrainSurfaceData> terrainSurfaceDataList;
  std::vector<FootstepData> footstepDataList;
  std::vector<FootstepMakerData> footstepMakerDataList;

  // Builds the lookup tables from the lists (later entries of an equal key replace earlier
  // ones); call again after changing the lists.
  void BuildTables();
  // Replaces the lists with the document's and builds the tables. A footstep set's clips are
  // read from their open bundles (WAVE files) when the set is first asked for once all of
  // them are open.
  void Load(const SurfaceDatabaseDocument& document);

  const PoolObjectList* GetBulletImpactsForCollider(const std::string& colliderTag, const AmmoItem* ammo) const;
  const PoolObjectList* GetBulletImpactsForTerrainSurface(const engine::Texture2D* texture, const AmmoItem* ammo) const;
  bool GetTerrainSurfaceDataByTexture(const engine::Texture2D* texture, const TerrainSurfaceData*& out) const;
  // On a miss `out` is a shared empty record.
  bool GetTerrainSurfaceDataByID(const std::string& id, const TerrainSurfaceData*& out) const;
  bool GetFootstepDataByID(const std::string& id, const FootstepData*& out) const;
  bool GetFootstepMakerDataByID(const std::string& id, const FootstepMakerData*& out) const;

  const FootstepMakerData* FindFootstepMaker(const std::string& id) const override;
  const FootstepData* FindFootstep(const std::string& id) const override;
  const std::string* FindTerrainSurface(const engine::Texture2D* texture) const override;

  // The current world's database: the installed one, else the one built from the installed
  // content's surface document (rebuilt when other content is installed), else none.
  // Installing also makes it the footsteps' surface database.
  static SurfaceDatabase* instance();
  static void Install(SurfaceDatabase* database);
  // Once per world: the footsteps find their sets in this world's database (instance()).
  static void ServeFootsteps();

 private:
  using ImpactsByAmmo = std::unordered_map<const AmmoItem*, const PoolObjectList*>;
  static void BuildImpacts(const std::vector<BulletImpactData>& list,
                           std::unordered_map<std::string, ImpactsByAmmo>& out);
  static const PoolObjectList* Find(const std::unordered_map<std::string, ImpactsByAmmo>& table,
                                    const std::string& key, const AmmoItem* ammo);

  std::unordered_map<std::string, const TerrainSurfaceData*> terrainSurfaceDataDict;
  std::unordered_map<std::string, const FootstepData*> footstepDataDict;
  std::unordered_map<std::string, const FootstepMakerData*> footstepMakerDataDict;
  std::unordered_map<std::string, ImpactsByAmmo> bulletImpactListForCollider;
  std::unordered_map<std::string, ImpactsByAmmo> bulletImpactListForTerrainSurface;
  std::unordered_map<std::string, const TerrainSurfaceData*> textureToTerrainSurfaceDataDict;
  // Per entry of footstepDataList that came from a document, the clips it names.
  mutable std::vector<std::vector<ItemSystem::BundleAssetReference>> footstepClipSources_;
  void ResolveClips(const FootstepData& footstep) const;
};

class TerrainSurfaceDataExtension : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(TerrainSurfaceDataExtension, engine::Behaviour, "Korvane.TerrainSurfaceDataExtension")

 public:
  std::vector<ExtendedTerrainSurfaceData> extendedTerrainSurfaceDataList;

  // The enabled extensions of the current world, in the order they were enabled.
  static const std::vector<engine::Ref<TerrainSurfaceDataExtension>>& readonlyTerrainSurfaceDataExtensions();
  void Register();
  void Unregister();
  // None when the texture is not this scene's.
  const std::string* GetTerrainSurfaceDataIdByTexture(const engine::Texture2D* texture) const;
  bool GetExtendedTerrainSurfaceDataByID(const std::string& id, const ExtendedTerrainSurfaceData*& out) const;

 protected:
  void Awake() override;
  void OnEnable() override { Register(); }
  void OnDisable() override { Unregister(); }

 private:
  std::unordered_map<std::string, const ExtendedTerrainSurfaceData*> extendedTerrainSurfaceDataDict;
  std::unordered_map<std::string, std::string> textureToTerrainSurfaceDataIdDict;
};

// The impact effects of a shown bullet hit.
class BulletImpact {
 public:
  BulletImpact() = delete;
  static SurfaceDatabase* surfaceDatabase() { return SurfaceDatabase::instance(); }
  static const PoolObjectList* GetBulletImpacts(const AmmoItem* ammo, const engine::RaycastHit& hit);
  // Spawns them at the hit point facing along the normal; on something that may move they
  // follow the hit collider.
  static void Impact(const AmmoItem* ammo, const engine::RaycastHit& hit);
};

}  // namespace Korvane
