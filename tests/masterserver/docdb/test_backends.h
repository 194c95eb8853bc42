#pragma once
// What the document database tests share: temporary folders, the private PostgreSQL server
// (one per test binary, started only when a selected test needs it) and the fixture that
// runs a test once per backend.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>

#include <filesystem>
#include <memory>
#include <string>

#include "masterserver/docdb/open_database.h"

namespace docdb_test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A PostgreSQL server of our own: initdb into a temporary folder, started with pg_ctl on a
// free loopback port (and a Unix socket in that folder), stopped and removed at the end.
// PostgreSQL refuses to run as root, so as root the server runs as the "postgres" user.
class PostgresServer : public ::testing::Environment {
 public:
  static PostgresServer& Get();

  void SetUp() override;
  void TearDown() override;

  bool Running() const { return running_; }
  // Why the server is not running.
  const std::string& Problem() const { return problem_; }

  std::string UriFor(const std::string& database) const;
  // A new, empty database; returns its connection string.
  std::string NewDatabase();
  // Runs SQL as the administrator on `database`; returns the first value of the first row.
  std::string AdminQuery(const std::string& database, const std::string& sql);

 private:
  bool Start();

  bool running_ = false;
  std::string problem_ = "the PostgreSQL test server was not started";
  std::filesystem::path root_;
  std::filesystem::path bin_;
  int port_ = 0;
  int databases_ = 0;
};

enum class Backend { Sqlite, Postgres };

std::string BackendName(const ::testing::TestParamInfo<Backend>& info);
void PrintTo(Backend backend, std::ostream* out);

// Opens a fresh database of the parameter's backend as db_; a PostgreSQL case fails (not
// skips) when the server could not be started.
class BackendTest : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override;
  // Another connection to the same database, as a second process would have.
  std::shared_ptr<Vessik::MasterServer::DocDb::Database> Reopen() const;

  TempDir dir_;
  std::string connection_;
  std::shared_ptr<Vessik::MasterServer::DocDb::Database> db_;
};

// Makes the open group's commit fail: on SQLite the file may not grow (the commit's log
// write fails), on PostgreSQL the server ends the connection.
class Breaker {
 public:
  Breaker(Backend backend, const std::filesystem::path& folder) : backend_(backend) {
    if (backend_ == Backend::Postgres) {
      PostgresServer::Get().AdminQuery("postgres",
                                       "SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE "
                                       "backend_type = 'client backend' AND pid <> pg_backend_pid()");
      return;
    }
    std::size_t largest = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      largest = std::max<std::size_t>(largest, entry.file_size());
    previous_ = signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &limit_);
    rlimit tight = limit_;
    tight.rlim_cur = largest + 64 * 1024;
    setrlimit(RLIMIT_FSIZE, &tight);
  }
  ~Breaker() { Mend(); }
  void Mend() {
    if (backend_ != Backend::Sqlite || mended_) return;
    mended_ = true;
    setrlimit(RLIMIT_FSIZE, &limit_);
    signal(SIGXFSZ, previous_);
  }

 private:
  Backend backend_;
  rlimit limit_{};
  void (*previous_)(int) = SIG_DFL;
  bool mended_ = false;
};

// Keeps one PostgreSQL database out of reach while it lasts: its connections end and no new
// one is let in, so every call on it fails until the end of the scope, reconnections too.
class PostgresShut {
 public:
  // `uri` as NewDatabase gave it.
  explicit PostgresShut(const std::string& uri) : name_(uri.substr(uri.rfind('/') + 1)) {
    auto& server = PostgresServer::Get();
    server.AdminQuery("postgres", "ALTER DATABASE " + name_ + " ALLOW_CONNECTIONS false");
    server.AdminQuery("postgres", "SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE datname = '" +
                                      name_ + "'");
  }
  ~PostgresShut() { PostgresServer::Get().AdminQuery("postgres", "ALTER DATABASE " + name_ + " ALLOW_CONNECTIONS true"); }
  PostgresShut(const PostgresShut&) = delete;
  PostgresShut& operator=(const PostgresShut&) = delete;

 private:
  std::string name_;
};

}  // namespace docdb_test

#define DOCDB_ALL_BACKENDS(suite)                                                                            \
  INSTANTIATE_TEST_SUITE_P(Backends, suite,                                                                  \
                           ::testing::Values(::docdb_test::Backend::Sqlite, ::docdb_test::Backend::Postgres), \
                           ::docdb_test::BackendName)
