// Tab bars, toggle bindings and option pickers.

#include <string>
#include <vector>

#include "content/localization/localization_table.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "toolkit_test_support.h"
#include "ui/toolkit/tabs_and_selectors.h"

namespace tabsandselectorstest {
namespace {

using namespace Korvane::UI;

// Drives the option picker, the toggle bindings, the toggle groups and the tab controller by
// building small object trees and calling them as a screen would. Results come back in three ways:
// through component state, through callbacks that append to a local or fixture list, and through
// the probe, which reads an object by its path. The order of those lists matters, since several
// checks compare the full sequence of events. The localization table is a shared instance, so the
// picker test resets it before adding its term, and the language list given there fixes the order
// of the translations.
TEST(IndexedOptionSelector, WrapsEveryIndexIntoItsOptionsAndTellsOnlyChanges) {
  engine::testing::Driver d;
  auto& table = Korvane::LocalizationTable::instance();
  table.Reset({"English", "German"});
  table.SetTerm("Map_Harbour", {"Harbour", "Hafen"});
  auto* object = engine::GameObject::Create("Picker");
  auto* label = engine::GameObject::Create("Label", object->transform())->AddComponent<engine::Text>();
  auto* icon = engine::GameObject::Create("Icon", object->transform())->AddComponent<engine::Image>();
  auto* selector = object->AddComponent<IndexedOptionSelector>();
  selector->optionText = engine::Ref<engine::Text>(label);
  selector->optionImage = engine::Ref<engine::Image>(icon);
  std::vector<int32_t> events;
  selector->onIndexChanged.Subscribe([&](int32_t i) { events.push_back(i); });
  // The subscription already exists here, yet the sequence checked below starts with 1, so landing
  // on index 0 while the options are set raises no event.
  selector->SetOptions({{"Map_Harbour", engine::Color::red, "harbour", engine::Color::white},
                        {"Map_Desert", engine::Color::white, "desert", engine::Color::white},
                        {"Map_Town", engine::Color::white, "town", engine::Color::white},
                        {"Map_Dock", engine::Color::white, "dock", engine::Color::white}});
  EXPECT_EQ(selector->GetIndex(), 0);
  EXPECT_EQ(UIProbe::Read("Picker/Label").text, "Harbour");
  EXPECT_EQ(UIProbe::Read("Picker/Icon").sprite, "harbour");
  EXPECT_EQ(label->color, engine::Color::red);
  struct Case {
    int32_t set;
    int32_t index;
  };
  // With four options, 5 wraps to 1, and -5 wraps to 3 because -5 + 8 = 3; a bare C++ remainder
  // would give -1 there. Case 7 lands on 3, which -5 has just set, so six calls raise only five
  // events.
  for (const Case& c : {Case{5, 1}, Case{-1, 3}, Case{4, 0}, Case{-5, 3}, Case{7, 3}, Case{2, 2}}) {
    selector->SetIndex(c.set);
    EXPECT_EQ(selector->GetIndex(), c.index) << c.set;
  }
  EXPECT_EQ(events, (std::vector<int32_t>{1, 3, 0, 3, 2})) << "setting the index it has raises nothing";
  // From index 2 the first step reaches 3, the last option, and the second wraps to 0.
  selector->Next();
  selector->Next();
  EXPECT_EQ(selector->GetIndex(), 0);
  EXPECT_EQ(UIProbe::Read("Picker/Label").text, "Harbour");
  selector->Prev();
  EXPECT_EQ(UIProbe::Read("Picker/Label").text, "Map_Dock") << "a term without translation shows itself";
  // Index 0 holds the only term with translations, so the picker must return to it before the
  // language changes. No selector call follows, so the label has to update by itself.
  selector->SetIndex(0);
  table.SetCurrentLanguage("German");
  EXPECT_EQ(UIProbe::Read("Picker/Label").text, "Hafen") << "re-translated on a change of language";

  events.clear();
  // An empty list has no valid index: the picker reports -1 and a null option, and tells its
  // subscribers once. Next then has nothing to step through, so the event count stays at 1.
  selector->SetOptions({});
  EXPECT_EQ(selector->GetIndex(), -1);
  EXPECT_EQ(selector->GetCurrentOption(), nullptr);
  EXPECT_EQ(events, std::vector<int32_t>{-1});
  selector->Next();
  EXPECT_EQ(events.size(), 1u);
}

// Three shown toggles and a hidden one share a group, and the handler under test sits on a
// separate object. Tests bind actions made by Record and then read which of them ran, in order,
// from the list it fills.
class Toggles : public ::testing::Test {
 protected:
  Toggles() {
    auto* object = engine::GameObject::Create("Tabs");
    group = object->AddComponent<engine::ToggleGroup>();
    // Creation order sets the indexes the tests use: Members is 0, Requests 1 and Ranking 2, and
    // actions are matched to toggles by that position.
    for (const char* name : {"Members", "Requests", "Ranking", "Hidden"}) {
      auto* toggle = engine::GameObject::Create(name, object->transform())->AddComponent<engine::Toggle>();
      toggle->SetGroup(group);
    }
    engine::GameObject::Find("Tabs/Hidden")->SetActive(false);  // only shown toggles are bound
    handler = engine::GameObject::Create("Handler")->AddComponent<ToggleMenuHandler>();
    handler->setDefaultToggleOnEnable = false;
    handler->toggleGroup = engine::Ref<engine::ToggleGroup>(group);
  }
  std::function<void()> Record(const std::string& name) {
    // The name is copied into the closure because the argument is often a temporary. The fixture
    // is captured by pointer, so the action must not run after the fixture is gone.
    return [this, name] { ran.push_back(name); };
  }
  std::vector<bool> States() const {
    std::vector<bool> out;
    for (auto* t : handler->GetAllToggles()) out.push_back(t->isOn());
    return out;
  }

  // Members are initialised before the constructor body runs, so the driver exists by the time the
  // body creates objects.
  engine::testing::Driver d;
  engine::ToggleGroup* group;
  ToggleMenuHandler* handler;
  std::vector<std::string> ran;
};

TEST_F(Toggles, EachShownToggleRunsItsActionWhenTurnedOnAndForceRunsItAgain) {
  handler->SetupToggleAction({Record("members"), Record("requests"), Record("ranking")});
  ASSERT_EQ(handler->GetAllToggles().size(), 3u);
  handler->SetToggleOn(1, false);
  EXPECT_EQ(States(), (std::vector<bool>{false, true, false}));
  EXPECT_EQ(ran, std::vector<std::string>{"requests"});
  handler->SetToggleOn(1, false);  // already on, not forced
  // Of these two calls only the forced one adds an entry, which takes the list from one "requests"
  // to two.
  handler->SetToggleOn(1, true);
  EXPECT_EQ(ran, (std::vector<std::string>{"requests", "requests"}));
  handler->SetToggleOn(2, false);
  EXPECT_EQ(States(), (std::vector<bool>{false, false, true}));
  EXPECT_EQ(ran.back(), "ranking");
  // Force does not bypass the range check: the states stay as they were and the list keeps its
  // three entries.
  handler->SetToggleOn(7, true);  // beyond the toggles
  handler->SetToggleOn(-1, true);
  EXPECT_EQ(States(), (std::vector<bool>{false, false, true}));
  EXPECT_EQ(ran.size(), 3u);
  handler->InvokeActiveToggle();
  EXPECT_EQ(ran.back(), "ranking");
  EXPECT_TRUE(toolkittest::HasLog(d, "InvokeActiveToggle"));
  // Ranking is on at this point, so seeing "members" last shows that the default is the first
  // toggle and that choosing it runs its action.
  handler->SetDefaultToggle();
  EXPECT_EQ(ran.back(), "members");
}

TEST_F(Toggles, ACountMismatchBindsNothingAndLogsBothCounts) {
  handler->SetupToggleAction({Record("members"), Record("requests")});
  // The size is asserted before the first log line is indexed, so a missing line ends the test
  // instead of reading past the end.
  ASSERT_EQ(d.logs().size(), 1u);
  EXPECT_EQ(d.logs()[0].severity, engine::LogSeverity::Error);
  EXPECT_EQ(d.logs()[0].text, "toggles and action is not match || Toggle:3|| action : 2");
  handler->SetToggleOn(1, true);
  EXPECT_TRUE(ran.empty());
  // Every toggle is switched off first, so InvokeActiveToggle finds none active and takes its
  // logging path.
  for (auto* t : handler->GetAllToggles()) t->SetIsOn(false);
  handler->InvokeActiveToggle();
  EXPECT_TRUE(toolkittest::HasLog(d, "toggleGroup is not active toggle"));
}

TEST_F(Toggles, TheBetterGroupTellsTheNewActiveToggleAndTheColourFollowsItsToggle) {
  auto* object = engine::GameObject::Create("Channels");
  auto* better = object->AddComponent<BetterToggleGroup>();
  std::vector<engine::Toggle*> toggles;
  for (const char* name : {"World", "Clan"}) {
    toggles.push_back(engine::GameObject::Create(name, object->transform())->AddComponent<engine::Toggle>());
    toggles.back()->SetGroup(better);
  }
  auto* text = engine::GameObject::Create("ClanLabel")->AddComponent<engine::Text>();
  auto* colour = engine::GameObject::Create("ClanColour")->AddComponent<ToggleChangeColorHandler>();
  colour->toggle = engine::Ref<engine::Toggle>(toggles[1]);
  colour->targetText = engine::Ref<engine::Text>(text);
  colour->turnOnColor = engine::Color::green;
  colour->turnOffColor = engine::Color::red;
  std::vector<engine::Toggle*> changes;
  better->OnChange.Subscribe([&](engine::Toggle* t) { changes.push_back(t); });
  d.Step(0.02);  // both start
  EXPECT_EQ(text->color, engine::Color::red);
  toggles[1]->SetIsOn(true);
  EXPECT_EQ(text->color, engine::Color::green);
  // Turning World on makes the group turn Clan off, which recolours the label. The list still
  // gains one entry, for World: a toggle that goes off is not reported.
  toggles[0]->SetIsOn(true);
  EXPECT_FALSE(toggles[1]->isOn());
  EXPECT_EQ(text->color, engine::Color::red);
  EXPECT_EQ(changes, (std::vector<engine::Toggle*>{toggles[1], toggles[0]}));
  EXPECT_EQ(better->Active(), toggles[0]);
  colour->SetEnabled(false);
  colour->SetEnabled(true);  // enabling turns its toggle on
  EXPECT_TRUE(toggles[1]->isOn());
}

TEST(CommonSwitchMenuController, OneTabIsOpenAndItsButtonOpensIt) {
  engine::testing::Driver d;
  auto* object = engine::GameObject::Create("Settings");
  // The object stays inactive while the list is filled, so waking finds both tabs with their
  // buttons, highlights and pages in place.
  object->SetActive(false);
  auto* controller = object->AddComponent<CommonSwitchMenuController>();
  for (const char* name : {"Audio", "Graphics"}) {
    auto* tab = engine::GameObject::Create(name, object->transform());
    MenuUIData data;
    data._activeImage = engine::Ref<engine::Image>(
        engine::GameObject::Create("Highlight", tab->transform())->AddComponent<engine::Image>());
    data._menuButton = engine::Ref<engine::Button>(tab->AddComponent<engine::Button>());
    data._content = engine::Ref<engine::GameObject>(engine::GameObject::Create(std::string(name) + "Page", object->transform()));
    // Highlights and pages start hidden, so whatever is visible after activation was shown by the
    // controller.
    data._activeImage.Get()->gameObject()->SetActive(false);
    data._content.Get()->SetActive(false);
    controller->menuUIList.push_back(data);
  }
  object->SetActive(true);  // wakes (binding the buttons) and opens the first tab
  EXPECT_TRUE(UIProbe::Read("Settings/AudioPage").active);
  EXPECT_TRUE(UIProbe::Read("Settings/Audio/Highlight").active);
  EXPECT_FALSE(UIProbe::Read("Settings/GraphicsPage").active);
  ASSERT_TRUE(controller->menuUIList[1].menuButton()->Click());
  EXPECT_FALSE(UIProbe::Read("Settings/AudioPage").active);
  EXPECT_FALSE(UIProbe::Read("Settings/Audio/Highlight").active);
  EXPECT_TRUE(UIProbe::Read("Settings/GraphicsPage").active);
  controller->OpenMenuContent(controller->menuUIList[1]);  // the open one: closed and opened again
  EXPECT_TRUE(UIProbe::Read("Settings/GraphicsPage").active);
  EXPECT_TRUE(UIProbe::Read("Settings/Graphics/Highlight").active);
  // The tab is looked up by its page, and the flag lands on that tab's button: passing the Audio
  // page makes the Audio button refuse input.
  controller->ToggleMenuButton(controller->menuUIList[0].content(), false);
  EXPECT_FALSE(UIProbe::Read("Settings/Audio").interactable);

  object->SetActive(false);  // closes the open tab
  EXPECT_FALSE(controller->currentMenuUIData.has_value());
  // Graphics was the open tab before the object was hidden. Checking its page here shows that it
  // does not come back beside Audio.
  controller->OpenMenuContent(controller->menuUIList[0].content());  // shows the controller first
  EXPECT_TRUE(UIProbe::Read("Settings/AudioPage").active);
  EXPECT_FALSE(UIProbe::Read("Settings/GraphicsPage").active);

  auto* empty = engine::GameObject::Create("Empty");
  empty->SetActive(false);
  empty->AddComponent<CommonSwitchMenuController>();
  // With no tabs to open, activation logs a message instead of indexing the first entry.
  empty->SetActive(true);
  EXPECT_TRUE(toolkittest::HasLog(d, "menu UI LIst is empty"));
}

}  // namespace
}  // namespace tabsandselectorstest
