/*
 * Keeps one entry per user name key and takes it from sign-in through load, change, save and push
 * to a delayed unload. OnLoggedIn makes the entry and StartRestore queues the read on the store
 * fiber; FinishRestore then runs on the main thread, fills the profile, subscribes to its changes
 * and attaches it to the peer. From there OnProfileChanged starts the save and push routines, with
 * the two debounced sets holding the names that already have one waiting. Fiber jobs carry a
 * record copy and a weak copy of self_ instead of a pointer to an entry, so their results must
 * look the entry up again.
 */
#include "masterserver/modules/profiles/profiles_module.h"

#include <exception>
#include <optional>
#include <thread>
#include <utility>

#include "engine/core/world.h"
#include "masterserver/docdb/errors.h"
#include "masterserver/modules/account_names.h"
#include "masterserver/modules/auth_module.h"
#include "masterserver/modules/peer_security_extension.h"
#include "masterserver/modules/profiles/profile_bytes.h"
#include "masterserver/modules/profiles/profile_change_set.h"
#include "masterserver/modules/system_msg.h"
#include "masterserver/modules/user_extension.h"
#include "masterserver/net/base_peer.h"
#include "masterserver/net/hrx.h"
#include "masterserver/net/hrx_op_codes.h"
#include "masterserver/net/message_helper.h"

namespace Vessik::MasterServer {
namespace {

using Networking::HrxOpCodes;
using Networking::IncommingMessagePtr;
using Networking::IPeer;
using Networking::ResponseStatus;

// The peers of the host are all shared: the profile keeps a weak hold on its client's.
std::shared_ptr<IPeer> SharedPeer(IPeer& peer) {
  // A peer that is not a BasePeer, or that no shared pointer owns any more, gives null; the
  // callers pass that on as "no client peer".
  if (auto* base = dynamic_cast<Networking::BasePeer*>(&peer)) return base->weak_from_this().lock();
  return nullptr;
}

// What the document database can keep: UTF-8 without NUL characters.
bool IsStorableText(std::string_view text) {
  // Read as unsigned: where plain char is signed, a lead byte such as 0xE2 would be negative and
  // miss the range tests below.
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  for (std::size_t i = 0; i < size;) {
    const unsigned char lead = bytes[i];
    if (lead == 0) return false;
    std::size_t length = 0;
    std::uint32_t point = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      point = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      point = lead & 0x07;
    } else {
      return false;
    }
    // Must come before the loop, which reads up to length - 1 bytes past the lead; a sequence cut
    // off by the end of the text is refused here.
    if (i + length > size) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((bytes[i + k] & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits. For E2 82 AC the point goes from 0x2 to 0x82 to
      // 0x20AC.
      point = (point << 6) | (bytes[i + k] & 0x3F);
    }
    // Refuses points spelled with more bytes than they need: E0 80 AF decodes to 0x2F, which is
    // below 0x800. Two-byte forms need no test, because the leads 0xC0 and 0xC1 were already
    // turned away. The next line also refuses surrogates, such as ED A0 80 for 0xD800.
    const bool overlong = (length == 3 && point < 0x800) || (length == 4 && point < 0x10000);
    if (overlong || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

// Works on its own copy of the text and replaces the first occurrence of each marker; a marker
// that is absent is skipped. The second replacement searches the result of the first, so the first
// value must not contain "{1}".
std::string Format(std::string text, const std::string& first, const std::string& second) {
  auto replace = [&text](std::string_view marker, const std::string& value) {
    if (const auto at = text.find(marker); at != std::string::npos) text.replace(at, marker.size(), value);
  };
  replace("{0}", first);
  replace("{1}", second);
  return text;
}

}  // namespace

// self_ is the one strong owner of a pointer to this module. Callbacks keep weak copies and lock
// them before use, so resetting self_ turns them off together.
ProfilesModule::ProfilesModule()
    : logger_(&Networking::LogManager::GetLogger("ProfilesModule")),
      storeFiber_(QeConcurrencyUtility::PoolFiber::Create("ProfilesModule")),
      self_(std::make_shared<ProfilesModule*>(this)) {
  AddOptionalDependency<AuthModule>();
}

ProfilesModule::~ProfilesModule() {
  // Reset before the wait, so results that the fiber posts while it drains find no module. Those
  // jobs also hold world_ as a plain pointer, so the world has to outlive them.
  self_.reset();
  // Loads and saves in flight hold the store: let them finish, so a save handed over before
  // shut-down reaches the database.
  if (auto finalizer = storeFiber_->FinalizeFiber()) {
    while (!finalizer->isFinalized()) std::this_thread::yield();
  }
}

void ProfilesModule::Awake() { DestroyIfExists(); }

void ProfilesModule::OnDestroy() {
  // A save still waiting out its interval is written now rather than lost.
  for (const std::string& username : std::set<std::string>(debouncedSaves_)) {
    // SaveNow only queues the write; the destructor's wait on the fiber gives it the time to
    // finish.
    if (Entry* entry = Find(username)) SaveNow(entry->profile);
  }
  debouncedSaves_.clear();
  if (AuthModule* auth = auth_.Get()) auth->LoggedIn().Unsubscribe(loggedInToken_);
}

void ProfilesModule::Initialize(IServer& server) {
  ServerModuleBehaviour::Initialize(server);
  world_ = &engine::World::Current();
  // A Database set beforehand stays in place when the registry has none. With neither, the module
  // still runs: StartRestore and SaveNow each test for null.
  if (auto registered = Hrx::Server().DbAccessors.GetAccessor<IProfilesDatabase>()) Database = std::move(registered);
  if (!Database) Logger().Error("Profiles database implementation was not found");

  std::weak_ptr<ProfilesModule*> weak = self_;
  auto route = [weak](void (ProfilesModule::*handler)(const IncommingMessagePtr&)) {
    return [weak, handler](const IncommingMessagePtr& message) {
      // Calling through the member pointer still dispatches virtually, so a subclass's override of
      // a handler is the one that runs.
      if (auto self = weak.lock()) ((**self).*handler)(message);
    };
  };
  server.SetHandler(HrxOpCodes::ClientProfileRequest, route(&ProfilesModule::HandleClientProfileRequest));
  server.SetHandler(HrxOpCodes::ServerProfileRequest, route(&ProfilesModule::HandleGameServerProfileRequest));
  server.SetHandler(HrxOpCodes::UpdateServerProfile, route(&ProfilesModule::HandleProfileUpdates));

  if (AuthModule* auth = server.GetModule<AuthModule>()) {
    auth_ = auth;
    loggedInToken_ = auth->LoggedIn().Subscribe([weak](IUserExtension& user) {
      if (auto self = weak.lock()) (**self).OnLoggedIn(user);
    });
  }
}

// Used for live profiles and, with a null clientPeer, for the throwaway copies in
// HandleProfileUpdates, so an override or factory must accept a null peer and must not count on
// one call per sign-in. It may return null, which both callers check. A factory's profile keeps
// the ShouldBeSavedToDatabase value the factory gave it.
std::shared_ptr<ObservableServerProfile> ProfilesModule::CreateProfile(const std::string& username,
                                                                       const std::shared_ptr<IPeer>& clientPeer) {
  std::shared_ptr<ObservableServerProfile> profile;
  if (ProfileFactory) {
    profile = ProfileFactory(username, clientPeer);
  } else {
    profile = std::make_shared<ObservableServerProfile>(username);
    profile->ShouldBeSavedToDatabase = true;
  }
  if (profile) profile->SetClientPeer(clientPeer);
  return profile;
}

// A peer without the security extension fails at any required level, even 0. With the level set to
// 5, a peer at 5 passes and one at 4 does not.
bool ProfilesModule::HasPermissionToEditProfiles(IPeer& peer) const {
  const auto security = peer.GetExtension<PeerSecurityExtension>();
  return security && security->PermissionLevel >= EditProfilePermissionLevel;
}

bool ProfilesModule::IsHostingSpawnedGameServer(IPeer& peer) const {
  // Both hooks are needed: without IsUserHostedBy nothing would limit which users a spawned server
  // reaches, so it is then not accepted at all.
  return IsSpawnedGameServer && IsUserHostedBy && IsSpawnedGameServer(peer);
}

ProfilesModule::Entry* ProfilesModule::Find(const std::string& username) {
  const auto found = profiles_.find(UsernameKey(username));
  // Two accounts stored before names were unique without regard to case share a key: the
  // entry is only ever that of the very name asked for.
  if (found == profiles_.end() || found->second.profile->Username() != username) return nullptr;
  // The pointer leads into a std::map, so it survives inserting or erasing other users but dies
  // when this entry is erased. Look the entry up again after any wait.
  return &found->second;
}

// Tells the client request handler whether a missing ProfileExtension means "still loading" or "no
// profile". Null covers no signed-in user, no entry and an entry already restored.
ProfilesModule::Entry* ProfilesModule::Loading(IPeer& peer) {
  const auto user = peer.GetExtension<IUserExtension>();
  if (!user) return nullptr;
  Entry* entry = Find(user->Username());
  return entry && !entry->restored ? entry : nullptr;
}

// ---- sign-in, load and unload

void ProfilesModule::OnLoggedIn(IUserExtension& user) {
  IPeer& peer = user.Peer();
  const std::string username = user.Username();
  if (username.empty()) return;
  // One subscription per connection: a second sign-in on the same peer must not make the
  // disconnect handler run twice.
  if (!disconnectTokens_.contains(peer.Id())) {
    std::weak_ptr<ProfilesModule*> weak = self_;
    disconnectTokens_[peer.Id()] = peer.Disconnected().Subscribe([weak](IPeer& gone) {
      if (auto self = weak.lock()) (**self).OnPeerPlayerDisconnected(gone);
    });
  }
  const std::shared_ptr<IPeer> shared = SharedPeer(peer);

  if (const auto other = profiles_.find(UsernameKey(username));
      other != profiles_.end() && other->second.profile->Username() != username) {
    // The profile of the other account of the same key goes first, saved.
    if (other->second.unload) StopCoroutine(other->second.unload);
    // The shared key must be free before the new entry is made, since profiles_ holds one entry
    // per key.
    Discard(other->second.profile->Username(), other->second);
  }
  if (Entry* entry = Find(username)) {
    // Signed in again within the unload delay: the loaded profile stays, unsaved changes
    // and all.
    if (entry->unload) StopCoroutine(entry->unload);
    // Clears the stopped handle so that later code does not take it for a running unload.
    entry->unload = {};
    entry->profile->SetClientPeer(shared);
    if (entry->restored) {
      Attach(*entry, peer);
    } else {
      // The load is still running, so FinishRestore will attach the profile to this newer
      // connection instead of the earlier one.
      entry->signInPeer = shared;
    }
    return;
  }

  auto profile = CreateProfile(username, shared);
  // No entry is made in this case, so a later request from this client is answered with
  // ProfileNotFound.
  if (!profile) {
    Logger().Error("The profile factory made no profile for " + username);
    return;
  }
  Entry& entry = profiles_[UsernameKey(username)];
  entry.profile = std::move(profile);
  entry.signInPeer = shared;
  // Must stay the last step: without a database the restore finishes inside this call and may
  // erase the entry, leaving the reference dangling.
  StartRestore(username, entry);
}

void ProfilesModule::StartRestore(const std::string& username, Entry& entry) {
  // Ties a result to the load that asked for it. If load 7 is still running when its entry is
  // discarded and the user returns under load 8, the result of 7 finds a different id and is
  // dropped.
  entry.loadId = nextLoadId_++;
  // The record starts with the new profile's values as text, so a value the store leaves alone
  // comes back unchanged. The fiber works on this record and does not touch the profile itself.
  ProfileRecord record{username, entry.profile->ToStringsDictionary()};
  if (!Database) {
    FinishRestore(username, entry.loadId, std::move(record), {});
    return;
  }
  std::weak_ptr<ProfilesModule*> weak = self_;
  // The job shares ownership of the database, so the store stays alive until the job is done even
  // if the module has let go of it.
  storeFiber_->Enqueue([database = Database, record = std::move(record), weak, world = world_, username,
                        loadId = entry.loadId]() mutable {
    std::string error;
    try {
      database->RestoreProfile(record, nullptr);
    } catch (const std::exception& failure) {
      error = failure.what();
      // FinishRestore reads an empty error as success, so a failure without a message must be
      // given some text.
      if (error.empty()) error = "unknown error";
    } catch (...) {
      error = "unknown error";
    }
    world->Post([weak, username, loadId, record = std::move(record), error]() mutable {
      if (auto self = weak.lock()) (**self).FinishRestore(username, loadId, std::move(record), error);
    });
  });
}

void ProfilesModule::FinishRestore(const std::string& username, std::uint64_t loadId, ProfileRecord record,
                                   const std::string& storeError) {
  Entry* entry = Find(username);
  // Drops a result whose entry is gone, belongs to another load or has already been filled.
  if (!entry || entry->loadId != loadId || entry->restored) return;
  std::string error = storeError;
  if (error.empty()) {
    try {
      // Stored text that cannot be parsed ends the same way as a failed read: the entry is dropped
      // below.
      entry->profile->FromStrings(record.Data);
    } catch (const std::exception& failure) {
      error = std::string("the stored profile cannot be read: ") + failure.what();
    }
  }
  // Taken out first, because the entry that owns the list may be erased a few lines down.
  std::vector<IncommingMessagePtr> waiting = std::move(entry->waiting);
  entry->waiting.clear();

  if (!error.empty()) {
    // Nothing is served or saved for this user until a later sign-in loads the profile.
    Logger().Error("Failed to load the profile of " + username + ": " + error);
    profiles_.erase(UsernameKey(username));
  } else {
    entry->restored = true;
    std::weak_ptr<ProfilesModule*> weak = self_;
    // Subscribed after FromStrings, so filling in the stored values does not count as a change and
    // start a save and a push.
    entry->changedToken = entry->profile->ModifiedInServer().Subscribe([weak](ObservableServerProfile& profile) {
      if (auto self = weak.lock()) (**self).OnProfileChanged(profile);
    });
    const std::shared_ptr<IPeer> peer = entry->signInPeer.lock();
    entry->signInPeer.reset();
    if (peer && peer->IsConnected()) {
      Attach(*entry, *peer);
    } else {
      // The user left while the profile was loading.
      StartUnload(username, *entry);
    }
  }
  // Replayed once the outcome is settled: with restored set the requests are answered from the
  // profile, and after a failed load they get the normal failure answer instead of being queued
  // again.
  for (const IncommingMessagePtr& message : waiting) Redispatch(message);
}

// The extension shares ownership of the profile, so the object can outlive its entry. Setting the
// client peer sends later pushes to this connection.
void ProfilesModule::Attach(Entry& entry, IPeer& peer) {
  peer.AddExtension<ProfileExtension>(std::make_shared<ProfileExtension>(entry.profile, peer));
  entry.profile->SetClientPeer(SharedPeer(peer));
}

void ProfilesModule::Redispatch(const IncommingMessagePtr& message) {
  // Two request kinds are enough, as change sets for a loading profile are skipped instead of
  // queued.
  if (message->OpCode() == HrxOpCodes::ClientProfileRequest) {
    HandleClientProfileRequest(message);
  } else if (message->OpCode() == HrxOpCodes::ServerProfileRequest) {
    HandleGameServerProfileRequest(message);
  }
}

void ProfilesModule::OnPeerPlayerDisconnected(IPeer& peer) {
  if (const auto token = disconnectTokens_.find(peer.Id()); token != disconnectTokens_.end()) {
    peer.Disconnected().Unsubscribe(token->second);
    // A token left behind would make OnLoggedIn skip the subscription for a later peer with the
    // same id.
    disconnectTokens_.erase(token);
  }
  const auto extension = peer.GetExtension<ProfileExtension>();
  // Without the extension the profile was not attached to this peer; if it is still loading,
  // FinishRestore sees the closed connection and starts the unload.
  if (!extension) return;
  Entry* entry = Find(extension->Username());
  // The name alone is not enough: the entry may since have been rebuilt around a new profile
  // object, which this peer's departure must not unload.
  if (entry && entry->profile == extension->Profile()) StartUnload(extension->Username(), *entry);
}

void ProfilesModule::StartUnload(const std::string& username, Entry& entry) {
  // Stops the earlier timer, so a second disconnection starts the full delay again.
  if (entry.unload) StopCoroutine(entry.unload);
  entry.unload = StartCoroutine(UnloadProfile(username, UnloadProfileAfter));
}

// Takes the name by value because the routine is still waiting after the caller's string may be
// gone.
engine::Routine ProfilesModule::UnloadProfile(std::string username, float delay) {
  co_await engine::WaitForSecondsRealtime(delay);
  // The user may still be signed in over another connection, in which case the profile stays
  // loaded.
  if (AuthModule* auth = auth_.Get(); auth && auth->IsUserLoggedIn(username)) co_return;
  Entry* entry = Find(username);
  if (!entry) co_return;
  Discard(username, *entry);
}

void ProfilesModule::Discard(const std::string& username, Entry& entry) {
  entry.profile->ModifiedInServer().Unsubscribe(entry.changedToken);
  // Dropping the name along with the routine matters: a name left in the set would block pushes
  // for the user's next loaded profile.
  if (debouncedClientUpdates_.erase(username) != 0 && entry.push) StopCoroutine(entry.push);
  // A save still waiting goes out now: a later load of this user must read it back.
  if (debouncedSaves_.erase(username) != 0) {
    if (entry.save) StopCoroutine(entry.save);
    SaveNow(entry.profile);
  }
  // The username may be a reference into this entry's own profile, as in OnLoggedIn, so nothing
  // may read it or the entry after this line.
  profiles_.erase(UsernameKey(username));
}

// ---- changes: save and push

void ProfilesModule::OnProfileChanged(ObservableServerProfile& profile) {
  const std::string& username = profile.Username();
  Entry* entry = Find(username);
  // Ignores a profile object that is no longer the loaded one for its name.
  if (!entry || entry->profile.get() != &profile) return;
  // The insert succeeds for the first change of a burst and fails while a save is waiting. With an
  // interval of 1 second, changes at 0, 0.3 and 0.9 share the save at about 1.0; one at 1.2 is
  // saved at about 2.2.
  if (profile.ShouldBeSavedToDatabase && debouncedSaves_.insert(username).second) {
    entry->save = StartCoroutine(SaveProfile(entry->profile, SaveProfileInterval));
  }
  if (debouncedClientUpdates_.insert(username).second) {
    entry->push = StartCoroutine(SendUpdatesToClient(entry->profile, ClientUpdateInterval));
  }
}

engine::Routine ProfilesModule::SaveProfile(std::shared_ptr<ObservableServerProfile> profile, float delay) {
  co_await engine::WaitForSecondsRealtime(delay);
  // The name leaves the set once the wait is over, so the next change can schedule a save of its
  // own.
  debouncedSaves_.erase(profile->Username());
  SaveNow(profile);
}

void ProfilesModule::SaveNow(const std::shared_ptr<ObservableServerProfile>& profile) {
  // Every save writes the full text form, not just the marked properties, so clearing the marks
  // before the write succeeds loses nothing for a retry.
  profile->UnsavedProperties.Clear();
  if (!Database) return;
  ProfileRecord record;
  record.Username = profile->Username();
  try {
    record.Data = profile->ToStringsDictionary();
  } catch (const std::exception& failure) {
    // Not retried: the failure lies in turning the profile into text, which the database has no
    // part in.
    OnSaveFailed(record.Username, failure.what(), false);
    return;
  }
  std::weak_ptr<ProfilesModule*> weak = self_;
  storeFiber_->Enqueue([database = Database, record = std::move(record), weak, world = world_]() {
    std::string error;
    bool retry = false;
    try {
      database->UpdateProfile(record, nullptr);
      // Success posts nothing back; the main thread hears about failures alone.
      return;
    } catch (const DocDb::DbError& failure) {
      error = failure.what();
      // DbError is the one failure kind that can ask for a retry; the others are just logged.
      retry = failure.IsRetryable();
    } catch (const std::exception& failure) {
      error = failure.what();
    } catch (...) {
      error = "unknown error";
    }
    world->Post([weak, username = record.Username, error, retry] {
      if (auto self = weak.lock()) (**self).OnSaveFailed(username, error, retry);
    });
  });
}

void ProfilesModule::OnSaveFailed(const std::string& username, const std::string& error, bool retry) {
  Logger().Error("Failed to save the profile of " + username + ": " + error);
  if (!retry) return;
  // The database may be back by the next interval; the profile still holds the changes.
  Entry* entry = Find(username);
  // When the insert fails, a newer save is already waiting and will write the current values, so
  // no second one is started.
  if (entry && entry->restored && entry->profile->ShouldBeSavedToDatabase &&
      debouncedSaves_.insert(username).second) {
    entry->save = StartCoroutine(SaveProfile(entry->profile, SaveProfileInterval));
  }
}

engine::Routine ProfilesModule::SendUpdatesToClient(std::shared_ptr<ObservableServerProfile> profile, float delay) {
  // Delays up to 0.01 seconds, including the default 0, wait for the next frame instead. The push
  // is thus never sent from inside the change itself, and changes made in one frame share a
  // message.
  if (delay > 0.01F) {
    co_await engine::WaitForSecondsRealtime(delay);
  } else {
    co_await engine::NextFrame();
  }
  debouncedClientUpdates_.erase(profile->Username());
  const std::shared_ptr<IPeer> peer = profile->ClientPeer();
  if (peer && peer->IsConnected()) {
    // The changes must be read before ClearUpdates empties them.
    std::vector<std::uint8_t> updates = profile->GetUpdates();
    profile->ClearUpdates();
    auto message = Networking::MessageHelper::Create(HrxOpCodes::UpdateClientProfile, std::move(updates));
    peer->SendMessage(message, Networking::DeliveryMethod::ReliableSequenced);
  } else {
    // The client gets the whole profile when it asks next.
    profile->ClearUpdates();
  }
}

// ---- requests

void ProfilesModule::HandleClientProfileRequest(const IncommingMessagePtr& message) {
  const std::shared_ptr<IPeer> peer = message->Peer();
  if (!peer) return;
  // The body has to hold the four bytes of the property count read below.
  if (message->AsBytes().size() < 4) {
    message->Respond(SystemMsg::InvalidRequest, ResponseStatus::Invalid);
    return;
  }
  const std::int32_t count = message->AsInt();
  const auto extension = peer->GetExtension<ProfileExtension>();
  if (!extension) {
    if (Entry* loading = Loading(*peer)) {
      loading->waiting.push_back(message);
      return;
    }
    message->Respond(ProfilesMsg::ProfileNotFound, ResponseStatus::Failed);
    return;
  }
  const auto& profile = extension->Profile();
  // Later pushes follow the connection that last asked for the profile.
  profile->SetClientPeer(peer);
  // A differing count is logged but does not stop the answer: a client announcing 5 properties to
  // a server with 6 still receives the full profile.
  if (!IgnoreProfileMissmatchError && count != profile->PropertyCount()) {
    Logger().Error(Format(
        "Client requested a profile with {0} properties, but server constructed a profile with {1}. Make sure that "
        "you've changed the profile factory on the ProfilesModule",
        std::to_string(count), std::to_string(profile->PropertyCount())));
  }
  message->Respond(profile->ToBytes(), ResponseStatus::Success);
}

void ProfilesModule::HandleGameServerProfileRequest(const IncommingMessagePtr& message) {
  const std::shared_ptr<IPeer> peer = message->Peer();
  if (!peer) return;
  // Either the permission level suffices for any user, or a spawned server must be hosting the
  // very user named in the message. This is settled before the lookup, so a refusal does not
  // reveal whether the profile is loaded.
  if (!HasPermissionToEditProfiles(*peer) &&
      !(IsHostingSpawnedGameServer(*peer) && IsUserHostedBy(*peer, message->AsString()))) {
    message->Respond(ProfilesMsg::InsufficientPermissionLevel, ResponseStatus::Unauthorized);
    return;
  }
  Entry* entry = Find(message->AsString());
  if (!entry) {
    message->Respond(ResponseStatus::Failed);
    return;
  }
  if (!entry->restored) {
    // Redispatch sends the message through this handler again, so the permission is checked a
    // second time when it is answered.
    entry->waiting.push_back(message);
    return;
  }
  message->Respond(entry->profile->ToBytes(), ResponseStatus::Success);
}

void ProfilesModule::HandleProfileUpdates(const IncommingMessagePtr& message) {
  const std::shared_ptr<IPeer> peer = message->Peer();
  if (!peer) return;
  // The change set is fire-and-forget; a sender that asked for an answer gets one.
  auto answer = [&message](std::string_view code, ResponseStatus status) {
    if (message->IsExpectingResponse()) message->Respond(code, status);
  };
  // Judges the sender alone; whether it may change a given user is decided for each change below.
  if (!HasPermissionToEditProfiles(*peer) && !IsHostingSpawnedGameServer(*peer)) {
    Logger().Error(
        "Master server received an update for a profile, but peer who tried to update it did not have sufficient "
        "permissions");
    answer(ProfilesMsg::InsufficientPermissionLevel, ResponseStatus::Unauthorized);
    return;
  }
  std::vector<ProfileChange> changes;
  try {
    changes = ProfileChangeSet::FromBytes(message->AsBytes());
  } catch (const std::exception& failure) {
    Logger().Error("Error while trying to handle profile updates from master server");
    Logger().Error(failure.what());
    answer(SystemMsg::InvalidRequest, ResponseStatus::Invalid);
    return;
  }

  // Everything is checked before anything is applied: a refused set changes nothing.
  std::vector<std::pair<Entry*, const ProfileChange*>> accepted;
  for (const ProfileChange& change : changes) {
    Entry* entry = Find(change.Username);
    if (!entry || !entry->restored) continue;  // not loaded here: ignored
    // With the hook set this applies to senders with the permission level too. Spawned servers
    // always meet it, as they are not accepted without the hook.
    if (IsUserHostedBy && !IsUserHostedBy(*peer, change.Username)) {
      Logger().Error("A game server tried to change the profile of " + change.Username +
                     ", a user it does not host; the change set was refused");
      answer(SystemMsg::NotPermitted, ResponseStatus::Unauthorized);
      return;
    }
    std::optional<std::string> problem;
    try {
      // A fresh copy of the same layout takes the update first; only a clean result lets
      // the update reach the live profile.
      auto trial = CreateProfile(change.Username, nullptr);
      if (!trial) throw std::runtime_error("the profile factory made no profile");
      auto reader = ProfileBytes::Reader(change.Data);
      trial->ApplyUpdates(reader);
      // The explicit reader exists for this test: an update that parses but leaves bytes behind is
      // treated as malformed.
      if (reader.Remaining() != 0) throw std::invalid_argument("bytes left over after the profile update");
      // Checks the text of the whole trial profile, because a save writes every property and not
      // just the changed ones.
      for (const auto& [code, text] : trial->ToStringsDictionary()) {
        if (!IsStorableText(text)) throw std::invalid_argument("property " + code + " would not be storable");
      }
    } catch (const std::exception& failure) {
      problem = failure.what();
    }
    if (problem) {
      Logger().Error("Error while trying to handle profile updates from master server");
      Logger().Error("The update of " + change.Username + " is malformed: " + *problem);
      answer(SystemMsg::InvalidRequest, ResponseStatus::Invalid);
      return;
    }
    // Both pointers hold until the second pass: no entry is erased in between and the list of
    // changes no longer grows.
    accepted.emplace_back(entry, &change);
  }
  for (const auto& [entry, change] : accepted) {
    try {
      // An update that still throws here is logged and the remaining ones are applied.
      entry->profile->ApplyUpdates(change->Data);
    } catch (const std::exception& failure) {
      Logger().Error("Error while trying to handle profile updates from master server");
      Logger().Error(failure.what());
    }
  }
  // Success is also the answer when some or all of the users were not loaded and their changes
  // were skipped.
  if (message->IsExpectingResponse()) message->Respond(ResponseStatus::Success);
}

}  // namespace Vessik::MasterServer

KORVANE_DEFINE_TYPE(Vessik::MasterServer::ProfilesModule)
