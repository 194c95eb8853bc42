#pragma once
// One player's score record (kills, assists, deaths, score) and the kinds of it each rule
// family uses; the kind travels as a wire identifier in the player's full record.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/net/network_writer.h"

namespace Korvane {

class PlayerProperties;

// The copy of a record kept for a human player who left.
class ScoreDataRecord {
 public:
  ScoreDataRecord(std::string playerName, std::uint8_t country, std::uint32_t killCount, std::uint32_t assistCount,
                  std::uint32_t deathCount, std::uint32_t score)
      : playerName(std::move(playerName)), country(country), killCount(killCount), assistCount(assistCount),
        deathCount(deathCount), score(score) {}
  virtual ~ScoreDataRecord() = default;

  std::string playerName;
  std::uint8_t country = 0;
  std::uint32_t killCount = 0;
  std::uint32_t assistCount = 0;
  std::uint32_t deathCount = 0;
  std::uint32_t score = 0;
};

class ScoreData {
 public:
  virtual ~ScoreData() = default;

  std::string playerName;
  std::uint8_t country = 0;
  std::uint32_t killCount = 0;
  std::uint32_t assistCount = 0;
  std::uint32_t deathCount = 0;
  std::uint32_t score = 0;

  PlayerProperties* playerProps() const { return playerProps_; }
  // Binds the record to its owner and copies the owner's name and country.
  void SetPlayerProps(PlayerProperties* owner);
  bool isDirty() const { return isDirty_; }
  // Marks the record and its owner's change record (the score part follows).
  void SetDirty();
  void ClearDirty() { isDirty_ = false; }

  // Higher score first: negative when this record sorts before `other`.
  virtual int CompareTo(const ScoreData& other) const;
  // The four counts as packed unsigned 32-bit numbers; derived kinds append theirs.
  virtual void Serialize(engine::NetworkWriter& writer) const;
  virtual void Deserialize(engine::NetworkReader& reader);
  // Zeroes the counts; a record already at zero stays clean.
  virtual void Reset();
  // Takes the other record's counts (a change record read into a scratch record).
  virtual void CopyCountsFrom(const ScoreData& other) {
    killCount = other.killCount;
    assistCount = other.assistCount;
    deathCount = other.deathCount;
    score = other.score;
  }
  virtual std::unique_ptr<ScoreDataRecord> CreateScoreDataRecord() const { return nullptr; }
  virtual void AdaptScoreDataRecord(const ScoreDataRecord* /*record*/) {}
  // The wire identifier of this record's kind (0 for the plain base).
  virtual std::uint32_t ScoreDataID() const { return 0; }

 private:
  PlayerProperties* playerProps_ = nullptr;
  bool isDirty_ = false;
};

class PvpScoreDataRecord final : public ScoreDataRecord {
 public:
  using ScoreDataRecord::ScoreDataRecord;
};

class PvpScoreData final : public ScoreData {
 public:
  static constexpr std::uint32_t kScoreDataID = 1;
  std::unique_ptr<ScoreDataRecord> CreateScoreDataRecord() const override;
  void AdaptScoreDataRecord(const ScoreDataRecord* record) override;
  std::uint32_t ScoreDataID() const override { return kScoreDataID; }
};

class PveScoreDataRecord : public ScoreDataRecord {
 public:
  using ScoreDataRecord::ScoreDataRecord;
};

// The cooperative rules' kind.
class PveScoreData : public ScoreData {
 public:
  static constexpr std::uint32_t kScoreDataID = 2;
  std::unique_ptr<ScoreDataRecord> CreateScoreDataRecord() const override;
  // Takes the counts of a cooperative record only.
  void AdaptScoreDataRecord(const ScoreDataRecord* record) override;
  std::uint32_t ScoreDataID() const override { return kScoreDataID; }
};

namespace ScoreDataFactory {
// A record of that kind; for an unknown identifier, logs "ScoreData of Type <id> Not Found"
// and gives a plain record. Identifier 0 is no record (null).
std::unique_ptr<ScoreData> CreateScoreData(std::uint32_t scoreDataID);
}  // namespace ScoreDataFactory

}  // namespace Korvane
