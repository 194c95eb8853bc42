/*
 * Looks up region-dependent tuning by name. A volume builds its tables in Awake; a probe remembers
 * the last volume it entered and passes lookups on to it. The probe detaches from its unit in
 * Start and then follows it from FixedUpdate.
 */
#include "ai/environment_data.h"

#include <string>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/physics/rigidbody.h"

namespace Korvane {

float EnvDataset::GetFloat(std::string_view identifier, float defaultValue) const {
  const auto it = floatDict.find(std::string(identifier));
  return it != floatDict.end() ? it->second : defaultValue;
}

Range EnvDataset::GetRange(std::string_view identifier, Range defaultValue) const {
  const auto it = rangeDict.find(std::string(identifier));
  return it != rangeDict.end() ? it->second : defaultValue;
}

void EnvironmentBasedData::Awake() {
  datasetDict_.Initialize(envDatasetWithIdentifiers);
  // Initializes the entries held in the dictionary, as these are what GetEnvDataset hands out.
  for (auto& [identifier, dataset] : datasetDict_) dataset.Initialize();
}

EnvDataset* EnvironmentBasedData::GetEnvDataset(std::string_view identifier) {
  const auto it = datasetDict_.find(std::string(identifier));
  return it != datasetDict_.end() ? &it->second : nullptr;
}

EnvDataset* EnvironmentBasedDataProbe::GetEnvDataset(std::string_view identifier) {
  EnvironmentBasedData* volume = current_.Get();
  return volume ? volume->GetEnvDataset(identifier) : nullptr;
}

void EnvironmentBasedDataProbe::Start() {
  rigidbody_ = GetComponent<engine::Rigidbody>();
  engine::Transform* t = transform();
  // Parent and offset must be read before SetParent clears the link.
  parent_ = t->parent();
  localPosition_ = t->localPosition();
  t->SetParent(nullptr, true);  // a free body from now on, at the same world position
}

void EnvironmentBasedDataProbe::FixedUpdate() {
  engine::Transform* parent = parent_.Get();
  if (!parent) {
    engine::Object::Destroy(gameObject());
    return;
  }
  // The offset is added without the parent's rotation or scale: a parent at (10, 0, 5) and offset
  // (0, 1, 0) give (10, 1, 5) however the unit turns.
  const engine::Vector3 at = parent->position() + localPosition_;
  if (engine::Rigidbody* body = rigidbody_.Get()) body->MovePosition(at);
  else transform()->SetPosition(at);
}

void EnvironmentBasedDataProbe::OnTriggerEnter(engine::Collider* other) {
  if (!other) return;
  if (auto* volume = other->GetComponent<EnvironmentBasedData>()) {
    current_ = volume;
    currentCollider_ = other;
  }
}

void EnvironmentBasedDataProbe::OnTriggerExit(engine::Collider* other) {
  // With overlapping volumes A then B entered, leaving A changes nothing, because B's collider is
  // the remembered one.
  if (other && currentCollider_.Get() == other) {
    current_ = nullptr;
    currentCollider_ = nullptr;
  }
}

void EnvironmentBasedDataProbe::OnDestroy() {
  current_ = nullptr;
  currentCollider_ = nullptr;
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::EnvironmentBasedData)
KORVANE_DEFINE_TYPE(Korvane::EnvironmentBasedDataProbe)
