#pragma once
// What a document database call can fail with. Callers that retry (the stores' retry
// helper) repeat only IoError: a lost connection or busy storage may work on the next
// attempt, while a duplicate key or a bad argument fails the same way every time.

#include <stdexcept>
#include <string>

namespace Vessik::MasterServer::DocDb {

enum class ErrorKind {
  Io,               // connection lost or refused, storage busy or failing: worth retrying
  DuplicateKey,     // a unique index (or the document id) already holds the value
  InvalidArgument,  // a bad name, value, document or connection string from the caller
  Internal,         // anything else the database reported; retrying will not help
};

class DbError : public std::runtime_error {
 public:
  DbError(ErrorKind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}

  ErrorKind Kind() const noexcept { return kind_; }
  bool IsRetryable() const noexcept { return kind_ == ErrorKind::Io; }

 private:
  ErrorKind kind_;
};

class IoError final : public DbError {
 public:
  explicit IoError(const std::string& message) : DbError(ErrorKind::Io, message) {}
};

class DuplicateKeyError final : public DbError {
 public:
  DuplicateKeyError(const std::string& collection, const std::string& field)
      : DbError(ErrorKind::DuplicateKey,
                "duplicate key in collection '" + collection + "' on field '" +
                    (field.empty() ? std::string("?") : field) + "'"),
        collection_(collection),
        field_(field) {}

  const std::string& Collection() const noexcept { return collection_; }
  // The indexed field whose value was taken ("_id" for the document id); empty when the
  // database did not say which index refused the write.
  const std::string& Field() const noexcept { return field_; }

 private:
  std::string collection_;
  std::string field_;
};

class InvalidArgumentError final : public DbError {
 public:
  explicit InvalidArgumentError(const std::string& message)
      : DbError(ErrorKind::InvalidArgument, message) {}
};

}  // namespace Vessik::MasterServer::DocDb
