/*
 * Reads skill conditions from JSON settings and picks a skill by weighted chance.
 * LoadSkillConditions parses the document and hands each entry to ReadSkillCondition, which
 * resolves custom conditions through the type registry. They report into one LoadContext, so a
 * single load can gather several errors, and the caller's list is replaced only if there were
 * none. ComputeTotalChance must have run over the current skills before PickSkillIndex can return
 * one.
 */
#include "ai/ai_skill_condition.h"

namespace Korvane {

namespace {

void ReadCooldownRange(LoadContext& ctx, const Json* in, const std::string& path, RandomCooldownTimer& out) {
  if (!in) return;
  ObjectReader r(ctx, *in, path);
  if (r.ok()) r("min", out.cooldownRange.min)("max", out.cooldownRange.max);
}

std::shared_ptr<CustomAISkillTriggerCondition> ReadCustomCondition(LoadContext& ctx, const Json* in,
                                                                   const std::string& path) {
  // An absent or null entry means no condition and is not an error.
  if (!in || in->is_null()) return nullptr;
  ObjectReader r(ctx, *in, path);
  if (!r.ok()) return nullptr;
  const Json* kind = r.Take("kind");
  if (!kind || !kind->is_string()) {
    ctx.Error(r.FieldPath("kind"), "expected the name of a custom condition");
    return nullptr;
  }
  const std::string& name = kind->get_ref<const std::string&>();
  const engine::TypeInfo* type = engine::TypeRegistry::Find(name);
  std::unique_ptr<CustomAISkillTriggerCondition> condition =
      type ? type->CreateAs<CustomAISkillTriggerCondition>() : nullptr;
  // Empty both for an unregistered name and for a type that CreateAs cannot give as a custom
  // condition.
  if (!condition) {
    ctx.Error(r.FieldPath("kind"), "unknown condition \"" + name + "\"");
    // Its other keys are not this reader's to judge.
    for (const auto& [key, value] : in->items()) r.Take(key);
    return nullptr;
  }
  condition->ReadSettings(r);
  // Shared ownership: a copied AISkillCondition points at the same condition object, so any state
  // kept in it is common to the copies.
  return std::shared_ptr<CustomAISkillTriggerCondition>(std::move(condition));
}

}  // namespace

void AISkillCondition::ComputeTotalChance() {
  totalChance_ = 0;
  for (const Skill& s : skills) totalChance_ += s.chance;
}

int AISkillCondition::PickSkillIndex(int r) const {
  if (skills.empty() || totalChance_ <= 0) return -1;
  int sum = 0;
  for (std::size_t i = 0; i < skills.size(); ++i) {
    // With chances 2, 0 and 3 the sum runs 2, 2, 5: r of 0 or 1 gives index 0, r of 2 to 4 gives
    // index 2, and the zero chance is not hit.
    sum += skills[i].chance;
    if (r < sum) return static_cast<int>(i);
  }
  return -1;
}

void ReadSkillCondition(LoadContext& ctx, const Json& in, const std::string& path, AISkillCondition& out) {
  ObjectReader r(ctx, in, path);
  if (!r.ok()) return;
  r("isCombo", out.isCombo)("requestAnimatorStates", out.requestAnimatorStates)(
      "discreteProbability", out.discreteProbability)("continuousProbability", out.continuousProbability);
  if (const Json* states = r.Take("requestedAnimatorStates")) {
    ObjectReader s(ctx, *states, r.FieldPath("requestedAnimatorStates"));
    if (s.ok()) s("fullPaths", out.requestedAnimatorStates.fullPaths);
    out.requestedAnimatorStates.OnBeforeSerialize();
    out.requestedAnimatorStates.Init();
  }
  if (const Json* trial = r.Take("trialType")) {
    if (*trial == "Discrete") out.trialType = AISkillCondition::TrialType::Discrete;
    else if (*trial == "Continuous") out.trialType = AISkillCondition::TrialType::Continuous;
    else ctx.Error(r.FieldPath("trialType"), "expected \"Discrete\" or \"Continuous\"");
  }
  ReadCooldownRange(ctx, r.Take("discreteTrialCooldown"), r.FieldPath("discreteTrialCooldown"), out.discreteTrialCooldown);
  ReadCooldownRange(ctx, r.Take("skillCooldown"), r.FieldPath("skillCooldown"), out.skillCooldown);
  out.customCondition = ReadCustomCondition(ctx, r.Take("customCondition"), r.FieldPath("customCondition"));
  if (const Json* skills = r.Take("skills")) {
    const std::string skillsPath = r.FieldPath("skills");
    // The skills are read last, so returning here skips no other field.
    if (!skills->is_array()) return ctx.Error(skillsPath, "expected an array");
    out.skills.clear();
    for (std::size_t i = 0; i < skills->size(); ++i) {
      const std::string at = skillsPath + "[" + std::to_string(i) + "]";
      ObjectReader s(ctx, (*skills)[i], at);
      if (!s.ok()) continue;
      AISkillCondition::Skill& skill = out.skills.emplace_back();
      s("skillIdentifier", skill.skillIdentifier)("chance", skill.chance);
      // A negative chance would make the running sum in PickSkillIndex fall, so later skills could
      // lose their share.
      if (skill.chance < 0) ctx.Error(s.FieldPath("chance"), "a chance is not negative");
      skill.customCondition = ReadCustomCondition(ctx, s.Take("customCondition"), s.FieldPath("customCondition"));
    }
  }
}

std::vector<LoadError> LoadSkillConditions(const std::string& file, const std::string& text,
                                           std::vector<AISkillCondition>& out) {
  LoadContext ctx;
  ctx.file = file;
  const Json document = Json::parse(text, nullptr, false);
  if (document.is_discarded()) {
    ctx.Error("(document)", "not JSON");
    return ctx.errors;
  }
  std::vector<AISkillCondition> conditions;
  {
    // The enclosing block ends the reader's life before the errors are counted below, so anything
    // it reports on destruction still blocks the result.
    ObjectReader r(ctx, document, "");
    if (const Json* list = r.Take("conditions")) {
      if (!list->is_array()) {
        ctx.Error("conditions", "expected an array");
      } else {
        // Sized up front, so conditions[i] matches the document index named in the error paths.
        conditions.resize(list->size());
        for (std::size_t i = 0; i < list->size(); ++i)
          ReadSkillCondition(ctx, (*list)[i], "conditions[" + std::to_string(i) + "]", conditions[i]);
      }
    } else if (r.ok()) {
      ctx.Error("conditions", "missing");
    }
  }
  if (ctx.errors.empty()) out = std::move(conditions);
  return ctx.errors;
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::CustomAISkillTriggerCondition)
