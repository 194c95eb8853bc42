#pragma once
// Object pools: ready instances of object templates, taken and given back instead of made
// and destroyed. A SpawnPool holds one PrefabPool per template, with its preload amount
// and instance limit; PoolManager builds the pools the pool object database names and
// spawns by template identifier; components on pooled objects hear when they are spawned
// and despawned. Beside these, plain pools of ordinary objects reused at a high rate.
//
// An instance is idle (inactive, under its pool's object, in inPoolObjects) or spawned
// (active, in spawnedObjects). Pools never destroy instances; one destroyed from outside is
// dropped at the next spawn that finds no idle instance. All registries live in the
// world; main thread only.

#include <cstdint>
#include <deque>
#include <memory>
#include <queue>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/core/world_local.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"

namespace ObjectPooling {

class SpawnPool;

struct PoolObjectPrefabData {
  engine::Ref<engine::GameObject> prefab;
  std::string optionalIdentifier;
  int32_t preloadAmount = 10;
  bool preLoadInBatchmode = false;  // carried only; preloading does not depend on it
  bool limitInstance = true;
  int32_t limitAmount = 10;
  bool limitFIFO = true;
  bool despawnAllOnSceneUnload = true;
};

class PoolObjectPrefab {
 public:
  PoolObjectPrefab();  // a new unique identifier
  PoolObjectPrefab(std::string id, PoolObjectPrefabData data) : _id(std::move(id)), data(std::move(data)) {}
  const std::string& id() const { return _id; }

 private:
  std::string _id;

 public:
  PoolObjectPrefabData data;
};

struct SpawnPoolPrefab {
  std::string poolName;
  std::vector<PoolObjectPrefab> poolObjectPrefabs;
};

// The pools built at start-up. Pool names are unique in it, template identifiers across it.
class PoolObjectDatabase {
 public:
  std::vector<SpawnPoolPrefab> spawnPoolPrefabs;
  const std::vector<SpawnPoolPrefab>& GetSpawnPoolPrefabs() const { return spawnPoolPrefabs; }

  // The database of the current world, or null.
  static const PoolObjectDatabase* instance();
  static void SetInstance(const PoolObjectDatabase* database);
};

struct PoolObjectInfo {
  std::string poolName;
  engine::Ref<engine::GameObject> prefab;
};

// A pooled template named by its identifier, as components that spawn objects carry it.
struct PoolObject {
  std::string prefabID;
};

class IPoolObjectCallback {
 public:
  virtual ~IPoolObjectCallback() = default;
  virtual void OnSpawned(SpawnPool* pool) = 0;
  virtual void OnDespawned() = 0;
};

class SpawnPool : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(SpawnPool, engine::Behaviour, "ObjectPooling.SpawnPool")

 public:
  class PrefabPool {
   public:
    PrefabPool(SpawnPool* owner, PoolObjectPrefabData data);
    ~PrefabPool();
    PrefabPool(const PrefabPool&) = delete;
    PrefabPool& operator=(const PrefabPool&) = delete;

    engine::GameObject* Spawn(engine::Vector3 position, engine::Quaternion rotation, engine::Transform* parent);
    bool Despawn(engine::GameObject* instance);
    void DespawnAll();
    bool IsSpawned(const engine::GameObject* instance) const;

    SpawnPool* spawnPool;
    PoolObjectPrefabData data;
    // Queues: the oldest idle one is spawned next, the oldest spawned one goes first when
    // the limit is reached and in DespawnAll, each in constant time.
    std::deque<engine::Ref<engine::GameObject>> inPoolObjects;   // oldest idle first
    std::deque<engine::Ref<engine::GameObject>> spawnedObjects;  // oldest spawned first

   private:
    engine::GameObject* CreatePrefabInstance(bool active);
    std::unordered_map<const engine::GameObject*, std::vector<engine::Ref<engine::Component>>> poolObjectCallbackDict;
    engine::EventToken sceneUnloaded_;
  };

  bool m_AutoInitialize = false;
  std::string m_PoolName;
  bool m_DontDestroyOnLoad = false;
  std::vector<PoolObjectPrefabData> prefabs;

  const std::string& poolName() const { return poolName_; }
  bool initialized() const { return initialized_; }

  // With m_PoolName (a new unique text when empty, stored back) and m_DontDestroyOnLoad.
  void Initialize();
  void Initialize(const std::string& poolName, bool dontDestroyOnLoad);
  void AddPrefabPool(const PoolObjectPrefabData& data);

  bool IsSpawnable(const engine::GameObject* prefab) const;
  bool IsSpawnable(const std::string& identifier) const;
  engine::GameObject* Spawn(const engine::GameObject* prefab);
  engine::GameObject* Spawn(const engine::GameObject* prefab, engine::Vector3 position, engine::Quaternion rotation,
                            engine::Transform* parent = nullptr);
  engine::GameObject* Spawn(const std::string& identifier);
  engine::GameObject* Spawn(const std::string& identifier, engine::Vector3 position, engine::Quaternion rotation,
                            engine::Transform* parent = nullptr);
  // Objects this pool does not know are ignored.
  void Despawn(engine::GameObject* instance);
  bool IsSpawned(const engine::GameObject* object) const;
  void DespawnAll();
  void DespawnAll(const engine::GameObject* prefab);
  void DespawnAll(const std::string& identifier);

  const std::vector<std::unique_ptr<PrefabPool>>& prefabPools() const { return prefabPools_; }

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  PrefabPool* Find(const engine::GameObject* prefabOrInstance) const;
  PrefabPool* Find(const std::string& identifier) const;

  std::string poolName_;
  std::vector<std::unique_ptr<PrefabPool>> prefabPools_;
  std::unordered_map<const engine::GameObject*, PrefabPool*> prefabPoolDictByGameObject;
  std::unordered_map<std::string, PrefabPool*> prefabPoolDictByIdentifier;
  bool initialized_ = false;
};

// The pools of the current world by name, and the pooled templates by identifier.
class PoolManager {
 public:
  // Builds the pools of the installed pool object database.
  static void Initialize();
  // Builds every pool of the list once: each on its own object kept across scene loads.
  static void Initialize(const std::vector<SpawnPoolPrefab>& spawnPoolPrefabs);
  // Null when the name is taken.
  static SpawnPool* CreatePool(const std::string& poolName, bool dontDestroyOnLoad);
  static bool RegisterSpawnPool(SpawnPool* pool);
  static void UnregisterSpawnPool(SpawnPool* pool);
  static SpawnPool* GetPool(const std::string& poolName);
  static bool GetPoolObjectInfo(const PoolObject& poolObject, PoolObjectInfo& info);
  static engine::GameObject* Spawn(const PoolObject& poolObject);
  static engine::GameObject* Spawn(const PoolObject& poolObject, engine::Vector3 position, engine::Quaternion rotation,
                                   engine::Transform* parent = nullptr);
  static bool initialized();
};

// Returns its object to the pool that spawned it despawnAfter seconds after each spawn.
class AutoDespawn : public engine::Behaviour, public IPoolObjectCallback {
  KORVANE_DECLARE_TYPE(AutoDespawn, engine::Behaviour, "ObjectPooling.AutoDespawn")

 public:
  float despawnAfter = 1;
  static void DeclareFields(engine::Fields<AutoDespawn>& f) { f.Field("despawnAfter", &AutoDespawn::despawnAfter); }
  void OnSpawned(SpawnPool* pool) override;
  void OnDespawned() override;
  void Despawn();

 private:
  engine::Routine DespawnLater();
  engine::Ref<SpawnPool> pool;
  engine::RoutineHandle scheduled_;
  bool pending_ = false;
};

// Follows a transform without being its child: bullet impacts that stay on what they hit.
class ChildOf : public engine::Behaviour, public IPoolObjectCallback {
  KORVANE_DECLARE_TYPE(ChildOf, engine::Behaviour, "ObjectPooling.ChildOf")

 public:
  void SetParent(engine::Transform* parent);
  engine::Transform* parent() const { return parent_.Get(); }
  void OnSpawned(SpawnPool*) override {}
  void OnDespawned() override { parent_ = nullptr; }

  engine::Vector3 localPosition;
  engine::Quaternion localRotation;

 protected:
  void LateUpdate() override;

 private:
  engine::Ref<engine::Transform> parent_;
};

}  // namespace ObjectPooling

namespace QeUtility {

class IAutoPoolableObject {
 public:
  virtual ~IAutoPoolableObject() = default;
  virtual void OnObtain() = 0;
  virtual void OnRelease() = 0;
};

// Plain objects by their runtime type, per world. The pool owns what it keeps.
class AutoObjectPool {
 public:
  template <class T>
  static std::unique_ptr<T> Obtain() {
    auto& queue = Queue(typeid(T));
    std::unique_ptr<IAutoPoolableObject> object;
    if (queue.empty()) {
      object = std::make_unique<T>();
    } else {
      object = std::move(queue.front());
      queue.pop();
    }
    object->OnObtain();
    return std::unique_ptr<T>(static_cast<T*>(object.release()));
  }
  // OnRelease, then kept for its type when that type was ever obtained (dropped otherwise).
  static void Release(std::unique_ptr<IAutoPoolableObject> object);
  static std::size_t PooledCount(std::type_index type);

 private:
  static std::queue<std::unique_ptr<IAutoPoolableObject>>& Queue(std::type_index type);
};

// Plain objects of one type without hooks, per world.
template <class T>
class ObjectPool {
 public:
  static std::unique_ptr<T> Obtain() {
    auto& queue = pool.Get();
    if (queue.empty()) return std::make_unique<T>();
    auto object = std::move(queue.front());
    queue.pop();
    return object;
  }
  static void Release(std::unique_ptr<T> object) {
    if (object) pool.Get().push(std::move(object));
  }
  static std::size_t Count() { return pool.Get().size(); }

 private:
  static inline engine::WorldLocal<std::queue<std::unique_ptr<T>>> pool;
};

}  // namespace QeUtility

namespace Utilities {

// A pool of one type owned by whoever makes it, filled up front; new instances are made
// with the given constructor arguments.
template <class T, class... Args>
class Poolable {
 public:
  explicit Poolable(int initialSize, Args... args) : args_(std::move(args)...) {
    for (int i = 0; i < initialSize; ++i) pool_.push(Make());
  }
  std::unique_ptr<T> Obtain() {
    if (pool_.empty()) pool_.push(Make());
    auto object = std::move(pool_.front());
    pool_.pop();
    return object;
  }
  void Release(std::unique_ptr<T> object) {
    if (object) pool_.push(std::move(object));
  }
  std::size_t Count() const { return pool_.size(); }

 private:
  std::unique_ptr<T> Make() {
    return std::apply([](const Args&... a) { return std::make_unique<T>(a...); }, args_);
  }
  std::queue<std::unique_ptr<T>> pool_;
  std::tuple<Args...> args_;
};

}  // namespace Utilities
