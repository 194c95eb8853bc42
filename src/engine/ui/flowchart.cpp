#include "engine/ui/flowchart.h"

#include <algorithm>

#include "engine/core/world_local.h"

KORVANE_DEFINE_TYPE(engine::Flowchart)

namespace engine {
namespace {
WorldLocal<std::vector<Ref<Flowchart>>> enabledFlowcharts;
}

void Flowchart::SendFlowchartMessage(const std::string& message) {
  receivedMessages.push_back(message);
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
  list.erase(std::remove_if(list.begin(), list.end(), [this](const Ref<Flowchart>& f) { return !f || f.Get() == this; }),
             list.end());
}

}  // namespace engine
