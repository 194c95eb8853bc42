// Messages and loading notices over injected frame times.

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "toolkit_test_support.h"
#include "ui/toolkit/common_messages.h"

namespace commonmessagestest {
namespace {

using Korvane::UI::UIProbe;

TEST(LoadingNotice, TheDotsGrowEveryThirdOfASecondAndClosingShowsThePlainMessageForASecond) {
  engine::testing::Driver d;
  ASSERT_TRUE(toolkittest::LoadTemplate("ui/LoadingNotice.prefab"));
  auto* handler = engine::GameObject::Find("LoadingNotice")->GetComponent<LoadingNoticeHandler>();
  ASSERT_NE(handler, nullptr);
  handler->SetLoadingStatus("Loading");  // None behaves as Open
  // Read before any frame has passed: the first dot is there as soon as the status is set.
  std::vector<std::string> seen{UIProbe::Read("LoadingNotice/Box/Text").text};
  EXPECT_TRUE(UIProbe::Read("LoadingNotice/Box").active);
  for (int frame = 0; frame < 5; ++frame) {
    d.Step(0.3);
    seen.push_back(UIProbe::Read("LoadingNotice/Box/Text").text);
  }
  // One dot at once, then one more each 0.3 s frame; after three dots the count falls to none and
  // starts over.
  EXPECT_EQ(seen, (std::vector<std::string>{"Loading.", "Loading..", "Loading...", "Loading", "Loading.", "Loading.."}));

  int completed = 0;
  handler->SetLoadingStatus("Equipment", LoadingNoticeHandler::LoadingMenuMode::Close, [&] { ++completed; });
  EXPECT_EQ(UIProbe::Read("LoadingNotice/Box/Text").text, "Equipment");
  // Three frames make 0.9 s, just short of the closing second. The fourth brings 1.2 s, which
  // hides the box and runs the completion once.
  d.Steps(3, 0.3);
  EXPECT_TRUE(UIProbe::Read("LoadingNotice/Box").active);
  EXPECT_EQ(completed, 0);
  d.Step(0.3);
  EXPECT_FALSE(UIProbe::Read("LoadingNotice/Box").active);
  EXPECT_EQ(completed, 1);

  // Opened, then closed before the first dots, then disabled within the closing second: the box
  // stays and the completion never runs.
  handler->SetLoadingMeassage("Again");
  d.Step(0.1);
  handler->CloseLoadingMeassage("Again", [&] { ++completed; });
  d.Step(0.5);
  handler->SetEnabled(false);
  // Two more seconds run past the end of the closing second, so a close that was still counting
  // would show here.
  d.Steps(4, 0.5);
  EXPECT_TRUE(UIProbe::Read("LoadingNotice/Box").active);
  EXPECT_EQ(UIProbe::Read("LoadingNotice/Box/Text").text, "Again");
  EXPECT_EQ(completed, 1);

  int aborted = 0;
  handler->AddAbortListener([&] { ++aborted; });
  handler->AddAbortListener([&] { aborted += 10; });  // replaces the first
  ASSERT_TRUE(handler->abortBtn.Get()->Click());
  // 10 and not 11: the second listener took the place of the first instead of joining it.
  EXPECT_EQ(aborted, 10);
}

TEST(LoadingMessageUI, CountsUpToSevenDotsThenNone) {
  engine::testing::Driver d;
  auto* box = engine::GameObject::Create("Box");
  // Starts hidden, so the Open status has to show it and the check at the end sees a real change.
  box->SetActive(false);
  auto* text = engine::GameObject::Create("Text", box->transform())->AddComponent<engine::Text>();
  auto* ui = engine::GameObject::Create("Notice")->AddComponent<Korvane::UI::LoadingMessageUI>();
  ui->loadingBox = engine::Ref<engine::GameObject>(box);
  ui->loadingText = engine::Ref<engine::Text>(text);
  ui->AddAbortListener([] {});  // no abort button: nothing
  ui->SetLoadingStatus("Wait", Korvane::UI::LoadingMenuMode::Open);
  // "Wait" has four letters, so whatever is longer than that is dots.
  std::vector<size_t> dots{text->text.size() - 4};
  // Eight frames are enough to see the wrap: six bring the count from one to seven, the seventh
  // clears it and the eighth begins again with one.
  for (int i = 0; i < 8; ++i) {
    d.Step(0.3);
    dots.push_back(text->text.size() - 4);
  }
  EXPECT_EQ(dots, (std::vector<size_t>{1, 2, 3, 4, 5, 6, 7, 0, 1}));
  ui->SetLoadingStatus("Wait", Korvane::UI::LoadingMenuMode::Close);
  // 1.2 s, past the second for which the closing message stays.
  d.Steps(4, 0.3);
  EXPECT_FALSE(box->activeSelf());
}

// Loads the shared message manager and makes two hidden text lines for it to slide. Each line has
// its own rect, because the slide moves the anchored position that Y reads back.
class Messages : public ::testing::Test {
 protected:
  Messages() {
    // EXPECT and not ASSERT, because a fatal assertion returns from its function and cannot be
    // used in a constructor. The test that needs the manager first checks it for null itself.
    EXPECT_TRUE(toolkittest::LoadTemplate("ui/CommonMessageManager.prefab"));
    for (const char* name : {"ErrorLine", "OtherLine"}) {
      auto* object = engine::GameObject::Create(name);
      object->AddComponent<engine::RectTransform>();
      object->SetActive(false);
      lines.push_back(object->AddComponent<engine::Text>());
    }
  }
  CommonMessageManager* manager() const { return CommonMessageManager::instance(); }
  static float Y(engine::Text* t) { return t->gameObject()->GetComponent<engine::RectTransform>()->anchoredPosition.y; }

  engine::testing::Driver d;
  std::vector<engine::Text*> lines;
};

TEST_F(Messages, ASlidingLineMovesOverItsTimeThenGoesAndARestartBeginsAgain) {
  ASSERT_NE(manager(), nullptr);
  int done = 0;
  manager()->ShowVerticalMeassge(lines[0], 0, 50, 1.0f, [&] { ++done; });
  EXPECT_TRUE(UIProbe::Read("ErrorLine").active);
  // A quarter of the second gives a quarter of the way from 0 to 50, which is 12.5.
  d.Step(0.25);
  EXPECT_FLOAT_EQ(Y(lines[0]), 12.5f);
  d.Step(0.25);
  EXPECT_FLOAT_EQ(Y(lines[0]), 25);
  manager()->ShowVerticalMeassge(lines[0], 0, 50, 1.0f, [&] { ++done; });  // the same line: from the start
  // The restart puts the line back at its start within the call, before the next frame.
  EXPECT_FLOAT_EQ(Y(lines[0]), 0);
  d.Step(0.25);
  manager()->ShowVerticalMeassge(lines[1], 0, -25, 1.0f);  // another line: the first stays where it stopped
  EXPECT_TRUE(UIProbe::Read("ErrorLine").active);
  EXPECT_FLOAT_EQ(Y(lines[0]), 12.5f);
  // 1.25 s is more than the second line's time. It ends hidden and back at 0, not at its target of
  // -25, so it can be shown again from a clean position.
  d.Steps(5, 0.25);
  EXPECT_FALSE(UIProbe::Read("OtherLine").active);
  EXPECT_FLOAT_EQ(Y(lines[1]), 0);
  // Both slides of the first line were cut short, one by its restart and one by the other line,
  // and a slide that is cut short does not run its completion.
  EXPECT_EQ(done, 0);

  // No time at all: shown, reset and done in the same step.
  manager()->ShowVerticalMeassge(lines[1], 0, 30, 0, [&] { ++done; });
  // No frame has passed since the call, so the completion ran inside it.
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(UIProbe::Read("OtherLine").active);
}

TEST_F(Messages, MessageBoxesEndAfterTheirTimeAndLoadingBoxesWhenStopped) {
  auto* first = engine::GameObject::Create("FirstBox");
  auto* second = engine::GameObject::Create("SecondBox");
  first->SetActive(false);
  second->SetActive(false);
  manager()->ShowMessageBox(first, 1.0f);
  d.Step(0.5);
  manager()->ShowMessageBox(second, 2.0f);
  // The first box has now had 1.5 s of its 1 s, while the second has had 1 s of its 2 s and is
  // still up.
  d.Steps(2, 0.5);  // the first one's time is up: it hides and clears the current box
  EXPECT_FALSE(first->activeSelf());
  EXPECT_TRUE(second->activeSelf());
  EXPECT_EQ(manager()->currentMessageBox.Get(), nullptr);
  // The current box was cleared when the first one ran out, so there is nothing to stop and the
  // call only logs.
  manager()->StopMessageBox();
  EXPECT_TRUE(toolkittest::HasLog(d, "Is not currentMessageBox"));

  auto* loading = engine::GameObject::Create("LoggingBox");
  loading->SetActive(false);
  // This box has no text element: the missing text is logged, but the box is shown all the same.
  manager()->ShowLoadingMessage(loading, "Signing in", 20);
  EXPECT_TRUE(loading->activeSelf());
  EXPECT_TRUE(toolkittest::HasLog(d, "loadingText is null"));
  // 25 s, well past the 20 passed in.
  d.Steps(100, 0.25);
  EXPECT_TRUE(loading->activeSelf()) << "until stopped, whatever its time";
  manager()->StopLoadingMessage();
  EXPECT_FALSE(loading->activeSelf());
  // A second stop finds no loading box and only logs.
  manager()->StopLoadingMessage();
  EXPECT_TRUE(toolkittest::HasLog(d, "Is not currentLoadingbox"));
}

TEST(MassageTextAnim, FadesOutOverItsTimeThenBackIn) {
  engine::testing::Driver d;
  auto* text = engine::GameObject::Create("Hint")->AddComponent<engine::Text>();
  text->gameObject()->AddComponent<MassageTextAnim>();
  std::vector<float> alphas;
  for (int i = 0; i < 8; ++i) {
    // Each sample is 5 s of a 20 s fade, so alpha falls by 0.25 from one sample to the next.
    d.Steps(20, 0.25);  // 5 s
    alphas.push_back(text->color.a);
  }
  // The frame past 20 s starts the fade back from 0, dropping that frame's quarter second.
  const std::vector<float> expected{0.75f, 0.5f, 0.25f, 0.0f, 0.2375f, 0.4875f, 0.7375f, 0.9875f};
  ASSERT_EQ(alphas.size(), expected.size());
  // Compared with a tolerance, since the alphas come from many small float steps.
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(alphas[i], expected[i], 1e-5) << i;
}

TEST(MessageScrollRectHandler, EachLineOnItsBackgroundTheFirstOnItsOwn) {
  engine::testing::Driver d;
  auto* sample = engine::GameObject::Create("Line");
  // The sample carries its text on a child and its background image on itself, which is why the
  // checks read the label and the sprite at different paths.
  engine::GameObject::Create("Label", sample->transform())->AddComponent<engine::Text>();
  sample->AddComponent<engine::Image>();
  auto* view = engine::GameObject::Create("Messages");
  auto* content = engine::GameObject::Create("Content", view->transform());
  auto* box = engine::GameObject::Create("Box");
  auto* list = view->AddComponent<MessageScrollRectHandler>();
  list->itemSample = engine::Ref<engine::GameObject>(sample);
  list->contentRect = engine::Ref<engine::RectTransform>(content->AddComponent<engine::RectTransform>());
  list->messageBox = engine::Ref<engine::GameObject>(box);
  list->backgourdSpr = "line";
  int done = 0;
  list->OnSetupDoneAction.Subscribe([&] { ++done; });
  d.Step(0.02);
  EXPECT_FALSE(box->activeSelf()) << "not shown at start unless asked";
  list->SetupMessage({"Welcome"});
  // The lines are found under the content by their index, the first as 0.
  EXPECT_EQ(UIProbe::Read("Messages/Content/0/Label").text, "Welcome");
  // No first background is set yet, so the first line falls back to the common one.
  EXPECT_EQ(UIProbe::Read("Messages/Content/0").sprite, "line");
  list->firstBackgourdSpr = "first";
  list->SetupMessage({"One", "Two"});
  EXPECT_EQ(UIProbe::Read("Messages/Content/0").sprite, "first");
  EXPECT_EQ(UIProbe::Read("Messages/Content/1").sprite, "line");
  EXPECT_EQ(UIProbe::Read("Messages/Content/1/Label").text, "Two");
  EXPECT_EQ(done, 0) << "a message list never raises the setup-done event";
}

}  // namespace
}  // namespace commonmessagestest
