/*
 * Carries spawn requests from arrival to finished game server. Initialize hooks up the message
 * handlers, the login events and two endless routines, one feeding the spawners' queues and one
 * refilling credit. A client request is checked first, then the Spawn overloads choose a spawner,
 * charge the credit and queue a task while syncLock_ is held. Later messages from the spawner and
 * the started process find that task by its id and move it on only when they come from the peer
 * entitled to do so. A client's latest task and its delayed enqueue hang on its connection as
 * properties.
 */
#include "masterserver/modules/spawners/spawners_module.h"

#include <algorithm>
#include <any>
#include <cmath>
#include <thread>
#include <utility>

#include <openssl/crypto.h>

#include "engine/core/time.h"
#include "masterserver/modules/auth_module.h"
#include "masterserver/modules/peer_security_extension.h"
#include "masterserver/modules/spawners/spawn_option_rules.h"
#include "masterserver/modules/spawners/spawned_process_extension.h"
#include "masterserver/modules/system_msg.h"
#include "masterserver/modules/user_extension.h"
#include "masterserver/net/hrx_op_codes.h"
#include "masterserver/net/hrx_prop_codes.h"
#include "masterserver/net/v_timer.h"

namespace Vessik::MasterServer {

using Networking::HrxOpCodes;
using Networking::HrxPropCodes;
using Networking::IncommingMessagePtr;
using Networking::IPeer;
using Networking::ResponseStatus;
using Networking::StringMap;
using Canceller = QeConcurrencyUtility::IScheduledActionCanceller;
using SpawnerMap = std::map<std::int32_t, std::shared_ptr<RegisteredSpawner>>;

namespace {
// In seconds of refill, since CreditRefill gives back 1 per tick. The cap is the per-minute limit
// times 60, so this value and the 60.0F in CreditRefill and OnLoggedIn must change together.
constexpr float kRequestCost = 60.0F;

template <class T>
T PropertyAs(const IPeer& peer, std::int32_t id) {
  // The pointer form of any_cast yields null for an empty or differently typed value instead of
  // throwing, so an unset property reads as T{}, a null pointer for the shared_ptr types used
  // here. T must be exactly the type that was stored.
  const std::any value = peer.GetProperty(id);
  if (const T* typed = std::any_cast<T>(&value)) return *typed;
  return T{};
}

std::string RegionSuffix(const std::string& region) { return region.empty() ? "" : "Region: " + region; }

// The time taken tells nothing of where the first difference lies. Every code has the same
// length, so the length is no secret.
bool SameCode(const std::string& given, const std::string& expected) {
  // The size test must come first: CRYPTO_memcmp reads given.size() bytes from both buffers and
  // would run past the end of a shorter expected code.
  return given.size() == expected.size() && CRYPTO_memcmp(given.data(), expected.data(), given.size()) == 0;
}
}  // namespace

// self_ holds nothing but the module's address. Event callbacks keep a weak pointer to it, and
// that expires once the destructor resets it.
SpawnersModule::SpawnersModule()
    : spawnRequestScheduler_(QeConcurrencyUtility::PoolFiber::Create("SpawnersModule")),
      self_(std::make_shared<SpawnersModule*>(this)) {
  AddDependency<AuthModule>();
  logger_ = &Networking::LogManager::GetLogger("SpawnersModule");
  logger_->logLevel = Networking::LogLevel::Off;
}

SpawnersModule::~SpawnersModule() {
  // Reset before the wait, so a login, logout or disconnect event raised from here on finds an
  // expired pointer and returns without touching the module.
  self_.reset();
  // A delayed enqueue may be running: let it finish before the tables go.
  if (auto finalizer = spawnRequestScheduler_->FinalizeFiber()) {
    while (!finalizer->isFinalized()) std::this_thread::yield();
  }
}

void SpawnersModule::Initialize(IServer& server) {
  server_ = &server;
  auth_ = server.GetModule<AuthModule>();
  // Read once, here, and set on the class, so it holds for all spawners. QueueUpdateFrequency and
  // maxClientSpawnRequestPerMinute are read again on each round of their routines.
  RegisteredSpawner::SetMaxConcurrentRequests(maxConcurrentSpawnRequests);
  if (auth_) {
    // Locking this keeps the small pointer holder alive, not the module itself.
    std::weak_ptr<SpawnersModule*> weak = self_;
    loggedInToken_ = auth_->LoggedIn().Subscribe([weak](IUserExtension& user) {
      if (auto self = weak.lock()) (*self)->OnLoggedIn(user);
    });
    loggedOutToken_ = auth_->LoggedOut().Subscribe([weak](IUserExtension& user) {
      if (auto self = weak.lock()) (*self)->OnLoggedOut(user);
    });
  }
  {
    // Only the tables are emptied. The id counters run on, so an id handed out earlier is not
    // given to a new spawner or task.
    std::lock_guard guard(syncLock_);
    spawners_.clear();
    spawnTasks_.clear();
  }
  server.SetHandler(HrxOpCodes::RegisterSpawner, [this](const IncommingMessagePtr& m) { HandlerRegisterSpawner(m); });
  server.SetHandler(HrxOpCodes::ClientsSpawnRequest,
                    [this](const IncommingMessagePtr& m) { HandleClientsSpawnRequest(m); });
  server.SetHandler(HrxOpCodes::RegisterSpawnedProcess,
                    [this](const IncommingMessagePtr& m) { HandleRegisterSpawnedProcess(m); });
  server.SetHandler(HrxOpCodes::CompleteSpawnProcess,
                    [this](const IncommingMessagePtr& m) { HandleCompleteSpawnProcess(m); });
  server.SetHandler(HrxOpCodes::ProcessStarted, [this](const IncommingMessagePtr& m) { HandleProcessStarted(m); });
  server.SetHandler(HrxOpCodes::ProcessKilled, [this](const IncommingMessagePtr& m) { HandleProcessKilled(m); });
  server.SetHandler(HrxOpCodes::AbortSpawnRequest,
                    [this](const IncommingMessagePtr& m) { HandleAbortSpawnRequest(m); });
  server.SetHandler(HrxOpCodes::GetSpawnFinalizationData,
                    [this](const IncommingMessagePtr& m) { HandleGetCompletionData(m); });
  StartQueueUpdater();
  StartCoroutine(CreditRefill());
}

// Virtual, so a subclass can replace the queue pass while the credit refill still starts on its
// own in Initialize.
void SpawnersModule::StartQueueUpdater() { StartCoroutine(QueueUpdater()); }

engine::Routine SpawnersModule::QueueUpdater() {
  for (;;) {
    // The wait comes first, so the first pass runs one interval after the start.
    co_await engine::WaitForSeconds(QueueUpdateFrequency);
    // A snapshot: the task lock is free again while the queues are updated, and a spawner removed
    // during the pass stays alive through its shared pointer. All spawners of a pass get the same
    // time.
    std::vector<SpawnerPtr> spawners = GetSpawners();
    const double now = engine::Time::realtimeSinceStartupAsDouble();
    for (const SpawnerPtr& spawner : spawners) spawner->UpdateQueue(now);
  }
}

engine::Routine SpawnersModule::CreditRefill() {
  for (;;) {
    {
      // The inner block releases the lock before co_await. Held across the wait, this
      // non-recursive mutex would block the next login, logout or charge.
      std::lock_guard guard(capacitiesLock_);
      const float cap = static_cast<float>(maxClientSpawnRequestPerMinute) * 60.0F;
      // One unit per tick, not per second measured, so late ticks earn a little less than the
      // clock would give.
      for (auto& [user, credit] : spawnCapacities_) RefillCredit(credit, cap);
    }
    co_await engine::WaitForSeconds(1.0F);
  }
}

// Credit may go below zero, and the debt is the delay in seconds. With the default limit of 3 the
// cap is 180: three requests in a row leave 120, 60 and 0 with no delay, a fourth leaves -60 and
// waits 60 seconds, a fifth leaves -120 and waits 120.
float SpawnersModule::ChargeCredit(float& credit) {
  credit -= kRequestCost;
  return credit < 0 ? -credit : 0.0F;
}

// The minimum also pulls credit down to a cap lowered at run time: with the cap going from 180 to
// 120, a full credit drops to 120 at the next tick.
void SpawnersModule::RefillCredit(float& credit, float cap) { credit = std::min(credit + 1.0F, cap); }

void SpawnersModule::OnLoggedIn(IUserExtension& user) {
  std::lock_guard guard(capacitiesLock_);
  // The key is the address of the user object. It is only compared, never followed, and
  // OnLoggedOut removes it so that it does not outlast the login.
  spawnCapacities_[&user] = static_cast<float>(maxClientSpawnRequestPerMinute) * 60.0F;
}

void SpawnersModule::OnLoggedOut(IUserExtension& user) {
  std::lock_guard guard(capacitiesLock_);
  spawnCapacities_.erase(&user);
}

// No value means the user has no entry, which differs from 0, a credit just used up. The number
// can be negative while a debt is being worked off.
std::optional<float> SpawnersModule::SpawnCredit(const IUserExtension& user) {
  std::lock_guard guard(capacitiesLock_);
  auto it = spawnCapacities_.find(&user);
  if (it == spawnCapacities_.end()) return std::nullopt;
  return it->second;
}

// ---- spawners

SpawnersModule::SpawnerPtr SpawnersModule::CreateSpawner(const std::shared_ptr<IPeer>& peer,
                                                         const SpawnerOptions& options) {
  SpawnerPtr spawner;
  {
    // Id and table entry are made under one lock, so ids stay unique. They start at 0, which makes
    // 0 a valid spawner id.
    std::lock_guard guard(syncLock_);
    spawner = std::make_shared<RegisteredSpawner>(spawnerId_++, peer, options);
    spawners_[spawner->SpawnerId()] = spawner;
  }
  if (peer) {
    auto peerSpawners = PropertyAs<std::shared_ptr<SpawnerMap>>(*peer, HrxPropCodes::RegisteredSpawners);
    // A peer may register several spawners. The map is created, and the disconnection subscribed
    // to, only for the first one; otherwise each further spawner would add another callback to the
    // same peer.
    if (!peerSpawners) {
      peerSpawners = std::make_shared<SpawnerMap>();
      peer->SetProperty(HrxPropCodes::RegisteredSpawners, peerSpawners);
      std::weak_ptr<SpawnersModule*> weak = self_;
      peer->Disconnected().Subscribe([weak](IPeer& gone) {
        if (auto self = weak.lock()) (*self)->OnSpawnerPeerDisconnected(gone);
      });
    }
    (*peerSpawners)[spawner->SpawnerId()] = spawner;
  }
  // Raised after the spawner is in the tables and with the lock released, so a listener can
  // already find it and spawn on it.
  spawnerRegistered_.Invoke(*spawner);
  return spawner;
}

void SpawnersModule::OnSpawnerPeerDisconnected(IPeer& peer) {
  auto peerSpawners = PropertyAs<std::shared_ptr<SpawnerMap>>(peer, HrxPropCodes::RegisteredSpawners);
  if (!peerSpawners) return;
  // The loop erases from the peer's own map, so it walks a copy. The copy also keeps each spawner
  // alive for the listeners after both tables have dropped it.
  const SpawnerMap copy = *peerSpawners;
  for (const auto& [id, spawner] : copy) {
    peerSpawners->erase(id);
    {
      std::lock_guard guard(syncLock_);
      spawners_.erase(id);
    }
    // Raised after the removal, so a listener that asks for a replacement spawn cannot be given
    // this spawner through the table.
    spawnerDestroyed_.Invoke(*spawner);
  }
}

// Returns a copy in ascending id order. Spawn relies on that order when it breaks ties.
std::vector<SpawnersModule::SpawnerPtr> SpawnersModule::GetSpawners() {
  std::lock_guard guard(syncLock_);
  std::vector<SpawnerPtr> spawners;
  spawners.reserve(spawners_.size());
  for (const auto& [id, spawner] : spawners_) spawners.push_back(spawner);
  return spawners;
}

std::vector<SpawnersModule::SpawnerPtr> SpawnersModule::GetSpawners(const std::string& region) {
  if (region.empty()) return GetSpawners();
  return GetSpawnersInRegion(region);
}

std::vector<SpawnersModule::SpawnerPtr> SpawnersModule::GetSpawnersInRegion(const std::string& region) {
  std::vector<SpawnerPtr> spawners = GetSpawners();
  // An exact, case-sensitive match: a spawner with an empty region is found only by requests that
  // name no region.
  std::erase_if(spawners, [&](const SpawnerPtr& spawner) { return spawner->Options().Region != region; });
  return spawners;
}

// The point where a subclass can choose spawners by the request's properties. Here only the region
// counts.
std::vector<SpawnersModule::SpawnerPtr> SpawnersModule::GetFilteredSpawners(const StringMap& properties,
                                                                            const std::string& region) {
  (void)properties;
  return GetSpawners(region);
}

bool SpawnersModule::HasCreationPermissions(IPeer& peer) {
  // Tested before the level, so a process that registered for a task cannot become a spawner
  // however high its level is.
  if (IsSpawnedProcess(peer)) return false;
  const auto security = peer.GetExtension<PeerSecurityExtension>();
  // A peer without the extension counts as level 0, which meets the default
  // CreateSpawnerPermissionLevel of 0 but no positive one.
  const std::int32_t level = security ? security->PermissionLevel : 0;
  return level >= CreateSpawnerPermissionLevel;
}

// The place for a subclass to decide by peer or request. As it stands, one switch decides for all
// clients.
bool SpawnersModule::CanClientSpawn(IPeer& peer, const ClientsSpawnRequestPacket& request) {
  (void)peer;
  (void)request;
  return EnableClientSpawnRequests;
}

// ---- tasks

SpawnersModule::TaskPtr SpawnersModule::Spawn(const StringMap& properties, const std::string& region,
                                              const std::string& customArgs) {
  // Without a requester no credit is charged and the delay stays 0, so the task is queued at once.
  return Spawn(static_cast<IUserExtension*>(nullptr), properties, region, customArgs);
}

SpawnersModule::TaskPtr SpawnersModule::Spawn(IUserExtension* requester, const StringMap& properties,
                                              const std::string& region, const std::string& customArgs) {
  // Held from the choice of spawner until the task is queued or scheduled, so two callers cannot
  // choose by the same slot counts at once. GetSpawners and the last Spawn overload lock it again,
  // which is why the mutex is recursive.
  std::lock_guard guard(syncLock_);
  Networking::VTimer::ThreadSafeLog("Trying to spawn: " + customArgs);
  std::vector<SpawnerPtr> spawners = GetFilteredSpawners(properties, region);
  if (spawners.empty()) {
    Logger().Warn("No spawner was returned after filtering. " + RegionSuffix(region));
    return nullptr;
  }
  std::vector<std::pair<std::int32_t, SpawnerPtr>> bySlots;
  bySlots.reserve(spawners.size());
  // Each count is taken once, before sorting: calling the spawner from the comparison could give
  // changing answers and break the sort.
  for (const SpawnerPtr& spawner : spawners) bySlots.emplace_back(spawner->CalculateFreeSlotsCount(), spawner);
  // Most free slots first, ties in list order. Spawners 0, 1 and 2 with 2, 5 and 5 free slots are
  // tried as 1, 2, 0.
  std::stable_sort(bySlots.begin(), bySlots.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  SpawnerPtr chosen;
  for (const auto& [slots, spawner] : bySlots) {
    // Free slots alone do not decide: a spawner that refuses another process is passed over for
    // the next in order.
    if (spawner->CanSpawnAnotherProcess()) {
      chosen = spawner;
      break;
    }
  }
  if (!chosen) {
    Logger().Warn("No available spawner. " + RegionSuffix(region));
    return nullptr;
  }
  float delay = 0;
  bool charged = false;
  // Charged only once a spawner is chosen, so a request that finds none costs nothing.
  if (requester) {
    std::lock_guard credits(capacitiesLock_);
    auto it = spawnCapacities_.find(requester);
    if (it != spawnCapacities_.end()) {
      delay = ChargeCredit(it->second);
      charged = true;
    }
  }
  // A requester without a credit entry is passed on as null, so its connection's pending enqueue
  // is neither cancelled nor replaced.
  return Spawn(charged ? requester : nullptr, properties, customArgs, chosen, delay);
}

SpawnersModule::TaskPtr SpawnersModule::Spawn(IUserExtension* requester, const StringMap& properties,
                                              const std::string& customArgs, const SpawnerPtr& spawner,
                                              float delaySeconds) {
  std::lock_guard guard(syncLock_);
  auto task = std::make_shared<SpawnTask>(spawnTaskId_++, spawner, properties, customArgs);
  spawnTasks_[task->SpawnId()] = task;
  IPeer* requesterPeer = requester ? &requester->Peer() : nullptr;
  if (requesterPeer) {
    // A peer has at most one delayed enqueue on record. A new request cancels the previous one
    // before its own may take that place.
    const auto pending =
        PropertyAs<std::shared_ptr<Canceller>>(*requesterPeer, HrxPropCodes::ClientPendingSpawnRequest);
    if (pending) pending->Cancel();
  }
  // Delays under one second are dropped: 0.4 queues at once, while 1.5 is scheduled for 1500
  // milliseconds.
  if (delaySeconds >= 1.0F) {
    // The callback holds the task and the spawner but not the module, because it runs on the
    // scheduler fiber and must not need the module's tables.
    auto canceller = spawnRequestScheduler_->Schedule([task, spawner] { spawner->AddTaskToQueue(task); },
                                                      static_cast<std::int64_t>(delaySeconds * 1000.0F));
    if (requesterPeer) requesterPeer->SetProperty(HrxPropCodes::ClientPendingSpawnRequest, canceller);
    Logger().Debug("SpawnTask Queuing Delayed By " + std::to_string(delaySeconds));
  } else {
    spawner->AddTaskToQueue(task);
  }
  Logger().Debug("Spawner was found, and spawn task created: " + task->ToString());
  return task;
}

SpawnersModule::TaskPtr SpawnersModule::FindSpawnTask(std::int32_t spawnId) {
  std::lock_guard guard(syncLock_);
  auto it = spawnTasks_.find(spawnId);
  return it == spawnTasks_.end() ? nullptr : it->second;
}

bool SpawnersModule::IsSpawnedProcess(const IPeer& peer) {
  const auto spawned = peer.GetExtension<SpawnedProcessExtension>();
  // The extension alone is not enough; at least one task id must have been recorded by
  // HandleRegisterSpawnedProcess.
  return spawned && !spawned->SpawnIds.empty();
}

bool SpawnersModule::IsSpawnedProcessOf(const IPeer& peer, std::int32_t spawnId) {
  const auto spawned = peer.GetExtension<SpawnedProcessExtension>();
  return spawned && spawned->SpawnIds.contains(spawnId);
}

void SpawnersModule::KillSpawnedProcess(std::int32_t spawnId) {
  if (TaskPtr task = FindSpawnTask(spawnId)) task->KillSpawnedProcess();
}

// ---- handlers

void SpawnersModule::HandlerRegisterSpawner(const IncommingMessagePtr& message) {
  const std::shared_ptr<IPeer> peer = message->Peer();
  if (!peer) return;
  // Checked before the options are read, so a refused peer's data is not deserialized.
  if (!HasCreationPermissions(*peer)) {
    message->Respond(SystemMsg::NotPermitted, ResponseStatus::Unauthorized);
    return;
  }
  SpawnerOptions options;
  message->Deserialize(options);
  // SpawnerRegistered listeners run inside this call, before the peer is told its spawner id.
  const SpawnerPtr spawner = CreateSpawner(peer, options);
  message->Respond(spawner->SpawnerId(), ResponseStatus::Success);
}

void SpawnersModule::HandleClientsSpawnRequest(const IncommingMessagePtr& message) {
  const std::shared_ptr<IPeer> peer = message->Peer();
  if (!peer) return;
  ClientsSpawnRequestPacket request;
  message->Deserialize(request);
  if (!CanClientSpawn(*peer, request)) {
    message->Respond(SystemMsg::InternalServerError, ResponseStatus::Unauthorized);
    return;
  }
  // What runs on a spawner is the master's decision: a client only picks from fixed options.
  if (!SpawnOptionRules::AreClientOptionsAllowed(request.Options)) {
    message->Respond(SystemMsg::InvalidRequest, ResponseStatus::Failed);
    return;
  }
  // One start at a time per connection. Once the task has gone past StartingProcess, for example
  // to ProcessRegistered, or has ended, a new request is accepted.
  if (const TaskPtr latest = PropertyAs<TaskPtr>(*peer, HrxPropCodes::ClientSpawnRequest)) {
    const SpawnStatus status = latest->Status();
    if (status == SpawnStatus::None || status == SpawnStatus::InQueue || status == SpawnStatus::StartingProcess) {
      message->Respond(SystemMsg::YouAlreadyHaveActiveRequest, ResponseStatus::Failed);
      return;
    }
  }
  const auto user = peer->GetExtension<IUserExtension>();
  if (!user || user->Username().empty()) {
    message->Respond(SystemMsg::YouMustSigninFirst, ResponseStatus::Failed);
    return;
  }
  // The custom arguments are empty on purpose of the rule above: a client's wishes reach the task
  // only through the checked options and the region.
  const TaskPtr task = Spawn(user.get(), request.Options, request.Region, "");
  if (!task) {
    message->Respond(SystemMsg::AlltheServersAreBusy, ResponseStatus::Failed);
    return;
  }
  // HandleGetCompletionData later compares the asking peer with this one.
  task->SetRequester(peer);
  peer->SetProperty(HrxPropCodes::ClientSpawnRequest, task);
  // The peer holds the task as a property and the task holds this callback, so a strong pointer
  // here would close a ring that keeps all three alive.
  std::weak_ptr<IPeer> weakPeer = peer;
  const std::int32_t spawnId = task->SpawnId();
  // Subscribed after Spawn has returned, so pushes cover the changes from here on; the response
  // carries the id they refer to.
  task->StatusChanged().Subscribe([weakPeer, spawnId](SpawnStatus status) {
    const auto client = weakPeer.lock();
    if (!client) return;
    SpawnStatusUpdatePacket update;
    update.SpawnId = spawnId;
    update.Status = status;
    client->SendMessage(HrxOpCodes::SpawnRequestStatusChange, update);
  });
  message->Respond(spawnId, ResponseStatus::Success);
}

void SpawnersModule::HandleRegisterSpawnedProcess(const IncommingMessagePtr& message) {
  const std::shared_ptr<IPeer> peer = message->Peer();
  if (!peer) return;
  RegisterSpawnedProcessPacket packet;
  message->Deserialize(packet);
  const double now = engine::Time::realtimeSinceStartupAsDouble();
  // A right code always registers: nobody guesses one, so wrong codes from the spawner's own
  // address must not keep its processes out. Wrong ones are only rate-limited per source
  // address (new connections bring a guesser no new tries): a locked address's are refused
  // unlooked-at and uncounted.
  const std::string address = peer->RemoteAddress();
  const TaskPtr task = FindSpawnTask(packet.SpawnId);
  // The null test comes first, so the code is compared only for a task that exists.
  if (!task || !SameCode(packet.SpawnCode, task->UniqueCode())) {
    if (codeRefusals_.IsLocked(address, now)) {
      message->Respond(SystemMsg::InvalidCodeProvided, ResponseStatus::Unauthorized);
      return;
    }
    if (!task) {
      Logger().Error("Process tried to register to an unknown task");
      message->Respond(SystemMsg::InvalidSpawnTask, ResponseStatus::Failed);
      return;
    }
    // Only a wrong code for an existing task is counted. The limits are MaxCodeRefusals and
    // CodeRefusalLockSeconds, 5 refusals and 60 seconds.
    codeRefusals_.Count(address, now);
    Logger().Error("Spawned process tried to register, but failed due to mismaching unique code");
    message->Respond(SystemMsg::InvalidCodeProvided, ResponseStatus::Unauthorized);
    return;
  }
  // One process per task: whoever learnt the code later cannot take the task over.
  if (task->HasRegisteredProcess()) {
    Logger().Error("Spawned process tried to register to a task that already has its process");
    message->Respond(SystemMsg::NotPermitted, ResponseStatus::Unauthorized);
    return;
  }
  if (task->IsDone()) {
    Logger().Error("Spawned process tried to register to a task that has ended");
    message->Respond(SystemMsg::InvalidSpawnTask, ResponseStatus::Failed);
    return;
  }
  // The task, the extension and the admission are all set before the event, so its listeners
  // already see this peer as the task's process. The process receives its properties only after
  // they have run.
  task->OnRegistered(peer);
  auto spawned = peer->GetExtension<SpawnedProcessExtension>();
  // A connection can register for more than one task, so the extension is made once and collects
  // the ids.
  if (!spawned) spawned = peer->AddExtension(std::make_shared<SpawnedProcessExtension>());
  spawned->SpawnIds.insert(task->SpawnId());
  peer->MarkAdmitted();
  spawnedProcessRegistered_.Invoke(task, *peer);
  message->Respond(Networking::SerializationExtensions::ToBytes(task->Properties()), ResponseStatus::Success);
}

void SpawnersModule::HandleCompleteSpawnProcess(const IncommingMessagePtr& message) {
  const std::shared_ptr<IPeer> peer = message->Peer();
  if (!peer) return;
  SpawnFinalizationPacket packet;
  message->Deserialize(packet);
  const TaskPtr task = FindSpawnTask(packet.SpawnId);
  if (!task) {
    Logger().Error("Process tried to complete to an unknown task");
    message->Respond(SystemMsg::InvalidSpawnTask, ResponseStatus::Failed);
    return;
  }
  // Compares connections, not codes. Before any process has registered there is no registered peer
  // to match, so completion is refused then too.
  if (task->RegisteredPeer() != peer) {
    Logger().Error(
        "Spawned process tried to complete spawn task, but it's not the same peer who registered to the task");
    message->Respond(SystemMsg::InternalServerError, ResponseStatus::Unauthorized);
    return;
  }
  // Once: a finished spawn keeps the room its requester was sent to.
  if (task->Status() != SpawnStatus::ProcessRegistered) {
    Logger().Error("Spawned process tried to complete a spawn task that is no longer waiting for it");
    message->Respond(SystemMsg::InvalidSpawnTask, ResponseStatus::Failed);
    return;
  }
  task->OnFinalized(packet);
  message->Respond(ResponseStatus::Success);
}

namespace {

// Process reports count only from the spawner the task was given to: anyone else who knows
// a spawn id could otherwise mark another player's game server started or gone.
bool IsFromTasksSpawner(const IncommingMessagePtr& message, const SpawnTask& task) {
  const std::shared_ptr<IPeer> sender = message->Peer();
  const auto spawner = task.Spawner();
  // A spawner created without a peer has no owner, so no report is accepted for its tasks.
  const std::shared_ptr<IPeer> owner = spawner ? spawner->Peer() : nullptr;
  return sender && owner && sender.get() == owner.get();
}

}  // namespace

// A one-way report: an unknown id or a foreign sender is dropped without an answer.
void SpawnersModule::HandleProcessStarted(const IncommingMessagePtr& message) {
  const TaskPtr task = FindSpawnTask(message->AsInt());
  if (task && IsFromTasksSpawner(message, *task)) task->OnProcessStarted();
}

void SpawnersModule::HandleProcessKilled(const IncommingMessagePtr& message) {
  const TaskPtr task = FindSpawnTask(message->AsInt());
  if (!task || !IsFromTasksSpawner(message, *task)) return;
  Networking::VTimer::ThreadSafeLog("Spawn " + std::to_string(task->SpawnId()) + ": its spawner reports the process gone");
  task->OnProcessKilled();
}

void SpawnersModule::HandleAbortSpawnRequest(const IncommingMessagePtr& message) {
  const std::shared_ptr<IPeer> peer = message->Peer();
  if (!peer) return;
  // The task comes from the sender's own connection and not from an id in the message, so a client
  // can abort only its own latest request.
  const TaskPtr task = PropertyAs<TaskPtr>(*peer, HrxPropCodes::ClientSpawnRequest);
  if (!task) {
    message->Respond(SystemMsg::ThereNothingToAbort, ResponseStatus::Failed);
    return;
  }
  const SpawnStatus status = task->Status();
  if (status == SpawnStatus::Finalized) {
    message->Respond(SystemMsg::InvalidRequest, ResponseStatus::Failed);
    return;
  }
  // Relies on the numeric order of SpawnStatus: None and anything below it count as already
  // stopping. The answer is Success because what the client asked for is under way. A new status
  // must be placed on the right side of None.
  if (status <= SpawnStatus::None) {
    message->Respond(SystemMsg::AlreadyAborting, ResponseStatus::Success);
    return;
  }
  // No answer: the requester learns the outcome from the status pushes.
  task->Abort();
}

void SpawnersModule::HandleGetCompletionData(const IncommingMessagePtr& message) {
  const std::shared_ptr<IPeer> peer = message->Peer();
  if (!peer) return;
  const TaskPtr task = FindSpawnTask(message->AsInt());
  if (!task) {
    message->Respond(SystemMsg::InvalidRequest, ResponseStatus::Failed);
    return;
  }
  if (task->Requester() != peer) {
    message->Respond(SystemMsg::YouAreNotTheRequester, ResponseStatus::Unauthorized);
    return;
  }
  // Null as long as the task has no completion packet, which HandleCompleteSpawnProcess supplies.
  // Only the packet's data map is sent on, not the packet itself.
  const SpawnFinalizationPacket* finalization = task->FinalizationPacket();
  if (!finalization) {
    message->Respond(SystemMsg::TaskHasNoCompletionData, ResponseStatus::Failed);
    return;
  }
  message->Respond(Networking::SerializationExtensions::ToBytes(finalization->FinalizationData),
                   ResponseStatus::Success);
}

}  // namespace Vessik::MasterServer

// Stands outside the namespace, hence the full name, and pairs with KORVANE_DECLARE_TYPE in the
// class.
KORVANE_DEFINE_TYPE(Vessik::MasterServer::SpawnersModule)
