#pragma once
// Per-region tuning of computer-driven behaviour. A region is a trigger volume with an
// EnvironmentBasedData: named data sets (EnvDataset), each a table of named numbers and
// ranges. Every unit carries an EnvironmentBasedDataProbe, a small trigger body that follows
// the unit (world axes, unrotated) and remembers the last volume it entered; the unit's
// GetEnvironmentDataset asks it. Leaving that volume leaves the probe in none until it
// enters one again. When its unit is gone, the probe destroys itself at the next step.

#include <string>
#include <string_view>
#include <vector>

#include "ai/ai_skill_condition.h"
#include "character/player/unit_interfaces.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/physics/physics.h"
#include "foundation/range.h"

namespace Korvane {

class EnvDataset {
 public:
  std::vector<FloatWithIdentifier> floats;
  std::vector<RangeWithIdentifier> ranges;

  void Initialize() {
    floatDict.Initialize(floats);
    rangeDict.Initialize(ranges);
  }
  float GetFloat(std::string_view identifier, float defaultValue) const;
  Range GetRange(std::string_view identifier, Range defaultValue) const;

  static void DeclareFields(engine::Fields<EnvDataset>& f) {
    f.Field("floats", &EnvDataset::floats).Field("ranges", &EnvDataset::ranges);
  }

 private:
  DataDict<float> floatDict;
  DataDict<Range> rangeDict;
};

using EnvDatasetWithIdentifier = DataWithIdentifier<EnvDataset>;

class EnvironmentBasedData : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(EnvironmentBasedData, engine::Behaviour, "Korvane.EnvironmentBasedData")

 public:
  std::vector<EnvDatasetWithIdentifier> envDatasetWithIdentifiers;
  // None for an identifier the volume does not have.
  EnvDataset* GetEnvDataset(std::string_view identifier);

  static void DeclareFields(engine::Fields<EnvironmentBasedData>& f) {
    f.Field("envDatasetWithIdentifiers", &EnvironmentBasedData::envDatasetWithIdentifiers);
  }

 protected:
  void Awake() override;

 private:
  DataDict<EnvDataset> datasetDict_;
};

class EnvironmentBasedDataProbe : public engine::Behaviour, public engine::ITriggerHandler, public IEnvironmentDataProbe {
  KORVANE_DECLARE_TYPE(EnvironmentBasedDataProbe, engine::Behaviour, "Korvane.EnvironmentBasedDataProbe")

 public:
  EnvDataset* GetDataset(std::string_view identifier) override { return GetEnvDataset(identifier); }
  EnvDataset* GetEnvDataset(std::string_view identifier);
  EnvironmentBasedData* currentVolume() const { return current_.Get(); }

  void OnTriggerEnter(engine::Collider* other) override;
  void OnTriggerExit(engine::Collider* other) override;

 protected:
  void Start() override;
  void FixedUpdate() override;
  void OnDestroy() override;

 private:
  engine::Ref<EnvironmentBasedData> current_;
  engine::Ref<engine::Collider> currentCollider_;
  engine::Ref<engine::Transform> parent_;
  engine::Vector3 localPosition_{};
  engine::Ref<engine::Rigidbody> rigidbody_;
};

}  // namespace Korvane
