/*
 * Moves a record to and from JSON text through a writer and a reader that a derived record can
 * replace. The default pair handles whole files, with the writer holding the text in memory until
 * Close. Hooks, streams and conversion run inside one try block per direction, so a standard
 * exception from them becomes a log line.
 */
#include "foundation/json_saver.h"

#include <exception>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "engine/core/debug.h"
#include "engine/prefs/files.h"

namespace Utilities {

namespace {

class AtomicFileWriter final : public TextWriter {
 public:
  explicit AtomicFileWriter(std::string path) : path_(std::move(path)) {}
  void Write(std::string_view text) override { text_.append(text); }
  void Close() override {
    std::string error;
    // Turns the failure into an exception, which Save catches to return false.
    if (!engine::WriteFileAtomic(path_, text_, &error)) throw std::runtime_error(error);
  }

 private:
  std::string path_;
  std::string text_;
};

class WholeFileReader final : public TextReader {
 public:
  explicit WholeFileReader(std::string path) : path_(std::move(path)) {}
  std::string ReadToEnd() override {
    std::string text, error;
    if (!engine::ReadFile(path_, text, &error)) throw std::runtime_error(error);
    return text;
  }

 private:
  std::string path_;
};

}  // namespace

std::unique_ptr<TextWriter> JsonSaver::GetStreamWriter(const std::string& filePath) {
  return std::make_unique<AtomicFileWriter>(filePath);
}

std::unique_ptr<TextReader> JsonSaver::GetStreamReader(const std::string& filePath) {
  std::error_code ec;
  // The error_code overload does not throw; a check that fails also returns false and so counts as
  // no file.
  if (!std::filesystem::exists(filePath, ec)) return nullptr;
  return std::make_unique<WholeFileReader>(filePath);
}

void JsonSaver::Upgrade(int) { Reset(); }

bool JsonSaver::Save(const std::string& filePath) {
  try {
    std::unique_ptr<TextWriter> writer = GetStreamWriter(filePath);
    if (!writer) throw std::runtime_error("no writer for " + filePath);
    // Set before the conversion because version is itself a declared field and is written with the
    // rest.
    version = currentVersion();
    Serialize();
    writer->Write(engine::ToJson(*this));
    writer->Close();
    return true;
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("JsonSaver: could not save ") + filePath + ": " + e.what());
  }
  return false;
}

void JsonSaver::Load(const std::string& filePath) {
  try {
    std::unique_ptr<TextReader> reader = GetStreamReader(filePath);
    if (!reader) {
      Reset();
      return;
    }
    const std::string text = reader->ReadToEnd();
    if (!engine::FromJsonOverwrite(text, *this)) throw std::runtime_error("the file is not a JSON object");
    Deserialize();
    // Runs after Deserialize, so an override finds runtime state already rebuilt. Text without a
    // version leaves the field alone: a fresh record then passes 0.
    if (version != currentVersion()) Upgrade(version);
  } catch (const std::exception& e) {
    // Clears whatever a partly finished load has already put into the record.
    Reset();
    engine::Debug::LogError(std::string("JsonSaver: could not load ") + filePath + ": " + e.what());
  }
}

}  // namespace Utilities

KORVANE_DEFINE_TYPE(Utilities::JsonSaver)
