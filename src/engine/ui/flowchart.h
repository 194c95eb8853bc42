#pragma once
// The dialogue flowchart kit, as the game drives it: a flowchart is authored content (blocks
// of lines and calls) that code reaches only by named messages and by setting its dialogue
// language. Headless there is no dialogue to show: a flowchart records every message and
// language it was given, and runs the calls of each authored block that listens for the
// message, in order. A call names a component of the document and one of the operations it
// offers the content (FlowchartOperations); whatever else subscribes to onMessage hears the
// message too. Main thread only.

#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/fields.h"
#include "engine/core/ref.h"

namespace engine {

// A component whose operations a flowchart's blocks may call by name.
class FlowchartOperations {
 public:
  virtual ~FlowchartOperations() = default;
  // Runs the named operation; false when this component offers none of that name.
  virtual bool RunFlowchartOperation(const std::string& operation) = 0;
};

struct FlowchartCall {
  Ref<Behaviour> target;
  std::string operation;
  static void DeclareFields(Fields<FlowchartCall>& f) {
    f.Field("target", &FlowchartCall::target).Field("operation", &FlowchartCall::operation);
  }
};

// The content's answer to one message.
struct FlowchartBlock {
  std::string message;
  std::vector<FlowchartCall> calls;
  static void DeclareFields(Fields<FlowchartBlock>& f) {
    f.Field("message", &FlowchartBlock::message).Field("calls", &FlowchartBlock::calls);
  }
};

class Flowchart : public Behaviour {
  KORVANE_DECLARE_TYPE(Flowchart, Behaviour, "Flowchart")

 public:
  // The messages received, in order, and the current dialogue language (empty: the
  // content's own).
  std::vector<std::string> receivedMessages;
  std::string language;
  std::vector<FlowchartBlock> blocks;
  // Code that listens for a message besides the blocks (heard after them).
  Event<const std::string&> onMessage;

  void SendFlowchartMessage(const std::string& message);
  void SetLanguage(const std::string& value) { language = value; }

  // Every enabled flowchart of the world's loaded scenes, in the order they were enabled.
  static std::vector<Flowchart*> All();
  static void BroadcastFlowchartMessage(const std::string& message);
  static void SetLanguageOfAll(const std::string& value);

  static void DeclareFields(Fields<Flowchart>& f) { f.Field("blocks", &Flowchart::blocks); }

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace engine
