// The input-script runner on the test driver's world: taps reach only what is drawn on top,
// held buttons and sticks go through the engine's input or the active touch rig, and failing
// steps stop the run with the line and path.

#include "client/startup/input_script_runner.h"

#include <gtest/gtest.h>

#include <string>

#include "character/player/player_input.h"
#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "engine/math/quaternion.h"
#include "engine/render/camera.h"
#include "engine/testing/driver.h"
#include "engine/ui/event_system.h"
#include "engine/ui/ui.h"

namespace input_script_runner_test {

using engine::GameObject;

class ScriptRunner : public ::testing::Test {
 protected:
  ScriptRunner() { Korvane::DeclarePlayerInputControls(); }

  // Plays `text`; `result` becomes "quit" or "failed" when the run ends.
  void Play(const std::string& text) {
    std::string error;
    auto script = engine::InputScript::Parse(text, error);
    ASSERT_TRUE(script) << error;
    Korvane::InputScriptRunner::Start(std::move(*script),
                                      [this](bool failed) { result = failed ? "failed" : "quit"; });
  }
  // A drawn element with a rectangle centred at `at`, under `parent`; without one it is a root
  // canvas of its own, drawn over the roots made before it.
  GameObject* Element(const std::string& name, engine::Vector2 at, GameObject* parent = nullptr) {
    GameObject* go = GameObject::Create(name);
    if (parent) {
      go->transform()->SetParent(parent->transform());
    } else {
      go->AddComponent<engine::Canvas>()->sortingOrder = roots++;
      go->AddComponent<engine::GraphicRaycaster>();
    }
    go->AddComponent<engine::RectTransform>()->anchoredPosition = at;
    go->AddComponent<engine::Image>();
    return go;
  }
  engine::Button* AButton(const std::string& name, engine::Vector2 at, GameObject* parent, int& clicks) {
    auto* button = Element(name, at, parent)->AddComponent<engine::Button>();
    button->onClick.Subscribe([&clicks] { ++clicks; });
    return button;
  }
  bool Logged(engine::LogSeverity severity, const std::string& part) const {
    for (const auto& line : d.logs())
      if (line.severity == severity && line.text.find(part) != std::string::npos) return true;
    return false;
  }

  engine::testing::Driver d;
  std::string result;
  int roots = 0;
};

TEST_F(ScriptRunner, ATapPressesTheButtonOnlyWhenNothingIsDrawnOverIt) {
  int clicks = 0, coverClicks = 0;
  GameObject* screen = Element("Screen", {0, 0});
  AButton("Play", {200, 100}, screen, clicks);
  // A later root draws over the whole button: a panel that was opened on top.
  GameObject* panel = Element("Panel", {200, 100});
  panel->GetComponent<engine::RectTransform>()->sizeDelta = {400, 400};
  Play("tap Screen/Play\nquit\n");
  d.Steps(3);
  EXPECT_EQ(result, "quit");
  EXPECT_EQ(clicks, 0) << "the covered button is not pressed";
  EXPECT_TRUE(Logged(engine::LogSeverity::Warning,
                     "input script line 1: the tap on Screen/Play landed on Panel, which is drawn over it"));

  // With the panel gone the same tap presses it; the button's own child (its label) counts as it.
  GameObject::Destroy(panel);
  d.Step();
  AButton("Cover", {600, 600}, screen, coverClicks);
  Element("Label", {0, 0}, screen->transform()->Find("Play")->gameObject());
  result.clear();
  d.ClearLogs();
  Play("tap Screen/Play\ntap Screen/Play\nquit\n");
  d.Steps(4);
  EXPECT_EQ(result, "quit");
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(coverClicks, 0);
  EXPECT_FALSE(Logged(engine::LogSeverity::Warning, "landed on"));
}

// A tap at a point of a rectangle goes to what is drawn there: the bar's two ends are two
// buttons, each pressed by a tap at its end of the bar and neither by one at its centre.
TEST_F(ScriptRunner, ATapAtAPointOfTheRectangleReachesWhatIsDrawnThere) {
  int left = 0, right = 0;
  GameObject* screen = Element("Screen", {0, 0});
  GameObject* bar = Element("Bar", {300, 300}, screen);
  bar->GetComponent<engine::RectTransform>()->sizeDelta = {300, 100};
  AButton("Left", {-100, 0}, bar, left)->GetComponent<engine::RectTransform>()->sizeDelta = {100, 100};
  AButton("Right", {100, 0}, bar, right)->GetComponent<engine::RectTransform>()->sizeDelta = {100, 100};
  Play("tap Screen/Bar 0.9 0.5\ntap Screen/Bar 0.9 0.5\ntap Screen/Bar 0.1 0.2\ntap Screen/Bar\nquit\n");
  d.Steps(6);
  EXPECT_EQ(result, "quit");
  EXPECT_EQ(right, 2);
  EXPECT_EQ(left, 1);
  EXPECT_FALSE(Logged(engine::LogSeverity::Warning, "landed on"));
}

TEST_F(ScriptRunner, HoldAndStickGoOnBesideTheLaterStepsAndLetGoOnTime) {
  Play("hold Shoot 0.5\nstick Move 0.5 -1 0.25\nsleep 1\nquit\n");
  d.Step(0.1);  // hold
  d.Step(0.1);  // stick; the held button reads from this frame
  EXPECT_TRUE(engine::Input::GetButton("Shoot"));
  d.Step(0.1);
  EXPECT_FLOAT_EQ(engine::Input::GetAxisRaw("Horizontal"), 0.5f);
  EXPECT_FLOAT_EQ(engine::Input::GetAxisRaw("Vertical"), -1.0f);
  d.Steps(3, 0.1);
  EXPECT_EQ(engine::Input::GetAxisRaw("Vertical"), 0.0f) << "the stick let go after 0.25 s";
  EXPECT_TRUE(engine::Input::GetButton("Shoot"));
  d.Steps(3, 0.1);
  EXPECT_FALSE(engine::Input::GetButton("Shoot")) << "the button let go after 0.5 s";
  EXPECT_EQ(result, "");
  d.Steps(6, 0.1);
  EXPECT_EQ(result, "quit");
}

// On the match HUD a button is pressed by a finger on its touch control, as on a phone.
TEST_F(ScriptRunner, AHeldButtonGoesThroughTheTouchControlBoundToIt) {
  engine::TouchRig rig;
  engine::TouchControl fire;
  fire.name = "Fire";
  fire.button = "Shoot";
  fire.center = {700, 300};
  rig.Add(fire);
  engine::TouchRig::SetActive(&rig);
  Play("hold Shoot 1\nsleep 2\nquit\n");
  d.Steps(3, 0.1);
  EXPECT_TRUE(rig.Find("Fire")->pressed());
  ASSERT_EQ(engine::Input::touchCount(), 1);
  EXPECT_EQ(engine::Input::GetTouch(0).position, (engine::Vector2{700, 300}));
  d.Steps(30, 0.1);
  EXPECT_FALSE(rig.Find("Fire")->pressed());
  EXPECT_EQ(result, "quit");
  engine::TouchRig::SetActive(nullptr);
}

TEST_F(ScriptRunner, TheBackStepPressesTheBackKeyForOneFrame) {
  Play("back\nsleep 1\n");
  d.Step();
  d.Step();
  EXPECT_TRUE(engine::Input::backKeyDown());
  d.Step();
  EXPECT_FALSE(engine::Input::GetKey(engine::KeyCode::Escape));
}

// The look pad turns a player's camera at a rate: the camera here turns by the look stick's
// deflection each frame, as the match's camera does.
class ScriptedAim : public ScriptRunner {
 protected:
  ScriptedAim() {
    camera = GameObject::Create("Camera");
    camera->SetTag("MainCamera");
    camera->AddComponent<engine::Camera>();
    camera->transform()->SetPosition({0, 1.5f, 0});
  }
  // `frames` frames of 0.1 s, the camera turning `degreesAtFullPush` a frame at the whole deflection.
  void Turn(int frames, float degreesAtFullPush) {
    for (int i = 0; i < frames; ++i) {
      d.Step(0.1);
      yaw += engine::Input::GetAxisRaw("Mouse X") * degreesAtFullPush;
      pitch -= engine::Input::GetAxisRaw("Mouse Y") * degreesAtFullPush;
      camera->transform()->SetRotation(engine::Quaternion::Euler(pitch, yaw, 0));
    }
  }
  float AngleToTarget(engine::Vector3 target) const {
    return engine::Vector3::Angle(camera->transform()->forward(), target - camera->transform()->position());
  }

  GameObject* camera = nullptr;
  float yaw = 0, pitch = 0;
};

// A fast camera settles on the object instead of swinging past it; the step lets the pad go
// once it looks at it.
TEST_F(ScriptedAim, TheLookPadTurnsTheCameraOntoTheObjectAndLetsGo) {
  const engine::Vector3 at{-6, 4, 6};  // ahead, to the left and above
  GameObject::Create("Enemy")->transform()->SetPosition(at);
  Play("aim Look Enemy timeout=10\nquit\n");
  Turn(60, 20);
  EXPECT_EQ(result, "quit");
  // The look input reaches the camera a frame late, as on the phone: the last push turns it a
  // little past the two degrees at which the step let go.
  EXPECT_LE(AngleToTarget(at), 5.0f);
  EXPECT_EQ(engine::Input::GetAxisRaw("Mouse X"), 0.0f) << "the pad is let go";
}

// With `until`, the camera follows a moving object till the condition holds.
TEST_F(ScriptedAim, WithUntilTheCameraFollowsTheObjectTillTheConditionHolds) {
  GameObject* enemy = GameObject::Create("Enemy");
  enemy->transform()->SetPosition({0, 1.5f, 10});
  GameObject* screen = Element("Screen", {0, 0});
  GameObject* banner = Element("Banner", {0, 0}, screen);
  banner->SetActive(false);
  Play("aim Look Enemy until Screen/Banner active timeout=30\nquit\n");
  for (int i = 0; i < 40; ++i) {
    enemy->transform()->SetPosition({static_cast<float>(i) * 0.25f, 1.5f, 10});
    Turn(1, 10);
  }
  EXPECT_EQ(result, "");
  EXPECT_LE(AngleToTarget(enemy->transform()->position()), 5.0f) << "the camera kept up";
  banner->SetActive(true);
  Turn(2, 10);
  EXPECT_EQ(result, "quit");
}

struct Failing {
  const char* script;
  const char* error;
};

class ScriptRunnerFailure : public ScriptRunner, public ::testing::WithParamInterface<Failing> {};

TEST_P(ScriptRunnerFailure, DumpsTheScreenThenStopsNamingTheLineAndPath) {
  GameObject* screen = Element("Screen", {0, 0});
  Element("Hidden", {0, 0}, screen)->SetActive(false);
  GameObject::Create("Name")->transform()->SetParent(screen->transform());
  Play(GetParam().script);
  d.Steps(40, 0.1);
  EXPECT_EQ(result, "failed");
  EXPECT_TRUE(Logged(engine::LogSeverity::Error, GetParam().error)) << GetParam().error;
  EXPECT_TRUE(Logged(engine::LogSeverity::Info, "dump: Screen/Hidden active=0 text=\"\" alpha=1 interactable=0"));
}

INSTANTIATE_TEST_SUITE_P(
    Steps, ScriptRunnerFailure,
    ::testing::Values(
        Failing{"sleep 0.1\nwait Screen/Hidden active timeout=1\nquit\n",
                "korvane: input script line 2: waited 1 s for Screen/Hidden to be active; it is inactive"},
        Failing{"wait Screen/Nothing timeout=0.5\n",
                "korvane: input script line 1: waited 0.5 s for Screen/Nothing to exist; it names nothing"},
        Failing{"tap Screen/Nothing\n", "korvane: input script line 1: tap: Screen/Nothing names nothing"},
        Failing{"tap Screen/Hidden\n", "korvane: input script line 1: tap: Screen/Hidden is not shown"},
        Failing{"type Screen/Name x\n", "korvane: input script line 1: type: Screen/Name is no input field"},
        Failing{"dump Screen/Nothing\n", "korvane: input script line 1: dump: Screen/Nothing names nothing"},
        Failing{"aim Look Screen/Nothing\n", "korvane: input script line 1: aim: Screen/Nothing names nothing"},
        Failing{"aim Look Screen/Name timeout=1\n",
                "korvane: input script line 1: aimed 1 s at Screen/Name; there is no camera"}));

}  // namespace input_script_runner_test
