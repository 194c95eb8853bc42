// The chat rows of data/ui grow with their message: a row of three wrapped lines is three
// lines tall, a one-line row keeps the template's height.

#include <gtest/gtest.h>

#include <string>

#include "engine/core/game_object.h"
#include "engine/testing/driver.h"
#include "engine/ui/text_layout.h"
#include "engine/ui/ui.h"
#include "social_test_support.h"
#include "ui/social/chat_room_windows.h"
#include "ui/social/safe_zone_chat_window.h"

namespace chatrowheighttest {
namespace {

// Words enough for `lines` lines of a label `width` wide at `fontSize`, and no more.
std::string Lines(int lines, float width, int fontSize) {
  engine::TextGenerationSettings s;
  s.fontSize = fontSize;
  // The width is what wraps the text; the height is set far above what a few lines need, so it
  // does not get in the way of the measurement.
  s.extents = {width, 10000};
  std::string text;
  while (true) {
    const std::string longer = text + (text.empty() ? "" : " ") + "word";
    // Adds one word at a time and returns the text from before the word that broke the limit. For
    // three lines, the first text to need a fourth exceeds 3 line heights plus 0.01, and its
    // predecessor fills the third line. The 0.01 absorbs float rounding.
    if (engine::TextGenerator::PreferredHeight(longer, s) > lines * engine::TextGenerator::LineHeight(fontSize) + 0.01f)
      return text;
    text = longer;
  }
}

// The rows are tested without a phone or a master: each test copies a row from its template and
// calls Setup on the copy.
class ChatRowHeight : public ::testing::Test {
 protected:
  engine::testing::Driver d;
};

TEST_F(ChatRowHeight, AChatRoomRowOfThreeWrappedLinesIsThreeLinesTall) {
  ASSERT_TRUE(socialtest::LoadTemplate("ui/ChatRoomWindow.prefab"));
  auto* window = engine::GameObject::FindObjectOfType<Korvane::UI::ChatRoomUI>(true);
  ASSERT_TRUE(window && window->rowTemplate.Get());
  auto* row = engine::Object::Instantiate(window->rowTemplate.Get());
  row->SetActive(true);
  auto* card = row->GetComponent<Korvane::UI::ChatRoomMessageComponent>();
  auto* rect = row->GetComponent<engine::RectTransform>();
  ASSERT_TRUE(card && rect && card->messageText.Get());
  const float line = engine::TextGenerator::LineHeight(card->messageText->fontSize);
  // Measured on the copied label, so the generated text wraps at the same width as the label that
  // will show it.
  const float width = card->messageText->generationSettings().extents.x;
  ASSERT_GT(width, 0);
  EXPECT_NEAR(card->orginialTextHeight, line, 0.01f);
  const float template_ = card->originalHeight;
  Korvane::ReceivedMessage message;
  message.filter = Korvane::ChannelFilter::WORLD;
  message.sender = "Ann";
  message.message = Lines(3, width, card->messageText->fontSize);
  card->Setup(message);
  EXPECT_NEAR(card->messageText->preferredHeight(), 3 * line, 0.01f);
  // The template's height already holds one line, so three lines add two.
  EXPECT_NEAR(rect->sizeDelta.y, template_ + 2 * line, 0.01f);
  message.message = "short";
  // The height is worked out from the template's, not from the row's last height; otherwise a
  // reused row would keep the two extra lines.
  card->Setup(message);
  EXPECT_NEAR(rect->sizeDelta.y, template_, 0.01f);
  // With this switch off Setup leaves the size alone: five lines would otherwise add four line
  // heights.
  card->requireUpdateSize = false;
  message.message = Lines(5, width, card->messageText->fontSize);
  card->Setup(message);
  EXPECT_NEAR(rect->sizeDelta.y, template_, 0.01f);
}

TEST_F(ChatRowHeight, AHubChatRowGrowsAndShrinksWithItsMessage) {
  ASSERT_TRUE(socialtest::LoadTemplate("ui/SafeZoneGameChatWindow.prefab"));
  auto* lines = engine::GameObject::FindObjectOfType<Korvane::UI::SafeZoneGameChatMessageGenerator>(true);
  ASSERT_TRUE(lines && lines->itemSample.Get());
  auto* row = engine::Object::Instantiate(lines->itemSample.Get());
  row->SetActive(true);
  auto* card = row->GetComponent<Korvane::UI::SafeZoneGameChatComponent>();
  auto* rect = row->GetComponent<engine::RectTransform>();
  ASSERT_TRUE(card && rect && card->messageText.Get());
  // Taken before the first Setup, as the base for both checks below. The width is kept too, since
  // growing may change y and nothing else.
  const float start = rect->sizeDelta.y, width0 = rect->sizeDelta.x;
  const float line = engine::TextGenerator::LineHeight(card->messageText->fontSize);
  const float width = card->messageText->generationSettings().extents.x;
  Korvane::UI::SafeZoneGameChatInfo info;
  info.playername = "Ann";
  info.messageText = Lines(3, width, card->messageText->fontSize);
  card->Setup(info);
  EXPECT_NEAR(card->messageText->preferredHeight(), 3 * line, 0.01f);
  EXPECT_NEAR(rect->sizeDelta.y, start + 2 * line, 0.01f);
  EXPECT_EQ(rect->sizeDelta.x, width0);
  // The same row is filled again, as a reused one would be, and has to come back to its starting
  // height.
  info.messageText = "hi";
  card->Setup(info);
  EXPECT_NEAR(rect->sizeDelta.y, start, 0.01f);
}

}  // namespace
}  // namespace chatrowheighttest
