// Text measured with the shipped font's glyphs: widths follow the letters, wrapped paragraphs
// grow by whole lines, and any text at all is measured without harm.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/game_object.h"
#include "engine/testing/driver.h"
#include "engine/ui/text_layout.h"
#include "engine/ui/ui.h"

namespace {

// Measures labels with the font that is loaded and compares the results with each other, with the
// line height and with a few fixed numbers. Label makes a new object on each call, and the tests
// then ask it for its preferred size or pass its generation settings to TextGenerator, whose
// layout must agree. The font is shared static state: the test that loads a missing file has to
// load the shipped one again, or whatever runs after it would measure nothing.
class TextLayoutTest : public ::testing::Test {
 protected:
  // The default height of 1000 leaves room for the paragraphs below, so lines are cut only where a
  // test passes a small height.
  engine::Text* Label(const std::string& text, float width, float height = 1000) {
    auto* go = engine::GameObject::Create("Label");
    auto* rect = go->AddComponent<engine::RectTransform>();
    rect->sizeDelta = {width, height};
    auto* label = go->AddComponent<engine::Text>();
    label->text = text;
    return label;
  }
  engine::testing::Driver d;
};

TEST_F(TextLayoutTest, TheShippedFontIsTheOneMeasuredWith) {
  EXPECT_GT(engine::TextGenerator::LineHeight(14), 0);
  EXPECT_EQ(engine::Font::path(), engine::Font::kShippedFontPath);
}

TEST_F(TextLayoutTest, AWiderStringMeasuresWiderAndGlyphsDifferInWidth) {
  auto* narrow = Label("iiii", 1000);
  auto* wide = Label("WWWW", 1000);
  auto* longer = Label("iiiiiiii", 1000);
  EXPECT_GT(narrow->preferredWidth(), 0);
  EXPECT_GT(wide->preferredWidth(), 2 * narrow->preferredWidth());  // not a fixed metric per character
  // Eight letters measure twice as wide as four, so advances simply add up.
  EXPECT_NEAR(longer->preferredWidth(), 2 * narrow->preferredWidth(), 0.01f);
  narrow->fontSize = 28;
  EXPECT_NEAR(narrow->preferredWidth(), longer->preferredWidth(), 0.01f);  // twice the size, twice as wide
}

TEST_F(TextLayoutTest, AWrappedParagraphGrowsByWholeLines) {
  // Labels start at font size 14, so this is the height of one line of an untouched label.
  const float line = engine::TextGenerator::LineHeight(14);
  auto* label = Label("word", 120);
  EXPECT_NEAR(label->preferredHeight(), line, 0.01f);
  for (int words : {5, 10, 20, 40}) {
    std::string text;
    for (int i = 0; i < words; ++i) text += (i ? " " : "") + std::string("word");
    label->text = text;
    const float lines = label->preferredHeight() / line;
    EXPECT_NEAR(lines, std::round(lines), 0.001f) << words;
    // A lower bound only: the label 100000 wide gives the length on one line, and breaking between
    // words can leave room unused at the end of a line, which needs more lines, never fewer.
    EXPECT_GE(lines, std::ceil(Label(text, 100000)->preferredWidth() / 120)) << words;
    const auto layout = engine::TextGenerator::Generate(text, engine::Color::white, label->generationSettings());
    // The drawn layout and the preferred height must count alike. Even with one word to a line, 40
    // lines of about 16.3 come to 652, under the label's 1000, so nothing is cut.
    EXPECT_EQ(layout.lineCount, static_cast<int>(std::round(lines))) << words;
    EXPECT_LE(layout.width, 120.0f) << words;
  }
  label->lineSpacing = 2;
  label->text = "one\ntwo\nthree";
  EXPECT_NEAR(label->preferredHeight(), 3 * engine::TextGenerator::LineHeight(14, 2), 0.01f);
  label->horizontalOverflow = engine::HorizontalWrapMode::Overflow;
  // Back to 1, because the expected height was taken with the normal spacing.
  label->lineSpacing = 1;
  label->text = "a long line that would wrap at a hundred and twenty units";
  EXPECT_NEAR(label->preferredHeight(), line, 0.01f);
}

TEST_F(TextLayoutTest, MarkupTakesNoRoomAndSizeTagsChangeTheLine) {
  auto* plain = Label("hello world", 1000);
  // The colour tag opens in capitals and closes in small letters, so tag names must match whatever
  // their case; bold must not widen the text either.
  auto* marked = Label("<b>hello</b> <COLOR=#ff0000>world</color>", 1000);
  EXPECT_NEAR(marked->preferredWidth(), plain->preferredWidth(), 0.01f);
  marked->supportRichText = false;
  EXPECT_GT(marked->preferredWidth(), plain->preferredWidth());
  // A zero-width space after the bracket keeps this from being read as a tag. The literal is split
  // because the b would otherwise be taken as another digit of the hex escape.
  auto* escaped = Label("<\xE2\x80\x8B" "b>hello", 1000);  // as chat escapes a peer's '<'
  EXPECT_GT(escaped->preferredWidth(), Label("hello", 1000)->preferredWidth());
  auto* big = Label("<size=28>hello</size>", 1000);
  EXPECT_NEAR(big->preferredHeight(), engine::TextGenerator::LineHeight(28), 0.01f);
  const auto layout = engine::TextGenerator::Generate("a<color=red>b</color>c", engine::Color::white,
                                                      Label("", 1000)->generationSettings());
  // Fatal, because the lines below index the glyphs. Tags make no glyph of their own, so only a, b
  // and c remain.
  ASSERT_EQ(layout.glyphs.size(), 3u);
  EXPECT_EQ(layout.glyphs[0].color.g, 1);
  EXPECT_EQ(layout.glyphs[1].color.g, 0);
  // White has green 1 and red has green 0, so this shows that the closing tag restores the colour
  // passed in.
  EXPECT_EQ(layout.glyphs[2].color.g, 1);
}

TEST_F(TextLayoutTest, BestFitShrinksToTheRectangleAndTruncationDropsLines) {
  auto* label = Label("a fairly long sentence to fit", 100, 20);
  label->resizeTextForBestFit = true;
  label->resizeTextMinSize = 4;
  label->resizeTextMaxSize = 40;
  const auto fitted = engine::TextGenerator::Generate(label->text, label->color, label->generationSettings());
  // At size 14 a line is about 16.3 high, so 20 holds one line, and the sentence needs more than
  // that at a width of 100.
  EXPECT_LT(fitted.fontSize, 14);
  EXPECT_GE(fitted.fontSize, 4);
  EXPECT_LE(fitted.height, 20.0f);
  label->resizeTextForBestFit = false;
  const auto cut = engine::TextGenerator::Generate(label->text, label->color, label->generationSettings());
  // The cast drops the fraction: 20 / 16.297 is about 1.2, so one whole line stays.
  EXPECT_EQ(cut.lineCount, static_cast<int>(20 / engine::TextGenerator::LineHeight(14)));
  // The preferred height ignores the height of the rectangle and still counts the lines that were
  // cut.
  EXPECT_GT(label->preferredHeight(), cut.height);
}

TEST_F(TextLayoutTest, TheSameTextMeasuresTheSameEveryTime) {
  const std::string text = "The quick brown fox jumps over the lazy dog, 0123456789 times.";
  auto* label = Label(text, 150);
  const float width = label->preferredWidth(), height = label->preferredHeight();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Label(text, 150)->preferredWidth(), width);
    EXPECT_EQ(Label(text, 150)->preferredHeight(), height);
  }
  // The shipped font's own advances and line height, so that another machine (or another
  // font found in the shipped one's place) measures the same or fails here.
  EXPECT_NEAR(Label("The quick brown fox", 10000)->preferredWidth(), 141.415f, 0.01f);
  EXPECT_NEAR(engine::TextGenerator::LineHeight(14), 16.297f, 0.01f);
  // Rounding the line height to three decimals adds at most 0.002 over four lines, well within the
  // tolerance.
  EXPECT_NEAR(height, 4 * 16.297f, 0.01f);  // four lines at 150 wide
}

TEST_F(TextLayoutTest, AnyTextIsMeasuredWithoutHarm) {
  const std::string cases[] = {
      "<b><i><color=#zzzzzz>unbalanced</b></size></color><size=99999>",
      "\xff\xfe\xc3\x28\xe2\x82\xf0\x28\x8c\xbc\xed\xa0\x80 bad bytes",
      std::string(100000, 'x'),
      std::string(50000, ' ') + "\n\n\n",
      "<" + std::string(1000, 'a') + ">",
      std::string(20000, '<'),
  };
  for (const auto& text : cases) {
    auto* label = Label(text, 200, 300);
    EXPECT_GE(label->preferredWidth(), 0);
    EXPECT_GE(label->preferredHeight(), 0);
    const auto layout = engine::TextGenerator::Generate(text, engine::Color::white, label->generationSettings());
    EXPECT_LE(layout.height, 300.0f);
    // Fatal, so a bad layout reports one glyph instead of possibly thousands.
    for (const auto& glyph : layout.glyphs) ASSERT_TRUE(std::isfinite(glyph.x) && std::isfinite(glyph.y));
  }
  auto* odd = Label("odd settings", 100, 100);
  odd->lineSpacing = std::nanf("");
  odd->fontSize = -5;
  EXPECT_EQ(odd->preferredHeight(), 0);
  // The line spacing is still not a number here, so the result must be finite despite both
  // settings.
  odd->fontSize = 1 << 30;
  EXPECT_TRUE(std::isfinite(odd->preferredHeight()));
  // One word too long for any line breaks between its letters: as many to a line as fit.
  const float perLine = std::floor(200 / Label("x", 200)->preferredWidth());
  // The preferred height is not held to the label's 300. Rounding up counts the last line, which
  // may be only partly filled.
  EXPECT_NEAR(Label(std::string(100000, 'x'), 200, 300)->preferredHeight() / engine::TextGenerator::LineHeight(14),
              std::ceil(100000 / perLine), 0.01f);
}

TEST_F(TextLayoutTest, AMissingFontFileIsNamedAndMeasuresNothing) {
  std::string error;
  EXPECT_FALSE(engine::Font::Load("/nonexistent/Missing.ttf", error));
  EXPECT_NE(error.find("/nonexistent/Missing.ttf"), std::string::npos);
  // A failed load does not fall back to the font that was loaded before; measuring then gives 0.
  EXPECT_FALSE(engine::Font::loaded());
  EXPECT_EQ(Label("hello", 100)->preferredWidth(), 0);
  ASSERT_TRUE(engine::Font::Load(engine::Font::kShippedFontPath, error)) << error;
  EXPECT_GT(Label("hello", 100)->preferredWidth(), 0);
}

}  // namespace
