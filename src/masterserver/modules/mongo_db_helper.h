#pragma once
// Database calls that survive a passing outage: each runs again when it fails with an I/O
// error (a dropped connection, busy storage), up to a number of attempts, without a pause.
// Any other failure (a taken unique value, a bad argument) would fail the same way again,
// so it is thrown at once. After the last attempt the last I/O error is thrown.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "masterserver/docdb/database.h"
#include "masterserver/docdb/errors.h"

namespace Vessik::MasterServer {

class MongoDbHelper {
 public:
  // What the stores pass.
  static constexpr int DefaultAttempts = 10;

  // Runs `operation` at most `attempts` times (once when `attempts` is 1 or less).
  template <class Operation>
  static decltype(auto) Retry(Operation&& operation, int attempts) {
    for (int remaining = attempts;; --remaining) {
      try {
        return operation();
      } catch (const DocDb::IoError&) {
        if (remaining <= 1) throw;
      }
    }
  }

  static std::optional<DocDb::Document> SafeFindOne(const DocDb::Collection& collection, const DocDb::Filter& filter,
                                                    int attempts) {
    return Retry([&] { return collection.FindOne(filter); }, attempts);
  }
  static std::vector<DocDb::Document> SafeFind(const DocDb::Collection& collection, const DocDb::Filter& filter,
                                                int attempts) {
    return Retry([&] { return collection.Find(filter); }, attempts);
  }
  static std::string SafeInsert(const DocDb::Collection& collection, const DocDb::Document& document, int attempts) {
    return Retry([&] { return collection.Insert(document); }, attempts);
  }
  // Replaces the document with its "_id", inserting it when there is none under that id.
  static void SafeSave(const DocDb::Collection& collection, const DocDb::Document& document, int attempts) {
    Retry([&] { return collection.Replace(document, true); }, attempts);
  }
  static std::optional<DocDb::Document> SafeFindAndModify(const DocDb::Collection& collection,
                                                          const DocDb::Filter& filter, const DocDb::Update& update,
                                                          bool upsert, int attempts) {
    return Retry([&] { return collection.FindAndModify(filter, update, upsert); }, attempts);
  }
  // Applies `update` to the first document matching `filter` (with `upsert`, inserts one
  // when none matches); returns whether a document was changed or inserted.
  static bool SafeUpdate(const DocDb::Collection& collection, const DocDb::Filter& filter,
                         const DocDb::Update& update, bool upsert, int attempts) {
    return SafeFindAndModify(collection, filter, update, upsert, attempts).has_value();
  }
  static std::size_t SafeRemove(const DocDb::Collection& collection, const DocDb::Filter& filter, int attempts) {
    return Retry([&] { return collection.RemoveMany(filter); }, attempts);
  }
  static void SafeCreateUniqueIndex(const DocDb::Collection& collection, std::string_view field, bool sparse,
                                    int attempts) {
    Retry([&] { collection.CreateUniqueIndex(field, sparse); }, attempts);
  }
};

}  // namespace Vessik::MasterServer
