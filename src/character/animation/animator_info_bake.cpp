/*
 * Loads the controller text through the engine to compute its records, turns them into JSON
 * through the manager's declared fields, then parses the text again and writes that JSON into each
 * matching behaviour entry. The result is the second parse dumped back to text, so entries the
 * walk does not touch keep their values.
 */
#include "character/animation/animator_info_bake.h"

#include <nlohmann/json.hpp>
#include <vector>

#include "character/animation/animator_info_manager.h"
#include "engine/anim/animator_controller.h"

namespace Korvane {

AnimatorInfoBake BakeAnimatorInfo(std::string_view text, std::string_view file, ClipAssetLookup clipAsset,
                                  AssetLookup asset) {
  AnimatorInfoBake out;
  engine::AnimatorControllerLoadOptions options;
  options.allowUnknownBehaviourTypes = true;
  options.clipAsset = std::move(clipAsset);
  options.asset = std::move(asset);
  const auto load = engine::AnimatorController::Load(text, file, {}, options);
  if (!load) {
    out.error = load.error;
    return out;
  }
  AnimatorInfoManager records;
  records.animatorLayerInfos = AnimatorInfoManager::Bake(*load.asset);
  // Going through a temporary manager's field table keeps the written keys in step with its
  // DeclareFields.
  engine::Json fields = engine::Json::object();
  AnimatorInfoManager::StaticType().fields->Write(&records, fields, nullptr);
  const engine::Json& baked = fields["animatorLayerInfos"];

  // The loader accepted the document: its shape is known good.
  engine::Json doc = engine::Json::parse(text.begin(), text.end());
  const std::string type(AnimatorInfoManager::StaticType().name);
  auto bakeBehaviours = [&](engine::Json& owner) {
    auto list = owner.find("behaviours");
    if (list == owner.end()) return;
    for (engine::Json& b : *list)
      if (b.value("type", std::string()) == type) {
        // Assignment replaces records from an earlier bake instead of adding to them.
        b["animatorLayerInfos"] = baked;
        ++out.entries;
      }
  };
  // A stack reaches nested machines at any depth. Its pointers stay valid because baking sets a
  // key inside behaviour entries and never resizes an array holding machines.
  std::vector<engine::Json*> machines;
  for (engine::Json& layer : doc["layers"])
    if (auto m = layer.find("stateMachine"); m != layer.end()) machines.push_back(&*m);
  while (!machines.empty()) {
    engine::Json& m = *machines.back();
    machines.pop_back();
    bakeBehaviours(m);
    if (auto states = m.find("states"); states != m.end())
      for (engine::Json& s : *states) bakeBehaviours(s);
    if (auto children = m.find("stateMachines"); children != m.end())
      for (engine::Json& child : *children) machines.push_back(&child);
  }
  out.text = doc.dump();
  return out;
}

}  // namespace Korvane
