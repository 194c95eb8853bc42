#pragma once
// The profile store: one stored record per user name, holding the text form of the user's
// profile (property code in decimal -> the property's text).
//
// Threads: every call runs on the thread that calls it and blocks that thread until the
// database has answered; the callback runs on that thread before the call returns.
// Database errors are thrown. The profiles module calls the store only from work it queues
// off the main thread, handing it records, never live profiles (which belong to the main
// thread).

#include <functional>
#include <map>
#include <string>

namespace Vessik::MasterServer {

struct ProfileRecord {
  std::string Username;
  // Property code in decimal -> the property's text form.
  std::map<std::string, std::string> Data;
};

class IProfilesDatabase {
 public:
  using DoneCallback = std::function<void()>;

  virtual ~IProfilesDatabase() = default;

  // Replaces profile.Data with the stored data; a user without a stored record gets one
  // holding the given Data (the profile's defaults), which then stays as it is.
  virtual void RestoreProfile(ProfileRecord& profile, DoneCallback doneCallback) = 0;
  // Stores profile.Data as the user's record.
  virtual void UpdateProfile(const ProfileRecord& profile, DoneCallback doneCallback) = 0;
};

}  // namespace Vessik::MasterServer
