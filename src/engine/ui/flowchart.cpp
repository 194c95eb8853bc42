/*
 * Passes text messages to flowcharts and runs the calls of the blocks that listen for them.
 * Enabled flowcharts keep themselves in a per-world list, which the broadcast and language calls
 * go through. A message to one flowchart does not consult that list.
 */
#include "engine/ui/flowchart.h"

#include <algorithm>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/world_local.h"

KORVANE_DEFINE_TYPE(engine::Flowchart)

namespace engine {
namespace {
WorldLocal<std::vector<Ref<Flowchart>>> enabledFlowcharts;
}

void Flowchart::SendFlowchartMessage(const std::string& message) {
  // Recorded before any block runs, so messages that a call sends in turn are listed after the one
  // that caused them.
  receivedMessages.push_back(message);
  // A block's call may send further messages or destroy things: walk a copy.
  const std::vector<FlowchartBlock> listening = blocks;
  for (const FlowchartBlock& block : listening) {
    if (block.message != message) continue;
    for (const FlowchartCall& call : block.calls) {
      Behaviour* target = call.target.Get();
      auto* operations = dynamic_cast<FlowchartOperations*>(target);
      // The cast gives null for a missing target as well as for one without operations; both end
      // in the error below, and the remaining calls still run.
      if (operations && operations->RunFlowchartOperation(call.operation)) continue;
      Debug::LogError("Flowchart " + gameObject()->name() + ": the block for \"" + message + "\" calls " +
                      (target ? "the unknown operation \"" + call.operation + "\" of " + target->gameObject()->name()
                              : "\"" + call.operation + "\" on no component"));
    }
  }
  // Invoked after the blocks, even when none listened.
  onMessage.Invoke(message);
}

std::vector<Flowchart*> Flowchart::All() {
  std::vector<Flowchart*> out;
  for (const Ref<Flowchart>& f : enabledFlowcharts.Get())
    if (f) out.push_back(f.Get());
  return out;
}

void Flowchart::BroadcastFlowchartMessage(const std::string& message) {
  for (Flowchart* f : All()) f->SendFlowchartMessage(message);
}

void Flowchart::SetLanguageOfAll(const std::string& value) {
  for (Flowchart* f : All()) f->SetLanguage(value);
}

void Flowchart::OnEnable() { enabledFlowcharts.Get().push_back(Ref<Flowchart>(this)); }

void Flowchart::OnDisable() {
  auto& list = enabledFlowcharts.Get();
  // Entries of destroyed flowcharts are cleared along with this one.
  list.erase(std::remove_if(list.begin(), list.end(), [this](const Ref<Flowchart>& f) { return !f || f.Get() == this; }),
             list.end());
}

}  // namespace engine
