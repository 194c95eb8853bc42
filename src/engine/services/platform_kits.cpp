/*
 * Plays the sign-in kits from a per-world script. A call that expects an answer first adds its
 * name to the call log, then posts a callback to the main thread; sign-in, login, graph and
 * signature calls take their answer from the front of a queue at call time, while Facebook.Init
 * and Authenticate work theirs out when the callback runs. Plain state queries only read the
 * script and leave no log entry.
 */
#include "engine/services/platform_kits.h"

#include <algorithm>

#include "engine/core/main_thread.h"
#include "engine/core/world_local.h"

namespace engine {
namespace {

WorldLocal<HeadlessPlatformKits> platformKits;

// A kit answers later, as a real one does: at the next frame of this world.
void AnswerLater(std::function<void()> answer) { MainThread::Post(std::move(answer)); }

// Removes and returns the oldest scripted answer, or nullopt when the queue is empty, which
// callers turn into a failure. Each answer serves one call, so a test queues as many as it expects
// calls.
template <typename T>
std::optional<T> TakeScripted(std::deque<T>& scripted) {
  if (scripted.empty()) return std::nullopt;
  T next = std::move(scripted.front());
  scripted.pop_front();
  return next;
}

}  // namespace

HeadlessPlatformKits& HeadlessPlatformKits::current() { return platformKits.Get(); }

// Matches whole entries, arguments included: a login logged as "Facebook.LogIn email" is not
// counted under "Facebook.LogIn".
int HeadlessPlatformKits::Count(const std::string& call) const {
  return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

// ---- Google ----

bool GoogleSignIn::HasConfiguration() { return HeadlessPlatformKits::current().googleConfiguration.has_value(); }

void GoogleSignIn::SetConfiguration(const GoogleSignInConfiguration& configuration) {
  auto& k = HeadlessPlatformKits::current();
  k.calls.push_back("Google.SetConfiguration");
  k.googleConfiguration = configuration;
}

void GoogleSignIn::SignIn(std::function<void(const GoogleSignInTask&)> done) {
  auto& k = HeadlessPlatformKits::current();
  k.calls.push_back("Google.SignIn");
  // The answer is taken now, not in the callback, so two calls in one frame get the scripted
  // answers in call order. The task is then moved into the callback, which owns it until it runs.
  GoogleSignInTask task = TakeScripted(k.googleSignIns).value_or(GoogleSignInTask::Fails("no Google account on the device"));
  AnswerLater([task = std::move(task), done = std::move(done)] { done(task); });
}

// Draws on its own queue, so a scripted silent sign-in is never used up by SignIn.
void GoogleSignIn::SignInSilently(std::function<void(const GoogleSignInTask&)> done) {
  auto& k = HeadlessPlatformKits::current();
  k.calls.push_back("Google.SignInSilently");
  GoogleSignInTask task =
      TakeScripted(k.googleSilentSignIns).value_or(GoogleSignInTask::Fails("no Google account signed in before"));
  AnswerLater([task = std::move(task), done = std::move(done)] { done(task); });
}

// Only logged: the configuration and the queued answers stay as they are.
void GoogleSignIn::SignOut() { HeadlessPlatformKits::current().calls.push_back("Google.SignOut"); }

// ---- Facebook ----

bool Facebook::IsInitialized() { return HeadlessPlatformKits::current().facebookInitialized; }

void Facebook::Init(std::function<void()> done) {
  auto& k = HeadlessPlatformKits::current();
  k.calls.push_back("Facebook.Init");
  AnswerLater([done = std::move(done)] {
    auto& kit = HeadlessPlatformKits::current();
    // The outcome is read when the answer runs, so a test may still change facebookInitSucceeds
    // after calling Init. The flag is set before done, which can then check IsInitialized.
    kit.facebookInitialized = kit.facebookInitSucceeds;
    done();
  });
}

void Facebook::ActivateApp() { HeadlessPlatformKits::current().calls.push_back("Facebook.ActivateApp"); }

void Facebook::LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                        std::function<void(const FacebookLoginResult&)> done) {
  auto& k = HeadlessPlatformKits::current();
  std::string call = "Facebook.LogIn";
  // Permissions follow in the order given: "email" and "public_profile" log "Facebook.LogIn email
  // public_profile".
  for (const auto& permission : permissions) call += " " + permission;
  k.calls.push_back(call);
  FacebookLoginResult result = TakeScripted(k.facebookLogins).value_or(FacebookLoginResult{false, "no Facebook account", {}});
  AnswerLater([result = std::move(result), done = std::move(done)] {
    auto& kit = HeadlessPlatformKits::current();
    // Set before done runs, so the handler already sees IsLoggedIn as true. A cancelled or failed
    // login leaves an earlier logged-in state untouched.
    if (!result.cancelled && result.error.empty()) kit.facebookLoggedIn = true;
    done(result);
  });
}

bool Facebook::IsLoggedIn() { return HeadlessPlatformKits::current().facebookLoggedIn; }

void Facebook::LogOut() {
  auto& k = HeadlessPlatformKits::current();
  k.calls.push_back("Facebook.LogOut");
  k.facebookLoggedIn = false;
}

// Graph answers are handed out by call order alone; the query and method go into the log but do
// not select the answer.
void Facebook::Api(const std::string& query, const std::string& method,
                   std::function<void(const FacebookGraphResult&)> done) {
  auto& k = HeadlessPlatformKits::current();
  k.calls.push_back("Facebook.Api " + query + " " + method);
  FacebookGraphResult result = TakeScripted(k.facebookGraphAnswers).value_or(FacebookGraphResult{"no answer", {}});
  AnswerLater([result = std::move(result), done = std::move(done)] { done(result); });
}

// ---- the game service ----

void GameService::Authenticate(std::function<void(bool)> done) {
  auto& k = HeadlessPlatformKits::current();
  k.calls.push_back("GameService.Authenticate");
  AnswerLater([done = std::move(done)] {
    auto& kit = HeadlessPlatformKits::current();
    // Recomputed on each answer, so authenticating again after the scripted player was removed
    // turns the flag back to false.
    kit.gameServiceAuthenticated = kit.gameServicePlayer.has_value();
    done(kit.gameServiceAuthenticated);
  });
}

// Setting a scripted player is not enough: this stays empty until the callback of Authenticate has
// run.
std::optional<GameServicePlayer> GameService::LocalPlayer() {
  auto& k = HeadlessPlatformKits::current();
  if (!k.gameServiceAuthenticated) return std::nullopt;
  return k.gameServicePlayer;
}

void GameService::FetchIdentityVerificationSignature(
    std::function<void(const std::optional<GameServiceSignature>&)> done) {
  auto& k = HeadlessPlatformKits::current();
  k.calls.push_back("GameService.FetchSignature");
  // The queue's elements are themselves optional, so the result is nested: the outer level is
  // empty when nothing was scripted, the inner one when a failure was. Both reach done as nullopt.
  std::optional<GameServiceSignature> signature = TakeScripted(k.gameServiceSignatures).value_or(std::nullopt);
  AnswerLater([signature = std::move(signature), done = std::move(done)] { done(signature); });
}

}  // namespace engine
