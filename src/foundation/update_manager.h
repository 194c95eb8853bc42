#pragma once
// The level-of-detail update scheduler. Every frame each unit asks its manager for one
// update; the requests are ranked by their own CompareTo (lower first) and placed on levels:
//
// - level 0 (capacity lods[0]) is updated at once with the frame time;
// - level k > 0 (capacity lods[k], the last level L = lods.size() unlimited) gets one update
//   that covers k time units, then HandleInterpolation every frame until that span ends;
// - a non-strict request goes to its target level or the first later level with room
//   (requests placed this frame plus spans still running count against a level);
// - the time unit is the mean of the last deltaTimeBufferSize frame times, clamped to
//   [max(minUpdateTimeUnit, dynamicMinUpdateTimeFactor * mean), maxUpdateTimeUnit] (the
//   lower bound wins), or without limitingMinMaxDeltaTime span = mean * (k + 1).
//
// A handler has at most one request: pending (registered, waiting for the manager's
// Update) or running (its span not yet cleaned up). Running spans are cleaned up at the
// first registration after a handled frame, so a handler may see HandleInterpolation with
// currentTime past endTime and must clamp. A handler that is an engine object counts as
// gone once destroyed and is never called again.
//
// Game code derives its manager and request types:
//
//   class SoldierRequest : public QeOptimization::UpdateRequest<SoldierRequest> { ... };
//   class SoldierUpdateManager
//       : public QeOptimization::UpdateManager<SoldierUpdateManager, SoldierRequest> {
//     KORVANE_TYPE(SoldierUpdateManager, engine::Behaviour, "Korvane.SoldierUpdateManager")
//   };
//
// No allocation per frame once warm: requests come from a per-type pool kept in the world,
// every list is made once and cleared, and the handler set is an open-addressing table.
// Main thread only.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/time.h"
#include "engine/core/world_local.h"

namespace QeOptimization {

class IUpdateHandler {
 public:
  virtual ~IUpdateHandler() = default;
  // One update covering deltaTime seconds, at the given level.
  virtual void HandleUpdate(float deltaTime, int lod) = 0;
  // Places the visible state within the running span; currentTime may lie past endTime.
  virtual void HandleInterpolation(float startTime, float endTime, float currentTime) = 0;
};

// A request's handler. A handler that is an engine object is held through a Ref, so that it
// reads as gone once destroyed and a later object at the same address is never mistaken
// for it.
class UpdateHandlerRef {
 public:
  UpdateHandlerRef() = default;
  UpdateHandlerRef(std::nullptr_t) {}
  template <class H>
    requires std::is_convertible_v<H*, IUpdateHandler*>
  UpdateHandlerRef(H* handler) : handler_(handler) {
    if constexpr (std::is_base_of_v<engine::Object, H>) {
      if (handler) {
        object_ = engine::Ref<engine::Object>(static_cast<engine::Object*>(handler));
        bound_ = true;
      }
    }
  }

  // Member by member: a request's handler is copied right after it was made, and a copy as
  // one wide block would read back stores of other widths, which the processor cannot
  // forward.
  UpdateHandlerRef(const UpdateHandlerRef& other)
      : handler_(other.handler_), object_(other.object_), bound_(other.bound_) {}
  UpdateHandlerRef& operator=(const UpdateHandlerRef& other) {
    handler_ = other.handler_;
    object_ = other.object_;
    bound_ = other.bound_;
    return *this;
  }

  // The handler, or null when there is none or it is gone.
  IUpdateHandler* Get() const {
    if (!handler_) return nullptr;
    return !bound_ || object_.Get() ? handler_ : nullptr;
  }
  bool empty() const { return handler_ == nullptr; }
  // Whether the handler is an engine object, and its handle.
  bool bound() const { return bound_; }
  engine::detail::HandleBits bits() const { return object_.bits(); }

  // Identity: the object handle for engine objects, the address otherwise.
  friend bool operator==(const UpdateHandlerRef& a, const UpdateHandlerRef& b) {
    if (a.bound_ != b.bound_) return false;
    return a.bound_ ? a.object_ == b.object_ : a.handler_ == b.handler_;
  }
  std::size_t Hash() const {
    return bound_ ? object_.Hash() : std::hash<const void*>()(handler_);
  }

 private:
  IUpdateHandler* handler_ = nullptr;
  engine::Ref<engine::Object> object_;
  bool bound_ = false;
};

namespace detail {

// The set of handlers that hold a request. Engine objects of one world are marked in a
// table indexed by their handle's slot (holding the generation), so the per-frame test is
// one array read; other handlers go to an open-addressing table with linear probing and
// backward-shift deletion. Neither allocates once grown to the number of units.
class HandlerSet {
 public:
  // The engine objects' table is tested here, inline: three of these per unit and frame.
  bool Contains(const UpdateHandlerRef& key) const {
    if (!IsDirect(key)) return ContainsHashed(key);
    const engine::detail::HandleBits b = key.bits();
    return b.slot < generationBySlot_.size() && generationBySlot_[b.slot] == b.generation;
  }
  void Insert(const UpdateHandlerRef& key) {
    if (!IsDirect(key)) return InsertHashed(key);
    const engine::detail::HandleBits b = key.bits();
    directWorld_ = b.world;
    if (b.slot >= generationBySlot_.size()) GrowDirect(b.slot);
    uint32_t& mark = generationBySlot_[b.slot];
    if (mark == b.generation) return;
    // A slot holds one live object: an older generation's mark belongs to a destroyed
    // handler and is replaced.
    if (mark == 0) ++directSize_;
    mark = b.generation;
  }
  void Erase(const UpdateHandlerRef& key) {
    if (!IsDirect(key)) return EraseHashed(key);
    const engine::detail::HandleBits b = key.bits();
    if (b.slot < generationBySlot_.size() && generationBySlot_[b.slot] == b.generation) {
      generationBySlot_[b.slot] = 0;
      --directSize_;
    }
  }
  std::size_t size() const { return size_ + directSize_; }

 private:
  bool IsDirect(const UpdateHandlerRef& key) const {
    return key.bound() && (directWorld_ == 0 || directWorld_ == key.bits().world);
  }
  bool ContainsHashed(const UpdateHandlerRef& key) const;
  void InsertHashed(const UpdateHandlerRef& key);
  void EraseHashed(const UpdateHandlerRef& key);
  // Hashes of handles keep their entropy in the high bits: mixed before masking.
  std::size_t Slot(const UpdateHandlerRef& key) const {
    uint64_t h = key.Hash();
    h ^= h >> 30;
    h *= 0xbf58476d1ce4e5b9ULL;
    h ^= h >> 27;
    h *= 0x94d049bb133111ebULL;
    h ^= h >> 31;
    return static_cast<std::size_t>(h) & (slots_.size() - 1);
  }
  void Grow();
  void GrowDirect(uint32_t slot);  // to hold `slot`

  struct Entry {
    UpdateHandlerRef key;
    bool used = false;
  };
  std::vector<Entry> slots_;
  std::size_t size_ = 0;
  std::vector<uint32_t> generationBySlot_;  // 0: no request
  uint32_t directWorld_ = 0;                // the world whose objects use it (0: none yet)
  std::size_t directSize_ = 0;
};

// Requests of one type in one world: every request made stays owned here, side by side in
// blocks (a frame walks a thousand of them); `free` holds the released ones.
template <class T>
struct RequestPool {
  RequestPool() { free.reserve(64); }
  std::deque<T> all;
  std::vector<T*> free;
};

}  // namespace detail

// A request for one update. T is the concrete request type (default-constructible).
template <class T>
class UpdateRequest {
 public:
  virtual ~UpdateRequest() = default;

  int targetLodLevel = 0;
  bool isTargetLodLevelStrict = false;

  // The handler this request is for. Keep the UpdateHandlerRef made from the handler's own
  // pointer: it keeps the handler's identity after it is gone.
  virtual UpdateHandlerRef GetUpdateHandler() const = 0;
  // Negative when this request ranks before the other.
  virtual int CompareTo(const T& other) const = 0;
  // Derived requests extend it to clear their own fields.
  virtual void Reset() {
    targetLodLevel = 0;
    isTargetLodLevelStrict = false;
  }

  // A released request of this type, or a new one; Reset either way.
  static T* Obtain() {
    detail::RequestPool<T>& pool = requestPool.Get();
    T* request;
    if (!pool.free.empty()) {
      request = pool.free.back();
      pool.free.pop_back();
    } else {
      request = &pool.all.emplace_back();
    }
    request->Reset();
    return request;
  }
  // Back to the pool (not Reset here).
  static void Release(T* request) {
    if (request) requestPool.Get().free.push_back(request);
  }

  // The current world's pool of this request type.
  static inline engine::WorldLocal<detail::RequestPool<T>> requestPool;

 protected:
  UpdateRequest() = default;

 private:
  template <class, class>
  friend class UpdateManager;
  // The handler as registered: asked for once per registration, not at every use.
  UpdateHandlerRef registeredHandler_;
};

template <class TManager, class TRequest>
class UpdateManager : public engine::Behaviour {
 public:
  struct InProgressUpdateRequest {
    TRequest* updateRequest = nullptr;
    float startTime = 0.0f;
    float endTime = 0.0f;
  };

  // The most recently created manager of this type in the current world (null once it is
  // destroyed).
  static TManager* instance() { return instance_.Get().Get(); }

  // ---- tuning (a scene may override these)
  int deltaTimeBufferSize = 3;
  bool limitingMinMaxDeltaTime = true;
  float minUpdateTimeUnit = 0.035f;
  float maxUpdateTimeUnit = 0.15f;
  bool useDynamicMinUpdateTimeUnit = true;
  float dynamicMinUpdateTimeFactor = 2.0f;
  std::vector<int> lods{3, 6, 18};

  // ---- state
  std::vector<std::vector<TRequest*>> specificLODRequestsLists;
  std::vector<TRequest*> pendingUpdateRequests;
  detail::HandlerSet inProgressUpdateHandler;
  std::vector<std::vector<InProgressUpdateRequest>> inProgressUpdateRequestsList;
  bool handledUpdate = false;
  int deltaTimeBufferIndex = 0;
  std::vector<float> deltaTimeBuffer;

  int GetMaxLodLevel() const { return static_cast<int>(lods.size()); }

  float GetSmoothDeltaTime() const {
    if (deltaTimeBuffer.empty()) return engine::Time::deltaTime();
    float sum = 0.0f;
    for (float dt : deltaTimeBuffer) sum += dt;
    return sum / static_cast<float>(deltaTimeBuffer.size());
  }

  void UpdateDeltaTimeBuffer(float deltaTime) {
    if (deltaTimeBuffer.empty()) return;
    if (deltaTimeBufferIndex < 0 || deltaTimeBufferIndex >= static_cast<int>(deltaTimeBuffer.size()))
      deltaTimeBufferIndex = 0;
    deltaTimeBuffer[deltaTimeBufferIndex] = deltaTime;
    deltaTimeBufferIndex = (deltaTimeBufferIndex + 1) % static_cast<int>(deltaTimeBuffer.size());
  }

  // Asks for one update of the request's handler; the manager takes the request (it goes
  // back to its pool when dropped or finished).
  void RegisterUpdate(TRequest* updateRequest, bool cancelExistingUpdate, int targetLodLevel,
                      bool isTargetLodLevelStrict) {
    if (!updateRequest) return;
    const UpdateHandlerRef handler = updateRequest->GetUpdateHandler();
    if (lods.empty()) {
      if (IUpdateHandler* h = handler.Get()) h->HandleUpdate(engine::Time::deltaTime(), 0);
      ReleaseRequest(updateRequest);
      return;
    }
    if (handledUpdate) {
      RemoveFinishedUpdateRequest();
      handledUpdate = false;
    }
    // A handler that already holds a request and may not cancel it is refused whether or not
    // it is still alive, so its liveness is asked only when that could change the outcome.
    if (inProgressUpdateHandler.Contains(handler)) {
      if (!cancelExistingUpdate || !handler.Get() || !CancelRunning(handler)) {
        ReleaseRequest(updateRequest);
        return;
      }
    } else if (!handler.Get()) {
      ReleaseRequest(updateRequest);
      return;
    }
    updateRequest->targetLodLevel = std::clamp(targetLodLevel, 0, GetMaxLodLevel());
    updateRequest->isTargetLodLevelStrict = isTargetLodLevelStrict;
    updateRequest->registeredHandler_ = handler;
    pendingUpdateRequests.push_back(updateRequest);
    inProgressUpdateHandler.Insert(handler);
  }

  // The target level, or the first later capped level with room, else the unlimited one.
  int GetNextAvailableLodLevel(int targetLodLevel) const {
    const int maxLevel = GetMaxLodLevel();
    for (int level = std::max(0, targetLodLevel); level < maxLevel; ++level) {
      const std::size_t used = LevelCount(specificLODRequestsLists, level) + LevelCount(inProgressUpdateRequestsList, level);
      if (static_cast<long long>(used) < lods[level]) return level;
    }
    return maxLevel;
  }

  // The frame's work: placement, updates, interpolation (run by Update).
  void HandleUpdates() {
    const float frameTime = engine::Time::deltaTime();
    UpdateDeltaTimeBuffer(frameTime);
    const float smooth = GetSmoothDeltaTime();
    const float now = engine::Time::time();
    if (lods.empty()) return;
    EnsureLevels();
    handledUpdate = true;

    // Requests come from this type's pool: when every pending one is exactly TRequest, its
    // ranking is called without dispatch, and the sort inlines it.
    bool exact = true;
    for (const TRequest* r : pendingUpdateRequests)
      if (typeid(*r) != typeid(TRequest)) {
        exact = false;
        break;
      }
    if (exact) {
      std::sort(pendingUpdateRequests.begin(), pendingUpdateRequests.end(),
                [](const TRequest* a, const TRequest* b) { return a->TRequest::CompareTo(*b) < 0; });
    } else {
      std::sort(pendingUpdateRequests.begin(), pendingUpdateRequests.end(),
                [](const TRequest* a, const TRequest* b) { return a->CompareTo(*b) < 0; });
    }
    const int maxLevel = GetMaxLodLevel();
    for (TRequest* request : pendingUpdateRequests) {
      const int level = request->isTargetLodLevelStrict
                            ? std::clamp(request->targetLodLevel, 0, maxLevel)
                            : GetNextAvailableLodLevel(request->targetLodLevel);
      specificLODRequestsLists[level].push_back(request);
    }
    pendingUpdateRequests.clear();

    float unit = minUpdateTimeUnit;
    if (useDynamicMinUpdateTimeUnit) unit = std::max(unit, smooth * dynamicMinUpdateTimeFactor);

    for (int k = 0; k <= maxLevel; ++k) {
      const float span = limitingMinMaxDeltaTime ? std::max(std::min(maxUpdateTimeUnit, smooth), unit) * k
                                                 : smooth * static_cast<float>(k + 1);
      // By index, looking the list up each time: a handler may register (and so touch the
      // lists) from inside its update.
      for (std::size_t i = 0; i < specificLODRequestsLists[k].size(); ++i) {
        TRequest* request = specificLODRequestsLists[k][i];
        IUpdateHandler* handler = request->registeredHandler_.Get();
        if (!handler) {
          // Gone since it registered: nothing will call it again, so its request ends here.
          FinishizeUpdateRequest(request);
          continue;
        }
        if (k == 0) {
          handler->HandleUpdate(frameTime, 0);
          FinishizeUpdateRequest(request);
        } else {
          handler->HandleUpdate(span, k);
          inProgressUpdateRequestsList[k].push_back({request, now, now + span});
        }
      }
      specificLODRequestsLists[k].clear();
    }

    for (auto& running : inProgressUpdateRequestsList)
      for (std::size_t i = 0; i < running.size(); ++i) {
        const InProgressUpdateRequest entry = running[i];
        if (IUpdateHandler* handler = entry.updateRequest->registeredHandler_.Get())
          handler->HandleInterpolation(entry.startTime, entry.endTime, now);
      }
  }

  // Finishes every running span whose end time has come.
  void RemoveFinishedUpdateRequest() {
    const float now = engine::Time::time();
    for (auto& running : inProgressUpdateRequestsList) {
      std::size_t kept = 0;
      for (std::size_t i = 0; i < running.size(); ++i) {
        if (now >= running[i].endTime) FinishizeUpdateRequest(running[i].updateRequest);
        else running[kept++] = running[i];
      }
      running.resize(kept);
    }
  }

  void FinishizeUpdateRequest(TRequest* updateRequest) {
    inProgressUpdateHandler.Erase(updateRequest->registeredHandler_);
    ReleaseRequest(updateRequest);
  }

  static void DeclareFields(engine::Fields<TManager>& f) {
    f.Field("deltaTimeBufferSize", &UpdateManager::deltaTimeBufferSize)
        .Field("limitingMinMaxDeltaTime", &UpdateManager::limitingMinMaxDeltaTime)
        .Field("minUpdateTimeUnit", &UpdateManager::minUpdateTimeUnit)
        .Field("maxUpdateTimeUnit", &UpdateManager::maxUpdateTimeUnit)
        .Field("useDynamicMinUpdateTimeUnit", &UpdateManager::useDynamicMinUpdateTimeUnit)
        .Field("dynamicMinUpdateTimeFactor", &UpdateManager::dynamicMinUpdateTimeFactor)
        .Field("lods", &UpdateManager::lods);
  }

 protected:
  UpdateManager() = default;

  // The creation hook. A derived manager that overrides it calls this first.
  void Awake() override {
    static_assert(std::is_base_of_v<UpdateManager, TManager>, "TManager must derive from UpdateManager");
    instance_.Get() = engine::Ref<TManager>(static_cast<TManager*>(this));
    pool_ = &TRequest::requestPool.Get();
    EnsureLevels();
    deltaTimeBufferSize = std::max(1, deltaTimeBufferSize);
    deltaTimeBuffer.assign(static_cast<std::size_t>(deltaTimeBufferSize), engine::Time::deltaTime());
    deltaTimeBufferIndex = 0;
  }

  // The per-frame hook.
  void Update() override { HandleUpdates(); }

 private:
  template <class List>
  static std::size_t LevelCount(const std::vector<List>& lists, int level) {
    return static_cast<std::size_t>(level) < lists.size() ? lists[level].size() : 0;
  }

  // Back to this world's pool of requests, found once rather than at every release.
  void ReleaseRequest(TRequest* request) {
    if (pool_) pool_->free.push_back(request);
    else TRequest::Release(request);
  }

  // One placement list and one running list per level; they follow a changed `lods`.
  void EnsureLevels() {
    const std::size_t levels = lods.size() + 1;
    if (specificLODRequestsLists.size() >= levels && inProgressUpdateRequestsList.size() >= levels) return;
    AddLevels(levels);
  }
  void AddLevels(std::size_t levels) {
    if (specificLODRequestsLists.size() < levels) specificLODRequestsLists.resize(levels);
    if (inProgressUpdateRequestsList.size() < levels) inProgressUpdateRequestsList.resize(levels);
  }

  // Finishes the first running span of the handler on every level; false when none ran.
  bool CancelRunning(const UpdateHandlerRef& handler) {
    bool found = false;
    for (auto& running : inProgressUpdateRequestsList) {
      for (std::size_t i = 0; i < running.size(); ++i) {
        if (running[i].updateRequest->registeredHandler_ == handler) {
          FinishizeUpdateRequest(running[i].updateRequest);
          running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
          found = true;
          break;
        }
      }
    }
    return found;
  }

  static inline engine::WorldLocal<engine::Ref<TManager>> instance_;
  detail::RequestPool<TRequest>* pool_ = nullptr;
};

}  // namespace QeOptimization
