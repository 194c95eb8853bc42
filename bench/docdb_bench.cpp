// The embedded document database as the account store uses it: inserts (each one a
// durable commit, synchronous=FULL) and indexed find-one, per second, on SQLite.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "masterserver/docdb/open_database.h"

namespace {

using namespace Vessik::MasterServer::DocDb;

// A temporary folder for one benchmark run, removed with its database at the end. The benchmarks
// declare it before the collection, so it is destroyed after it.
class Scratch {
 public:
  Scratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvane-docdb-bench-XXXXXX").string();
    // mkdtemp replaces the X's in place, hence the writable buffer. On failure path_ stays empty
    // and the destructor removes nothing.
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~Scratch() {
    std::error_code error;
    // The overload with an error code, so that a failed removal does not throw out of the
    // destructor.
    if (!path_.empty()) std::filesystem::remove_all(path_, error);
  }
  std::string Connection() const { return "sqlite:" + (path_ / "bench.sqlite3").string(); }

 private:
  std::filesystem::path path_;
};

Document Account(int n) {
  return {{"SigninMethod", 0},
          {"LoginID", "user" + std::to_string(n) + "@example.com"},
          {"Username", "user" + std::to_string(n)},
          {"Password", "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"},
          {"Email", "user" + std::to_string(n) + "@example.com"},
          {"IsAdmin", false},
          {"RegisterTime", "2024-01-01T00:00:00Z"},
          {"Properties", {{"lang", "en"}}}};
}

Collection Accounts(const Scratch& scratch) {
  auto accounts = OpenDatabase(scratch.Connection(), {})->GetCollection("accounts");
  // Created before any insert, so each insert also pays for keeping the four indexes up to date.
  accounts.CreateUniqueIndex("LoginID", true);
  accounts.CreateUniqueIndex("LoginToken", true);
  accounts.CreateUniqueIndex("Username");
  accounts.CreateUniqueIndex("Email", true);
  return accounts;
}

void BM_SqliteInsert(benchmark::State& state) {
  Scratch scratch;
  auto accounts = Accounts(scratch);
  int n = 0;
  // A new number each time, as a repeated one would clash with the unique indexes. Building the
  // document is timed too.
  for (auto _ : state) benchmark::DoNotOptimize(accounts.Insert(Account(n++)));
  state.SetItemsProcessed(state.iterations());
}
// Wall time, because waiting for the disk at a commit uses hardly any CPU time.
BENCHMARK(BM_SqliteInsert)->UseRealTime();

void BM_SqliteFindOne(benchmark::State& state) {
  constexpr int kAccounts = 10000;
  Scratch scratch;
  auto accounts = Accounts(scratch);
  for (int n = 0; n < kAccounts; ++n) accounts.Insert(Account(n));
  int n = 0;
  for (auto _ : state) {
    auto found = accounts.FindOne({{"SigninMethod", 0}, {"LoginID", "user" + std::to_string(n) + "@example.com"}});
    if (!found) state.SkipWithError("account missing");
    benchmark::DoNotOptimize(found);
    // 7919 shares no factor with 10,000, so the steps (0, 7919, 5838, 3757) reach every account
    // once before any repeats.
    n = (n + 7919) % kAccounts;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SqliteFindOne)->UseRealTime();

}  // namespace
