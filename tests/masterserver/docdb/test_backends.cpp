/*
 * Gives the document database tests a throwaway PostgreSQL server and a fresh database per test.
 * GoogleTest calls the server's SetUp before the first test; it builds and starts a cluster if a
 * selected test has "Postgres" in its name, and TearDown stops the server and deletes its folder.
 * In between, the fixture asks the shared server for a new database, or names a SQLite file in its
 * own temporary folder, and opens it. A failed start leaves its reason in problem_, which the
 * fixture reports as the test's failure.
 */
#include "test_backends.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace docdb_test {
namespace {

// Registered during static initialisation, before main runs the tests. GoogleTest owns the
// environment and deletes it, so nothing here may.
PostgresServer* const gServer =
    static_cast<PostgresServer*>(::testing::AddGlobalTestEnvironment(new PostgresServer));

// Gives at most the last 2000 bytes. A file that cannot be opened gives an empty string, so a
// caller may name a log that was not written.
std::string Tail(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  auto all = text.str();
  return all.size() > 2000 ? all.substr(all.size() - 2000) : all;
}

// The newest /usr/lib/postgresql/<version>/bin that has the server programs.
std::filesystem::path FindServerBinaries() {
  std::filesystem::path best;
  int bestVersion = -1;
  std::error_code error;
  // With the error_code argument a missing folder makes an empty loop instead of an exception;
  // best then stays empty, which Start reports.
  for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", error)) {
    const auto bin = entry.path() / "bin";
    if (!std::filesystem::exists(bin / "pg_ctl") || !std::filesystem::exists(bin / "initdb") ||
        !std::filesystem::exists(bin / "postgres")) {
      continue;
    }
    // Compared as numbers because as text "9" would beat "15". A name without leading digits
    // counts as 0.
    const int version = std::atoi(entry.path().filename().c_str());
    if (version > bestVersion) {
      bestVersion = version;
      best = bin;
    }
  }
  return best;
}

// Binding to port 0 lets the kernel pick an unused port, which getsockname reads back. The port is
// released again on return; 0 means none was found.
int FreeLoopbackPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  close(fd);
  return port;
}

struct ServerAccount {
  uid_t uid;
  gid_t gid;
};

// Runs a program to its end, as `account` when given, in `folder`, output appended to
// `log`; returns its exit status (-1 when it could not run).
int Run(const std::vector<std::string>& args, const ServerAccount* account, const std::filesystem::path& folder,
        const std::filesystem::path& log) {
  std::vector<char*> argv;
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child < 0) return -1;
  // The child leaves only through execv or _exit, so the parent's exit handlers and buffered
  // output do not run a second time.
  if (child == 0) {
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    const int in = open("/dev/null", O_RDONLY);
    if (out < 0 || in < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    // Groups, then gid, then uid: once the uid is no longer root, the process may not change the
    // other two.
    if (account && (setgroups(0, nullptr) != 0 || setgid(account->gid) != 0 || setuid(account->uid) != 0)) _exit(126);
    if (chdir(folder.c_str()) != 0) _exit(126);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) return -1;
  // Death by a signal becomes -1, which callers treat like a nonzero exit status.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool AnySelectedTestNeedsPostgres() {
  const auto* unit = ::testing::UnitTest::GetInstance();
  for (int s = 0; s < unit->total_test_suite_count(); ++s) {
    const auto* suite = unit->GetTestSuite(s);
    for (int t = 0; t < suite->total_test_count(); ++t) {
      const auto* info = suite->GetTestInfo(t);
      // Looks at the filter's outcome, so a run limited to SQLite cases does not pay for a server.
      if (!info->should_run()) continue;
      const std::string name = std::string(suite->name()) + "." + info->name();
      if (name.find("Postgres") != std::string::npos) return true;
    }
  }
  return false;
}

}  // namespace

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "korvane-docdb-XXXXXX").string();
  // mkdtemp replaces the Xs in place, so pattern holds the real path afterwards.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code error;
  std::filesystem::remove_all(path_, error);
}

PostgresServer& PostgresServer::Get() { return *gServer; }

void PostgresServer::SetUp() {
  if (AnySelectedTestNeedsPostgres()) running_ = Start();
}

// Each failure sets problem_ before returning false. root_ is set as soon as the folder exists, so
// TearDown also removes what a failed start left.
bool PostgresServer::Start() {
  bin_ = FindServerBinaries();
  if (bin_.empty()) {
    problem_ =
        "PostgreSQL server programs not found in /usr/lib/postgresql/<version>/bin: install Debian's "
        "postgresql package (scripts/setup does)";
    return false;
  }
  // Under /tmp rather than $TMPDIR: the postgres user must be able to reach the folder, and
  // the socket path inside it must stay short.
  std::string pattern = "/tmp/korvane-pg-XXXXXX";
  if (!mkdtemp(pattern.data())) {
    problem_ = "cannot make a temporary folder for the PostgreSQL server";
    return false;
  }
  root_ = pattern;

  std::optional<ServerAccount> account;
  if (geteuid() == 0) {
    const passwd* user = getpwnam("postgres");
    if (!user) {
      problem_ = "running as root, and there is no 'postgres' user to run the PostgreSQL server as";
      return false;
    }
    account = ServerAccount{user->pw_uid, user->pw_gid};
    // mkdtemp creates the folder with mode 0700, so without this the postgres user could not enter
    // it.
    if (chown(root_.c_str(), user->pw_uid, user->pw_gid) != 0) {
      problem_ = "cannot hand the server folder to the postgres user";
      return false;
    }
  }
  const ServerAccount* as = account ? &*account : nullptr;
  const auto data = root_ / "data";
  const auto log = root_ / "setup.log";
  // Trust authentication goes with the URIs of UriFor, which carry no password; -N skips syncing
  // to disk, which a throwaway cluster can do without.
  if (Run({(bin_ / "initdb").string(), "-D", data.string(), "-U", "postgres", "-A", "trust", "-E", "UTF8",
           "--locale=C", "-N"},
          as, root_, log) != 0) {
    problem_ = "initdb failed:\n" + Tail(log);
    return false;
  }
  // A port picked now may be taken before the server binds it; try a few.
  for (int attempt = 0; attempt < 5; ++attempt) {
    port_ = FreeLoopbackPort();
    const std::string options = "-p " + std::to_string(port_) + " -k " + root_.string() +
                                " -c listen_addresses=127.0.0.1 -c max_connections=50";
    // With -w, pg_ctl waits up to 60 seconds for the server to be ready, so status 0 means that
    // tests can connect.
    if (Run({(bin_ / "pg_ctl").string(), "-D", data.string(), "-l", (root_ / "server.log").string(), "-w", "-t",
             "60", "-o", options, "start"},
            as, root_, log) == 0) {
      problem_.clear();
      return true;
    }
  }
  problem_ = "the PostgreSQL server did not start:\n" + Tail(log) + "\n" + Tail(root_ / "server.log");
  return false;
}

void PostgresServer::TearDown() {
  if (root_.empty()) return;
  if (running_) {
    std::optional<ServerAccount> account;
    if (geteuid() == 0) {
      if (const passwd* user = getpwnam("postgres")) account = ServerAccount{user->pw_uid, user->pw_gid};
    }
    // Immediate mode skips the shutdown checkpoint and cuts open connections; the data is deleted
    // next anyway.
    Run({(bin_ / "pg_ctl").string(), "-D", (root_ / "data").string(), "-m", "immediate", "-w", "stop"},
        account ? &*account : nullptr, root_, root_ / "setup.log");
    running_ = false;
  }
  std::error_code error;
  std::filesystem::remove_all(root_, error);
  root_.clear();
}

std::string PostgresServer::UriFor(const std::string& database) const {
  return "postgresql://postgres@127.0.0.1:" + std::to_string(port_) + "/" + database;
}

// Gives an empty string when there is no row or the value is null. Failures are copied out first
// and thrown after the result and connection are freed, so neither leaks.
std::string PostgresServer::AdminQuery(const std::string& database, const std::string& sql) {
  PGconn* conn = PQconnectdb(UriFor(database).c_str());
  std::string value;
  std::string failure;
  if (PQstatus(conn) != CONNECTION_OK) {
    failure = PQerrorMessage(conn);
  } else {
    PGresult* result = PQexec(conn, sql.c_str());
    const auto status = PQresultStatus(result);
    if (status == PGRES_TUPLES_OK && PQntuples(result) > 0) {
      value = PQgetvalue(result, 0, 0);
    } else if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
      failure = PQresultErrorMessage(result);
    }
    PQclear(result);
  }
  PQfinish(conn);
  if (!failure.empty()) throw std::runtime_error("admin query failed: " + failure);
  return value;
}

std::string PostgresServer::NewDatabase() {
  // Process id plus counter, such as t4711_3: distinct within the run, and plain enough to go into
  // SQL unquoted.
  const std::string name = "t" + std::to_string(getpid()) + "_" + std::to_string(++databases_);
  AdminQuery("postgres", "CREATE DATABASE " + name);
  return UriFor(name);
}

// These words end up in the test names, where AnySelectedTestNeedsPostgres looks for "Postgres";
// renaming that one would keep the server from starting.
std::string BackendName(const ::testing::TestParamInfo<Backend>& info) {
  return info.param == Backend::Sqlite ? "Sqlite" : "Postgres";
}

void PrintTo(Backend backend, std::ostream* out) { *out << (backend == Backend::Sqlite ? "sqlite" : "postgresql"); }

void BackendTest::SetUp() {
  if (GetParam() == Backend::Postgres) {
    auto& server = PostgresServer::Get();
    // FAIL returns with db_ still null, so a derived SetUp must check HasFatalFailure before it
    // uses db_.
    if (!server.Running()) FAIL() << server.Problem();
    connection_ = server.NewDatabase();
  } else {
    connection_ = "sqlite:" + (dir_.Path() / "test.sqlite3").string();
  }
  db_ = Vessik::MasterServer::DocDb::OpenDatabase(connection_, dir_.Path());
}

std::shared_ptr<Vessik::MasterServer::DocDb::Database> BackendTest::Reopen() const {
  return Vessik::MasterServer::DocDb::OpenDatabase(connection_, dir_.Path());
}

}  // namespace docdb_test
