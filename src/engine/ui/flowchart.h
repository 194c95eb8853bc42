#pragma once
// The dialogue flowchart kit, as the game drives it: a flowchart is authored content (blocks
// of lines and calls) that code reaches only by named messages and by setting its dialogue
// language. Headless there is no dialogue to show: a flowchart records every message and
// language it was given, and its blocks are whatever subscribes to onMessage (the content's
// calls back into the game, scripted by tests). Main thread only.

#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/fields.h"
#include "engine/core/ref.h"

namespace engine {

class Flowchart : public Behaviour {
  KORVANE_DECLARE_TYPE(Flowchart, Behaviour, "Flowchart")

 public:
  // The messages received, in order, and the current dialogue language (empty: the
  // content's own).
  std::vector<std::string> receivedMessages;
  std::string language;
  // The blocks that listen for a message.
  Event<const std::string&> onMessage;

  void SendFlowchartMessage(const std::string& message);
  void SetLanguage(const std::string& value) { language = value; }

  // Every enabled flowchart of the world's loaded scenes, in the order they were enabled.
  static std::vector<Flowchart*> All();
  static void BroadcastFlowchartMessage(const std::string& message);
  static void SetLanguageOfAll(const std::string& value);

  static void DeclareFields(Fields<Flowchart>&) {}

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace engine
