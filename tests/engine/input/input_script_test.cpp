/*
 * Feeds script text to InputScript::Parse and InputScript::Load and checks the steps that come
 * back, or the error text when there are none. A shared fixture declares one button and two sticks
 * first, because steps that name a control are checked against what is declared. Good scripts are
 * compared step by step, by kind, arguments, defaults and source line. Bad ones run through a
 * table that pairs a script with its exact message, so a reworded message fails here as well.
 */
#include "engine/input/input_script.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "engine/input/input.h"
#include "engine/testing/driver.h"

namespace {

using engine::InputScript;
using Step = engine::InputScriptStep;

// Fixture for the parsing tests. "Shoot" is declared as a button, "Move" and "Look" as sticks, so
// a script can be right or wrong both about a control's name and about its kind.
class InputScriptParse : public ::testing::Test {
 protected:
  InputScriptParse() {
    engine::InputControls::DeclareButton("Shoot");
    engine::InputControls::DeclareStick("Move", "Horizontal", "Vertical");
    engine::InputControls::DeclareStick("Look", "Mouse X", "Mouse Y");
  }
  // Members are built before the constructor's body runs, so the driver already exists when the
  // controls are declared, and it lives until the test ends.
  engine::testing::Driver d;
};

// The script mixes in what a parser must tolerate: a comment, a blank line, leading blanks, a
// trailing tab and a carriage return before the last newline. None of these may end up in a word
// or count as a step.
TEST_F(InputScriptParse, ReadsEveryStepWithItsLineAndArguments) {
  std::string error;
  const auto script = InputScript::Parse(
      "# the guest's way in\n"
      "\n"
      "wait \"Main Menu/Entrance Screen/Guest\" interactable timeout=12.5\n"
      "wait Dialogs/ErrorDialog/Content/Text text=\"Connection Not Established\"\n"
      "wait Hub active\n"
      "wait Hub\n"
      "tap Hub/PlayButton\n"
      "type \"Hub/Name Field\" \"Guest {random}\"\n"
      "  hold Shoot 3\t\n"
      "stick Move -0.5 1 2\n"
      "back\n"
      "dump\n"
      "dump Hub/Menu\n"
      "sleep 0.25\n"
      "screenshot out/hub.png\n"
      "quit\r\n",
      error);
  // Stops the test here on a refusal, since the next line dereferences the result. The size check
  // below guards the indexing in the same way.
  ASSERT_TRUE(script) << error;
  const auto& s = script->steps;
  ASSERT_EQ(s.size(), 14u);
  EXPECT_EQ(s[0].kind, Step::Kind::Wait);
  EXPECT_EQ(s[0].line, 3);
  EXPECT_EQ(s[0].path, "Main Menu/Entrance Screen/Guest");
  EXPECT_EQ(s[0].condition, Step::Condition::Interactable);
  EXPECT_DOUBLE_EQ(s[0].seconds, 12.5);
  EXPECT_EQ(s[1].condition, Step::Condition::Text);
  EXPECT_EQ(s[1].text, "Connection Not Established");
  // No timeout= was given, so the default applies.
  EXPECT_DOUBLE_EQ(s[1].seconds, InputScript::kDefaultWaitTimeout);
  EXPECT_EQ(s[2].condition, Step::Condition::Active);
  // A bare path asks for less than "active" does: that the object exists.
  EXPECT_EQ(s[3].condition, Step::Condition::Exists);
  EXPECT_EQ(s[4].kind, Step::Kind::Tap);
  EXPECT_EQ(s[4].path, "Hub/PlayButton");
  EXPECT_EQ(s[5].kind, Step::Kind::Type);
  EXPECT_EQ(s[5].path, "Hub/Name Field");
  EXPECT_EQ(s[5].text, "Guest {random}");
  EXPECT_EQ(s[6].kind, Step::Kind::Hold);
  EXPECT_EQ(s[6].control, "Shoot");
  EXPECT_DOUBLE_EQ(s[6].seconds, 3);
  EXPECT_EQ(s[7].kind, Step::Kind::Stick);
  EXPECT_FLOAT_EQ(s[7].deflection.x, -0.5f);
  EXPECT_FLOAT_EQ(s[7].deflection.y, 1.0f);
  EXPECT_DOUBLE_EQ(s[7].seconds, 2);
  EXPECT_EQ(s[8].kind, Step::Kind::Back);
  EXPECT_EQ(s[9].kind, Step::Kind::Dump);
  // The path is optional for dump; left out, it stays empty.
  EXPECT_EQ(s[9].path, "");
  EXPECT_EQ(s[10].path, "Hub/Menu");
  EXPECT_EQ(s[11].kind, Step::Kind::Sleep);
  EXPECT_EQ(s[12].file, "out/hub.png");
  EXPECT_EQ(s[13].kind, Step::Kind::Quit);
  EXPECT_EQ(s[13].line, 16);
}

// A walk steers a stick toward an object, an aim turns the camera onto one: until it arrives,
// or until another object is as a wait would want it.
TEST_F(InputScriptParse, ReadsWalksWithAndWithoutAnEndingCondition) {
  std::string error;
  const auto script = InputScript::Parse(
      "walk Move Rachel\n"
      "walk Move Rachel until Rachel/Indicator active timeout=20\n"
      "walk Move \"Plaza West\" until Hub/Label text=\"Here we are\"\n"
      "walk Move Gate until Hub/Panel timeout=5\n"
      "aim Look Grunt/Chest until Results active timeout=90\n",
      error);
  ASSERT_TRUE(script) << error;
  const auto& s = script->steps;
  ASSERT_EQ(s.size(), 5u);
  EXPECT_EQ(s[0].kind, Step::Kind::Walk);
  EXPECT_EQ(s[0].control, "Move");
  EXPECT_EQ(s[0].path, "Rachel");
  // An empty untilPath marks a walk without an ending condition; it still gets a time limit, the
  // same default as a wait.
  EXPECT_EQ(s[0].untilPath, "");
  EXPECT_DOUBLE_EQ(s[0].seconds, InputScript::kDefaultWaitTimeout);
  EXPECT_EQ(s[1].untilPath, "Rachel/Indicator");
  EXPECT_EQ(s[1].condition, Step::Condition::Active);
  EXPECT_DOUBLE_EQ(s[1].seconds, 20);
  EXPECT_EQ(s[2].path, "Plaza West");
  EXPECT_EQ(s[2].condition, Step::Condition::Text);
  EXPECT_EQ(s[2].text, "Here we are");
  // As with wait, an object named without a condition only has to exist, and timeout= may follow
  // it directly.
  EXPECT_EQ(s[3].condition, Step::Condition::Exists);
  EXPECT_DOUBLE_EQ(s[3].seconds, 5);
  // An aim reads as a walk does, on the look stick.
  EXPECT_EQ(s[4].kind, Step::Kind::Aim);
  EXPECT_EQ(s[4].control, "Look");
  EXPECT_EQ(s[4].path, "Grunt/Chest");
  EXPECT_EQ(s[4].untilPath, "Results");
  EXPECT_DOUBLE_EQ(s[4].seconds, 90);
}

TEST_F(InputScriptParse, QuotesKeepBlanksAndEscapes) {
  std::string error;
  const auto script = InputScript::Parse(R"(wait A/B text="say \"hi\" \\ there")", error);
  ASSERT_TRUE(script) << error;
  EXPECT_EQ(script->steps[0].text, R"(say "hi" \ there)");
}

// One refused script and its whole message. The pointers refer to string literals, which outlive
// the tests that read them.
struct BadLine {
  const char* script;
  const char* error;
};

// Takes the declared controls from the fixture and the table row from gtest. Without the
// declarations, a row such as "hold Shoot -1" could not get past the control's name to its
// duration.
class InputScriptRefusal : public InputScriptParse, public ::testing::WithParamInterface<BadLine> {};

// A tap goes to the centre of the object's rectangle unless the script names a point of it.
TEST_F(InputScriptParse, ReadsATapAtTheCentreOrAtAPointOfTheRectangle) {
  std::string error;
  const auto script = InputScript::Parse("tap Map\ntap Map 0.64 0.5\ntap Map 0 1\n", error);
  ASSERT_TRUE(script) << error;
  const auto& s = script->steps;
  ASSERT_EQ(s.size(), 3u);
  // An absent point, not a stored 0.5 0.5, stands for the centre, so the two can be told apart.
  // The edges 0 and 1 are themselves allowed.
  EXPECT_FALSE(s[0].at.has_value());
  ASSERT_TRUE(s[1].at.has_value());
  EXPECT_EQ(s[1].path, "Map");
  EXPECT_FLOAT_EQ(s[1].at->x, 0.64f);
  EXPECT_FLOAT_EQ(s[1].at->y, 0.5f);
  ASSERT_TRUE(s[2].at.has_value());
  EXPECT_FLOAT_EQ(s[2].at->x, 0.0f);
  EXPECT_FLOAT_EQ(s[2].at->y, 1.0f);
}

TEST_P(InputScriptRefusal, NamesTheLineAndWhatIsWrong) {
  std::string error;
  EXPECT_FALSE(InputScript::Parse(GetParam().script, error));
  EXPECT_EQ(error, GetParam().error);
}

// Rows worth knowing before changing the parser: "nan" is refused although common number parsers
// accept it; 1e9 seconds exceeds a day's 86400; "tap A B" passes the count of 1 to 3 but has half
// a point; a condition must come before timeout= and there may be just one; "until timeout=3" does
// not take the timeout for an object's name. Walk's limit of 6 is stick, target, until, object,
// condition and timeout.
INSTANTIATE_TEST_SUITE_P(
    BadLines, InputScriptRefusal,
    ::testing::Values(
        BadLine{"sleep 1\ntapp Hub", "line 2: no step is named \"tapp\""},
        BadLine{"hold Fire 2", "line 1: no control is named \"Fire\""},
        BadLine{"hold Move 2", "line 1: \"Move\" is a stick, not a button"},
        BadLine{"stick Shoot 0 1 2", "line 1: \"Shoot\" is a button, not a stick"},
        BadLine{"\n\nhold Shoot -1", "line 3: a duration cannot be negative (-1)"},
        BadLine{"sleep -0.5", "line 1: a duration cannot be negative (-0.5)"},
        BadLine{"wait Hub timeout=-3", "line 1: a duration cannot be negative (-3)"},
        BadLine{"sleep soon", "line 1: \"soon\" is not a number of seconds"},
        BadLine{"sleep nan", "line 1: \"nan\" is not a number of seconds"},
        BadLine{"sleep 1e9", "line 1: a duration of more than a day (1e9)"},
        BadLine{"stick Move 0 1.5 2", "line 1: a stick's deflection lies within -1..1, not \"1.5\""},
        BadLine{"tap", "line 1: tap takes 1 to 3 arguments, not 0"},
        BadLine{"tap A B", "line 1: tap's point takes two fractions, x and y"},
        BadLine{"tap A 0.5 0.5 0.5", "line 1: tap takes 1 to 3 arguments, not 4"},
        BadLine{"tap A 0.5 1.5", "line 1: a point of a rectangle lies within 0..1 of its width and height, not \"1.5\""},
        BadLine{"tap A -0.1 0", "line 1: a point of a rectangle lies within 0..1 of its width and height, not \"-0.1\""},
        BadLine{"tap A left 0", "line 1: a point of a rectangle lies within 0..1 of its width and height, not \"left\""},
        BadLine{"type A", "line 1: type takes 2 arguments, not 1"},
        BadLine{"quit now", "line 1: quit takes 0 arguments, not 1"},
        BadLine{"stick Move 0 1", "line 1: stick takes 4 arguments, not 3"},
        BadLine{"wait Hub visible", "line 1: wait knows active, inactive, text=<text>, interactable and timeout=<seconds>, "
                                    "not \"visible\""},
        BadLine{"wait Hub timeout=2 active", "line 1: wait does not know \"active\" there"},
        BadLine{"wait Hub active interactable", "line 1: wait does not know \"interactable\" there"},
        BadLine{"tap \"Hub/Play", "line 1: a quote is not closed"},
        BadLine{"walk Shoot Rachel", "line 1: \"Shoot\" is a button, not a stick"},
        BadLine{"walk Move", "line 1: walk takes 2 to 6 arguments, not 1"},
        BadLine{"walk Move Rachel until", "line 1: walk's until names an object"},
        BadLine{"walk Move Rachel until timeout=3", "line 1: walk's until names an object"},
        BadLine{"walk Move Rachel until A shown", "line 1: walk's until knows active, inactive, text=<text> and interactable, not \"shown\""},
        BadLine{"walk Move Rachel timeout=-1", "line 1: a duration cannot be negative (-1)"},
        BadLine{"walk Move Rachel slowly", "line 1: walk does not know \"slowly\" there"},
        BadLine{"aim Shoot Grunt", "line 1: \"Shoot\" is a button, not a stick"},
        BadLine{"aim Look Grunt until", "line 1: aim's until names an object"},
        BadLine{"aim Look Grunt carefully", "line 1: aim does not know \"carefully\" there"}));

// A wait for a panel to close names an object that stays there, hidden.
TEST_F(InputScriptParse, InactiveIsAConditionOfItsOwnForWaitsAndWalks) {
  std::string error;
  const auto script = InputScript::Parse("wait Lobby/Content inactive timeout=5\nwalk Move Rachel until Lobby inactive\n", error);
  ASSERT_TRUE(script) << error;
  ASSERT_EQ(script->steps.size(), 2u);
  // The path alone would give Exists, so this shows that the word "inactive" was read and not
  // dropped.
  EXPECT_EQ(script->steps[0].condition, Step::Condition::Inactive);
  EXPECT_DOUBLE_EQ(script->steps[0].seconds, 5);
  EXPECT_EQ(script->steps[1].untilPath, "Lobby");
  EXPECT_EQ(script->steps[1].condition, Step::Condition::Inactive);
}

TEST_F(InputScriptParse, LoadRefusesAMissingFileAndNamesTheFileWithTheLine) {
  // The process id keeps test processes that run at the same time out of each other's folder.
  const auto folder = std::filesystem::temp_directory_path() / ("input-script-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::string error;
  EXPECT_FALSE(InputScript::Load((folder / "none.txt").string(), error));
  EXPECT_EQ(error, "cannot read " + (folder / "none.txt").string());

  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before Load opens it.
  std::ofstream(folder / "bad.txt") << "back\nhold Shoot x\n";
  EXPECT_FALSE(InputScript::Load((folder / "bad.txt").string(), error));
  // Load puts the file's path before the message that Parse gives; a file that cannot be read has
  // no line to name.
  EXPECT_EQ(error, (folder / "bad.txt").string() + ": line 2: \"x\" is not a number of seconds");

  // One byte over the limit, and all of it a single comment, so no bad step can be the reason for
  // the refusal.
  std::ofstream(folder / "big.txt") << std::string(InputScript::kMostBytes + 1, '#');
  EXPECT_FALSE(InputScript::Load((folder / "big.txt").string(), error));
  EXPECT_NE(error.find("is larger than"), std::string::npos) << error;
  // The checks above are EXPECT, not ASSERT, so a failed one still reaches this cleanup.
  std::filesystem::remove_all(folder);
}

}  // namespace
