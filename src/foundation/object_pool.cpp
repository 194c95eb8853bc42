/*
 * Reuses game objects by moving them between an idle queue and a spawned list instead of creating
 * and destroying them at every use. A request to PoolManager goes from a prefab id to a pool name
 * and prefab, then to the SpawnPool of that name, and from there to the PrefabPool that owns the
 * instances. PoolManager fills itself from the database on the first lookup. Components on an
 * instance hear of each change through IPoolObjectCallback, which AutoDespawn uses to time its own
 * return. AutoObjectPool at the end is separate and keeps plain C++ objects in queues by type.
 */
#include "foundation/object_pool.h"

#include <algorithm>

#include "engine/core/debug.h"
#include "engine/routines/routine_waits.h"
#include "engine/scene/scene_manager.h"
#include "foundation/utility.h"

namespace ObjectPooling {
namespace {

std::string TextOf(const engine::GameObject* object) {
  return object ? object->name() + " (GameObject)" : std::string("null");
}

// The pools are held as Refs, which turn empty when a pool is destroyed, so code that finds an
// entry must still test whether its Ref is set.
struct ManagerState {
  std::unordered_map<std::string, engine::Ref<SpawnPool>> spawnPoolDict;
  std::unordered_map<std::string, PoolObjectInfo> poolObjectInfoDictByPrefabID;
  bool initialized = false;
};
engine::WorldLocal<ManagerState> manager;
engine::WorldLocal<const PoolObjectDatabase*> database;

}  // namespace

PoolObjectPrefab::PoolObjectPrefab() : _id(Utilities::Utility::NewIdentifier()) {}

const PoolObjectDatabase* PoolObjectDatabase::instance() { return database.Get(); }
void PoolObjectDatabase::SetInstance(const PoolObjectDatabase* db) { database.Get() = db; }

// ---- sub-pools ---------------------------------------------------------------------------------

SpawnPool::PrefabPool::PrefabPool(SpawnPool* owner, PoolObjectPrefabData d) : spawnPool(owner), data(std::move(d)) {
  // A limit of 0 or less acts as 1. The limit is applied in Spawn; the preloading below makes
  // preloadAmount instances whatever the limit says.
  data.limitAmount = std::max(1, data.limitAmount);
  for (int i = 0; i < data.preloadAmount; ++i) CreatePrefabInstance(false);
  // The handler captures this, so the sub-pool must stay at one address and the destructor has to
  // unsubscribe. SpawnPool meets the first need by holding its sub-pools through unique_ptr.
  sceneUnloaded_ = engine::SceneManager::sceneUnloaded().Subscribe([this](engine::Scene) {
    if (data.despawnAllOnSceneUnload) DespawnAll();
  });
}

SpawnPool::PrefabPool::~PrefabPool() { engine::SceneManager::sceneUnloaded().Unsubscribe(sceneUnloaded_); }

// Adds the new instance to the back of the idle queue, even when Spawn wants it at once: Spawn
// calls this with an empty queue, so the new instance is also the front one it takes next. Returns
// null, with nothing registered, when instantiation fails.
engine::GameObject* SpawnPool::PrefabPool::CreatePrefabInstance(bool active) {
  engine::GameObject* instance = engine::Object::Instantiate(data.prefab.Get(), spawnPool->transform());
  if (!instance) return nullptr;
  // The callbacks are looked up once, here, not at every spawn.
  std::vector<engine::Component*> components;
  instance->GetComponentsInChildren<engine::Component>(components, true);
  auto& callbacks = poolObjectCallbackDict[instance];
  for (engine::Component* c : components)
    if (dynamic_cast<IPoolObjectCallback*>(c)) callbacks.emplace_back(c);
  if (!active) instance->SetActive(false);
  inPoolObjects.emplace_back(instance);
  // Maps the instance to its sub-pool, so that SpawnPool::Despawn and IsSpawned can find the owner
  // from the instance alone.
  spawnPool->prefabPoolDictByGameObject[instance] = this;
  return instance;
}

// Takes the instance that has been idle longest. With none idle it creates one if the limit
// allows, or else, with limitFIFO, recalls the oldest spawned one. For a limit of 3 with 3 live
// instances out, limitFIFO sends the first of them back to the idle queue and this same call hands
// it out again; without limitFIFO the result is null.
engine::GameObject* SpawnPool::PrefabPool::Spawn(engine::Vector3 position, engine::Quaternion rotation,
                                                 engine::Transform* parent) {
  if (inPoolObjects.empty()) {
    // Instances destroyed from outside are dropped first; otherwise they would count against the
    // limit, and the front entry recalled below might be a dead one.
    std::erase_if(spawnedObjects, [](const engine::Ref<engine::GameObject>& o) { return !o; });
    if (!data.limitInstance ||
        static_cast<int32_t>(spawnedObjects.size() + inPoolObjects.size()) < data.limitAmount) {
      CreatePrefabInstance(true);
    } else if (data.limitFIFO && !spawnedObjects.empty()) {
      Despawn(spawnedObjects.front().Get());
    }
  }
  // An idle instance destroyed from outside is skipped.
  while (!inPoolObjects.empty() && !inPoolObjects.front()) inPoolObjects.pop_front();
  if (inPoolObjects.empty()) return nullptr;
  engine::GameObject* instance = inPoolObjects.front().Get();
  inPoolObjects.pop_front();
  // Listed as spawned before the callbacks run, so a callback that despawns the instance straight
  // away finds it in the list.
  spawnedObjects.emplace_back(instance);
  engine::Transform* t = instance->transform();
  t->SetParent(parent, true);
  // Set after the parent, so the requested pose holds whatever the change of parent did to the
  // transform.
  t->SetPositionAndRotation(position, rotation);
  if (!instance->activeSelf()) instance->SetActive(true);
  // OnSpawned comes last, when parent, pose and active state are all in place. A component
  // destroyed since the instance was made gives null and is skipped.
  for (const auto& c : poolObjectCallbackDict[instance])
    if (engine::Component* component = c.Get()) dynamic_cast<IPoolObjectCallback*>(component)->OnSpawned(spawnPool);
  return instance;
}

// Returns false for an instance that is not out at the moment. A second Despawn of the same
// instance therefore does nothing, which keeps it from entering the idle queue twice and being
// handed to two users.
bool SpawnPool::PrefabPool::Despawn(engine::GameObject* instance) {
  if (!instance || spawnedObjects.empty()) return false;
  // Lists despawn their rows from the first, effects their oldest or newest one: the ends
  // are looked at first.
  const auto same = [&](const engine::Ref<engine::GameObject>& o) { return o.Get() == instance; };
  if (same(spawnedObjects.front())) {
    spawnedObjects.pop_front();
  } else if (same(spawnedObjects.back())) {
    spawnedObjects.pop_back();
  } else {
    const auto it = std::find_if(spawnedObjects.begin(), spawnedObjects.end(), same);
    if (it == spawnedObjects.end()) return false;
    spawnedObjects.erase(it);
  }
  // The instance has already left spawnedObjects, so a callback that calls Despawn on it again
  // gets false instead of recursing. It is still active and under its spawn parent while
  // OnDespawned runs.
  for (const auto& c : poolObjectCallbackDict[instance])
    if (engine::Component* component = c.Get()) dynamic_cast<IPoolObjectCallback*>(component)->OnDespawned();
  if (instance->activeSelf()) instance->SetActive(false);
  // Brought back under the pool's own transform, so an idle instance no longer depends on the
  // object it was attached to.
  instance->transform()->SetParent(spawnPool->transform(), true);
  inPoolObjects.emplace_back(instance);
  return true;
}

void SpawnPool::PrefabPool::DespawnAll() {
  while (!spawnedObjects.empty()) {
    engine::GameObject* first = spawnedObjects.front().Get();
    // An entry whose object is gone cannot go through Despawn, so it is popped here; without that
    // the loop would stay on it for ever.
    if (!first || !Despawn(first)) spawnedObjects.pop_front();
  }
}

bool SpawnPool::PrefabPool::IsSpawned(const engine::GameObject* instance) const {
  return instance && std::any_of(spawnedObjects.begin(), spawnedObjects.end(),
                                 [&](const engine::Ref<engine::GameObject>& o) { return o.Get() == instance; });
}

// ---- spawn pools -------------------------------------------------------------------------------

void SpawnPool::Awake() {
  if (m_AutoInitialize) Initialize();
}

void SpawnPool::OnDestroy() {
  // A pool that never finished Initialize skips this step. Clearing the sub-pools afterwards runs
  // their destructors, which end their scene-unload subscriptions.
  if (initialized_) PoolManager::UnregisterSpawnPool(this);
  prefabPools_.clear();
}

void SpawnPool::Initialize() {
  // An unnamed pool gets a generated name, because the overload called below refuses an empty one.
  if (m_PoolName.empty()) m_PoolName = Utilities::Utility::NewIdentifier();
  Initialize(m_PoolName, m_DontDestroyOnLoad);
}

// Takes effect once: later calls return at once, even with another name. After an empty name the
// pool stays uninitialised, so a further call with a proper name still works.
void SpawnPool::Initialize(const std::string& name, bool dontDestroyOnLoad) {
  if (initialized_) return;
  poolName_ = name;
  if (poolName_.empty()) {
    engine::Debug::LogError("Pool Name Cannot Be Empty");
    return;
  }
  PoolManager::RegisterSpawnPool(this);
  if (dontDestroyOnLoad) engine::Object::DontDestroyOnLoad(gameObject());
  for (const auto& data : prefabs) AddPrefabPool(data);
  initialized_ = true;
}

void SpawnPool::AddPrefabPool(const PoolObjectPrefabData& data) {
  const engine::GameObject* prefab = data.prefab.Get();
  if (!prefab) {
    engine::Debug::LogError("Prefab cannot be null");
    return;
  }
  // Prefabs and instances share this dictionary, so an instance made by one of this pool's
  // sub-pools is refused as a prefab too.
  if (prefabPoolDictByGameObject.contains(prefab)) {
    engine::Debug::LogError(TextOf(prefab) + " is already registered in the SpawnPool");
    return;
  }
  // Preloading happens inside this constructor, so the preloaded instances are in the dictionary
  // before the prefab itself is.
  auto pool = std::make_unique<PrefabPool>(this, data);
  // Stays valid when prefabPools_ grows, since the vector then moves the unique_ptrs and not the
  // sub-pools they own.
  PrefabPool* raw = pool.get();
  prefabPools_.push_back(std::move(pool));
  prefabPoolDictByGameObject[prefab] = raw;
  // If two prefabs carry the same identifier, it leads to the one added last; the earlier one can
  // still be reached through its prefab.
  if (!data.optionalIdentifier.empty()) prefabPoolDictByIdentifier[data.optionalIdentifier] = raw;
}

// Accepts a prefab or one of its instances, and both lead to the same sub-pool. Passing an
// instance to Spawn or DespawnAll therefore acts on the whole sub-pool it came from. Null gives
// null.
SpawnPool::PrefabPool* SpawnPool::Find(const engine::GameObject* prefabOrInstance) const {
  const auto it = prefabOrInstance ? prefabPoolDictByGameObject.find(prefabOrInstance) : prefabPoolDictByGameObject.end();
  return it == prefabPoolDictByGameObject.end() ? nullptr : it->second;
}

SpawnPool::PrefabPool* SpawnPool::Find(const std::string& identifier) const {
  const auto it = prefabPoolDictByIdentifier.find(identifier);
  return it == prefabPoolDictByIdentifier.end() ? nullptr : it->second;
}

// True means that a sub-pool exists, not that Spawn will succeed: one at its limit without
// limitFIFO still returns null.
bool SpawnPool::IsSpawnable(const engine::GameObject* prefab) const { return Find(prefab) != nullptr; }
bool SpawnPool::IsSpawnable(const std::string& identifier) const { return !identifier.empty() && Find(identifier); }

engine::GameObject* SpawnPool::Spawn(const engine::GameObject* prefab) {
  return Spawn(prefab, engine::Vector3(), engine::Quaternion::identity, nullptr);
}

engine::GameObject* SpawnPool::Spawn(const engine::GameObject* prefab, engine::Vector3 position,
                                     engine::Quaternion rotation, engine::Transform* parent) {
  // An unregistered prefab is logged as an error, while a sub-pool that has reached its limit
  // returns null without a message, so callers must check the result.
  PrefabPool* pool = Find(prefab);
  if (!pool) {
    engine::Debug::LogError(TextOf(prefab) + " is not registered");
    return nullptr;
  }
  return pool->Spawn(position, rotation, parent);
}

engine::GameObject* SpawnPool::Spawn(const std::string& identifier) {
  return Spawn(identifier, engine::Vector3(), engine::Quaternion::identity, nullptr);
}

engine::GameObject* SpawnPool::Spawn(const std::string& identifier, engine::Vector3 position,
                                     engine::Quaternion rotation, engine::Transform* parent) {
  PrefabPool* pool = Find(identifier);
  if (!pool) {
    engine::Debug::LogError(identifier + " is not registered");
    return nullptr;
  }
  return pool->Spawn(position, rotation, parent);
}

void SpawnPool::Despawn(engine::GameObject* instance) {
  // An object this pool does not know is ignored silently.
  if (PrefabPool* pool = Find(instance)) pool->Despawn(instance);
}

bool SpawnPool::IsSpawned(const engine::GameObject* object) const {
  const PrefabPool* pool = Find(object);
  // A prefab is found here as well but is never put in the spawned list, so it gives false.
  return pool && pool->IsSpawned(object);
}

void SpawnPool::DespawnAll() {
  for (auto& pool : prefabPools_) pool->DespawnAll();
}
void SpawnPool::DespawnAll(const engine::GameObject* prefab) {
  if (PrefabPool* pool = Find(prefab)) pool->DespawnAll();
}
void SpawnPool::DespawnAll(const std::string& identifier) {
  if (PrefabPool* pool = Find(identifier)) pool->DespawnAll();
}

// ---- the manager -------------------------------------------------------------------------------

void PoolManager::Initialize() {
  if (manager.Get().initialized) return;
  static const std::vector<SpawnPoolPrefab> none;
  const PoolObjectDatabase* db = PoolObjectDatabase::instance();
  // Without a database the empty list still marks the manager as initialised, so a database set
  // later is not read. SetInstance has to come before the first lookup.
  Initialize(db ? db->GetSpawnPoolPrefabs() : none);
}

void PoolManager::Initialize(const std::vector<SpawnPoolPrefab>& list) {
  auto& state = manager.Get();
  if (state.initialized) return;
  for (const auto& spawnPoolPrefab : list) {
    // A repeated pool name adds its templates to the pool made first.
    SpawnPool* pool = CreatePool(spawnPoolPrefab.poolName, true);
    if (!pool) pool = GetPool(spawnPoolPrefab.poolName);
    if (!pool) continue;
    for (const auto& prefab : spawnPoolPrefab.poolObjectPrefabs) {
      pool->AddPrefabPool(prefab.data);
      // Recorded even when AddPrefabPool refuses a prefab already in this pool, so two ids for the
      // same prefab both lead to the sub-pool made first.
      state.poolObjectInfoDictByPrefabID[prefab.id()] = PoolObjectInfo{spawnPoolPrefab.poolName, prefab.data.prefab};
    }
  }
  state.initialized = true;
}

// Returns null when a live pool already has the name; an entry whose pool was destroyed does not
// block it. The new pool enters the dictionary through its own Initialize.
SpawnPool* PoolManager::CreatePool(const std::string& poolName, bool dontDestroyOnLoad) {
  auto& dict = manager.Get().spawnPoolDict;
  const auto it = dict.find(poolName);
  if (it != dict.end() && it->second) return nullptr;
  auto* object = engine::GameObject::Create(poolName);
  auto* pool = object->AddComponent<SpawnPool>();
  pool->Initialize(poolName, dontDestroyOnLoad);
  return pool;
}

bool PoolManager::RegisterSpawnPool(SpawnPool* pool) {
  auto& dict = manager.Get().spawnPoolDict;
  const auto it = dict.find(pool->poolName());
  if (it != dict.end() && it->second)
    engine::Debug::Log("A pool with the name " + pool->poolName() + " already exists");
  dict[pool->poolName()] = pool;
  return true;
}

void PoolManager::UnregisterSpawnPool(SpawnPool* pool) {
  auto& dict = manager.Get().spawnPoolDict;
  const auto it = dict.find(pool->poolName());
  // The entry goes only if it is this pool's own or already empty. A pool whose name has since
  // been registered by another must not take the newer entry with it when it is destroyed.
  if (it != dict.end() && (it->second.Get() == pool || !it->second)) dict.erase(it);
}

// Null covers both an unknown name and a pool that has since been destroyed.
SpawnPool* PoolManager::GetPool(const std::string& poolName) {
  Initialize();
  auto& dict = manager.Get().spawnPoolDict;
  const auto it = dict.find(poolName);
  return it == dict.end() ? nullptr : it->second.Get();
}

bool PoolManager::GetPoolObjectInfo(const PoolObject& poolObject, PoolObjectInfo& info) {
  Initialize();
  auto& dict = manager.Get().poolObjectInfoDictByPrefabID;
  const auto it = dict.find(poolObject.prefabID);
  if (it == dict.end()) {
    // Cleared on a miss, so a caller that reuses the variable does not keep the result of an
    // earlier lookup.
    info = {};
    return false;
  }
  info = it->second;
  return true;
}

engine::GameObject* PoolManager::Spawn(const PoolObject& poolObject) {
  return Spawn(poolObject, engine::Vector3(), engine::Quaternion::identity, nullptr);
}

engine::GameObject* PoolManager::Spawn(const PoolObject& poolObject, engine::Vector3 position,
                                       engine::Quaternion rotation, engine::Transform* parent) {
  PoolObjectInfo info;
  // An unknown id returns null without a log message, unlike an unregistered prefab in
  // SpawnPool::Spawn.
  if (!GetPoolObjectInfo(poolObject, info)) return nullptr;
  SpawnPool* pool = GetPool(info.poolName);
  return pool ? pool->Spawn(info.prefab.Get(), position, rotation, parent) : nullptr;
}

bool PoolManager::initialized() { return manager.Get().initialized; }

// ---- pooled components -------------------------------------------------------------------------

void AutoDespawn::OnSpawned(SpawnPool* spawnedBy) {
  pool = spawnedBy;
  // A timer left over from an earlier spawn is stopped, or it would cut the new one short.
  if (pending_) StopCoroutine(scheduled_);
  pending_ = true;
  scheduled_ = StartCoroutine(DespawnLater());
}

void AutoDespawn::OnDespawned() {
  // An instance returned early takes its timer with it, so the timer cannot fire after the
  // instance has been spawned again.
  if (pending_) StopCoroutine(scheduled_);
  pending_ = false;
}

engine::Routine AutoDespawn::DespawnLater() {
  co_await engine::WaitForSeconds(despawnAfter);
  // Cleared before Despawn, which leads back to OnDespawned; with pending_ still set, that would
  // stop the very routine that is running here.
  pending_ = false;
  Despawn();
}

void AutoDespawn::Despawn() {
  if (SpawnPool* p = pool.Get()) p->Despawn(gameObject());
}

// Stores the present offset in the parent's frame, leaving scale out. With an unrotated parent at
// (1, 0, 0) and this object at (3, 0, 0), localPosition is (2, 0, 0); once the parent is at (5, 0,
// 0), LateUpdate puts the object at (7, 0, 0). Null ends the following and leaves the object where
// it is.
void ChildOf::SetParent(engine::Transform* parent) {
  parent_ = parent;
  if (!parent) return;
  const engine::Quaternion inverse = engine::Quaternion::Inverse(parent->rotation());
  localPosition = inverse * (transform()->position() - parent->position());
  localRotation = inverse * transform()->rotation();
}

void ChildOf::LateUpdate() {
  engine::Transform* parent = parent_.Get();
  if (!parent) return;
  // Overwrites the world pose on every call, so movement applied to this object by other code does
  // not last while a parent is set.
  transform()->SetPositionAndRotation(parent->position() + parent->rotation() * localPosition,
                                      parent->rotation() * localRotation);
}

}  // namespace ObjectPooling

namespace QeUtility {
namespace {
struct AutoPools {
  AutoPools() { queues.reserve(8); }
  std::unordered_map<std::type_index, std::queue<std::unique_ptr<IAutoPoolableObject>>> queues;
};
engine::WorldLocal<AutoPools> autoPools;
}  // namespace

// Creates the type's queue on first request, and that entry is what makes Release keep objects of
// the type. The reference stays valid when other types are added, as unordered_map does not move
// its elements.
std::queue<std::unique_ptr<IAutoPoolableObject>>& AutoObjectPool::Queue(std::type_index type) {
  return autoPools.Get().queues[type];
}

void AutoObjectPool::Release(std::unique_ptr<IAutoPoolableObject> object) {
  if (!object) return;
  object->OnRelease();
  auto& queues = autoPools.Get().queues;
  const auto it = queues.find(typeid(*object));
  // With no queue for its type, the object is destroyed on return, after its OnRelease has run.
  if (it != queues.end()) it->second.push(std::move(object));
}

std::size_t AutoObjectPool::PooledCount(std::type_index type) {
  auto& queues = autoPools.Get().queues;
  // Uses find and not Queue, because merely asking for the count would otherwise create a queue
  // and make Release start storing that type.
  const auto it = queues.find(type);
  return it == queues.end() ? 0 : it->second.size();
}

}  // namespace QeUtility

KORVANE_DEFINE_TYPE(ObjectPooling::SpawnPool)
KORVANE_DEFINE_TYPE(ObjectPooling::AutoDespawn)
KORVANE_DEFINE_TYPE(ObjectPooling::ChildOf)
