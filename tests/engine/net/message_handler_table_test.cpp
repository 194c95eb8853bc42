// The handler table's one promise beyond a map: a handler that changes the table while it runs
// (replaces or removes itself, clears the table, or adds enough types to move the others)
// keeps its own state until it returns, and the change holds from the next message on.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/net/message_handler_table.h"

namespace engine {
namespace {

constexpr std::int16_t kType = 60;

void Dispatch(MessageHandlerTable& table, std::int16_t type) {
  const NetworkMessageDelegate* handler = table.Find(type);
  ASSERT_NE(handler, nullptr) << "type " << type;
  NetworkMessage message{type, nullptr, nullptr, 0};
  table.Run(*handler, message);
}

struct SelfChange {
  const char* name;
  std::function<void(MessageHandlerTable&, std::vector<std::string>&)> change;
  // What the next message of kType reaches: "" when nothing is there any more.
  std::string next;
};

TEST(MessageHandlerTableTest, AHandlerThatChangesTheTableWhileItRunsKeepsItsStateUntilItReturns) {
  const std::vector<SelfChange> cases = {
      {"replaces itself",
       [](MessageHandlerTable& t, std::vector<std::string>& heard) {
         t.Set(kType, [&heard](NetworkMessage&) { heard.push_back("replacement"); });
       },
       "replacement"},
      {"removes itself", [](MessageHandlerTable& t, std::vector<std::string>&) { t.Erase(kType); }, ""},
      {"clears the table", [](MessageHandlerTable& t, std::vector<std::string>&) { t.Clear(); }, ""},
      {"adds types before and after its own",
       [](MessageHandlerTable& t, std::vector<std::string>& heard) {
         for (std::int16_t type = 0; type < 200; ++type) {
           if (type != kType) t.Set(type, [&heard](NetworkMessage&) { heard.push_back("other"); });
         }
       },
       "original"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MessageHandlerTable table;
    std::vector<std::string> heard;
    // Long enough to live on the heap: a freed handler shows as a wrong or poisoned read.
    const std::string mine = "original, with a capture that does not fit a small string";
    bool changed = false;
    table.Set(kType, [&, mine](NetworkMessage&) {
      if (!changed) {
        changed = true;
        c.change(table, heard);
      }
      heard.push_back(mine.substr(0, 8));
    });
    Dispatch(table, kType);
    EXPECT_EQ(heard, std::vector<std::string>{"original"});
    heard.clear();
    if (c.next.empty()) {
      EXPECT_EQ(table.Find(kType), nullptr);
      continue;
    }
    Dispatch(table, kType);
    EXPECT_EQ(heard, std::vector<std::string>{c.next});
  }
}

// The host's own client dispatches from within a dispatch: what the inner message drops stays
// alive until the outer handler returns too.
TEST(MessageHandlerTableTest, ANestedDispatchKeepsTheOuterHandlerAlive) {
  MessageHandlerTable table;
  std::vector<std::string> heard;
  const std::string outer = "outer handler, with a capture that does not fit a small string";
  table.Set(kType, [&, outer](NetworkMessage&) {
    Dispatch(table, kType + 1);
    heard.push_back(outer.substr(0, 5));
  });
  table.Set(kType + 1, [&](NetworkMessage&) {
    table.Erase(kType);
    heard.push_back("inner");
  });
  Dispatch(table, kType);
  EXPECT_EQ(heard, (std::vector<std::string>{"inner", "outer"}));
  EXPECT_EQ(table.Find(kType), nullptr);
  EXPECT_TRUE(table.Contains(kType + 1));
}

}  // namespace
}  // namespace engine
