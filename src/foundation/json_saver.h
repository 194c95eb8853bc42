#pragma once
// JsonSaver: the base of records kept in a file as one JSON object with a format version.
// The file holds the record's declared fields (see engine/core/fields.h), "version" first,
// as UTF-8 without a byte-order mark. A derived record registers itself with
// KORVANE_TYPE(Derived, Utilities::JsonSaver, "...") so that its own fields are written.
//
// - Save: version = currentVersion, Serialize(), the JSON goes to the writer, which
//   replaces the file only when it is closed: a save that fails on the way (a throwing
//   hook, a full disk) leaves the old file as it was.
// - Load: no file gives Reset(); otherwise the fields present in the text overwrite the
//   record's, then Deserialize(), then Upgrade(loaded version) when it differs from
//   currentVersion. Any failure (unreadable file, broken JSON, a throwing hook) gives
//   Reset() and one error line.
// Neither ever throws to the caller. A record must not be saved and loaded at once.

#include <memory>
#include <string>
#include <string_view>

#include "engine/core/type_registry.h"

namespace Utilities {

// Writers and readers report failures by throwing std::exception; Save and Load turn them
// into log lines.
class TextWriter {
 public:
  virtual ~TextWriter() = default;
  virtual void Write(std::string_view text) = 0;
  // Commits what was written. A writer destroyed without Close commits nothing.
  virtual void Close() = 0;
};

class TextReader {
 public:
  virtual ~TextReader() = default;
  virtual std::string ReadToEnd() = 0;
};

class JsonSaver {
  KORVANE_DECLARE_TYPE(JsonSaver, void, "Utilities.JsonSaver")

 public:
  virtual ~JsonSaver() = default;

  int version = 0;

  // The format version this build writes.
  virtual int currentVersion() const = 0;
  // The default collects the text and, on Close, replaces the file atomically (a temporary
  // file beside it, then a rename; missing folders are made).
  virtual std::unique_ptr<TextWriter> GetStreamWriter(const std::string& filePath);
  // Null when the file does not exist; otherwise a reader of the whole file.
  virtual std::unique_ptr<TextReader> GetStreamReader(const std::string& filePath);
  // Puts the record into its default state.
  virtual void Reset() = 0;

  // False when the save failed (the old file is kept).
  bool Save(const std::string& filePath);
  void Load(const std::string& filePath);

  static void DeclareFields(engine::Fields<JsonSaver>& f) { f.Field("version", &JsonSaver::version); }

 protected:
  JsonSaver() = default;
  JsonSaver(const JsonSaver&) = default;
  JsonSaver& operator=(const JsonSaver&) = default;

  // Copies runtime state into the declared fields before writing.
  virtual void Serialize() = 0;
  // Rebuilds runtime state from the fields after reading.
  virtual void Deserialize() = 0;
  // Makes a record loaded from another format version usable; the default resets it.
  virtual void Upgrade(int previousVersion);
};

}  // namespace Utilities
