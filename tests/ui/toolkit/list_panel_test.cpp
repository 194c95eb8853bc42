// List panels: whole rebuilds on every refresh, pooled rows reused, and the options menu.

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "foundation/object_pool.h"
#include "name_list_panel.h"
#include "toolkit_test_support.h"
#include "ui/toolkit/list_panel.h"
#include "ui/toolkit/tabs_and_selectors.h"

namespace listpaneltest {
namespace {

using namelistpanel::NameList;

// Sets up a list with a row template and no pool. A test that wants pooling assigns spawnPool
// before its first refresh; otherwise rows are made and destroyed.
class ListPanels : public ::testing::Test {
 protected:
  ListPanels() {
    // The template stays outside the content, so it is never counted among the children there.
    row = engine::GameObject::Create("Row");
    row->AddComponent<engine::RectTransform>();
    row->AddComponent<engine::Text>();
    auto* object = engine::GameObject::Create("List");
    content = engine::GameObject::Create("Content", object->transform());
    list = object->AddComponent<NameList>();
    list->content = engine::Ref<engine::RectTransform>(content->AddComponent<engine::RectTransform>());
    list->elementPrefab = engine::Ref<engine::GameObject>(row);
  }
  // Reads the labels in the order of the list's own records, not in the order of the children.
  std::vector<std::string> Labels() const {
    std::vector<std::string> out;
    for (const auto& info : list->GetElementInfos()) out.push_back(info.label->text);
    return out;
  }
  std::vector<engine::GameObject*> Rows() const {
    std::vector<engine::GameObject*> out;
    for (const auto& info : list->GetElementInfos()) out.push_back(info.transform->gameObject());
    return out;
  }
  // Leaves out inactive children, so a row put back in the pool does not count even if it still
  // hangs under the content.
  int ActiveChildren() const {
    int n = 0;
    for (int i = 0; i < content->transform()->childCount(); ++i) n += content->transform()->GetChild(i)->gameObject()->activeSelf();
    return n;
  }

  engine::testing::Driver d;
  engine::GameObject* row;
  engine::GameObject* content;
  NameList* list;
};

TEST_F(ListPanels, PooledRefreshesReuseTheirRowsAndLeaveOnlyTheLastRefreshsRows) {
  auto* pool = namelistpanel::MakeRowPool(row);
  list->spawnPool = engine::Ref<ObjectPooling::SpawnPool>(pool);

  list->Refresh(std::vector<std::string>{"Ann", "Bob", "Cid"});
  // Copies the row pointers, because the next refresh rebuilds the records they come from.
  const std::vector<engine::GameObject*> first = Rows();
  EXPECT_EQ(Labels(), (std::vector<std::string>{"Ann", "Bob", "Cid"}));
  d.Step(0.016);
  list->Refresh(std::vector<std::string>{"Dee", "Eve"});
  d.Step(0.016);
  EXPECT_EQ(Labels(), (std::vector<std::string>{"Dee", "Eve"}));
  // The second refresh needs two rows and three have just been given back, so both must come from
  // the first set.
  for (engine::GameObject* r : Rows()) {
    EXPECT_NE(std::find(first.begin(), first.end(), r), first.end()) << "a pooled refresh made a new row";
    EXPECT_EQ(r->transform()->parent(), content->transform());
  }
  for (const auto& info : list->GetElementInfos()) EXPECT_EQ(info.element, info.label->text);
  EXPECT_EQ(ActiveChildren(), 2);
  // Of the three rows made, two are in use and one waits in the pool; a total above three would
  // mean a row was made needlessly.
  EXPECT_EQ(pool->prefabPools().front()->spawnedObjects.size(), 2u);
  EXPECT_EQ(pool->prefabPools().front()->inPoolObjects.size(), 1u);
  EXPECT_EQ(list->updates, 2);
}

TEST_F(ListPanels, WithoutAPoolRowsAreMadeAndDestroyedAndEmptyRefreshesStillRebuild) {
  auto* bar = engine::GameObject::Create("Scrollbar")->AddComponent<engine::Scrollbar>();
  // A reference on purpose: it is read again after later refreshes, so the list must refill this
  // same vector and not return a new one.
  const std::vector<namelistpanel::NameRowInfo>& view = list->GetElementInfos();
  list->ResetScroll();  // without a scroll bar: nothing
  list->scrollbar = engine::Ref<engine::Scrollbar>(bar);
  // The counter is shared by the whole program, so the test compares with its starting value.
  const int rebuilds = engine::LayoutRebuilder::rebuildCount();
  list->Refresh(std::vector<std::string>{"Ann", "Bob"});
  ASSERT_EQ(view.size(), 2u);
  EXPECT_EQ(view[1].label->text, "Bob");
  EXPECT_FLOAT_EQ(bar->value(), 0);
  d.Step(0.016);
  // Asks for a scroll reset as well, which takes the bar from 0 to 1. An empty list still counts
  // as an update and rebuilds the layout.
  list->Refresh(std::vector<std::string>{}, true);
  // Without a pool the old rows are destroyed at the end of the frame, so the child count drops to
  // 0 only after this step.
  d.Step(0.016);
  EXPECT_TRUE(view.empty());
  EXPECT_EQ(content->transform()->childCount(), 0);
  EXPECT_EQ(engine::LayoutRebuilder::rebuildCount(), rebuilds + 2);
  EXPECT_EQ(list->updates, 2);
  EXPECT_FLOAT_EQ(bar->value(), 1);
}

// Shows the row's name in its text and runs the row's action from its button; both components must
// be on the same object.
class TestMenuRow : public Korvane::UI::MenuOptionComponent {
  KORVANE_TYPE(TestMenuRow, Korvane::UI::MenuOptionComponent, "Test.ListPanel.TestMenuRow")

 public:
  void Setup(const std::string& displayName, std::function<void()> action) override {
    gameObject()->GetComponent<engine::Text>()->text = displayName;
    auto* button = gameObject()->GetComponent<engine::Button>();
    // Cleared first, so a row set up a second time runs just its latest action.
    button->onClick.Clear();
    button->onClick.Subscribe(std::move(action));
  }
};

TEST(OptionsSelectionMenu, EachRowIsSetUpByItsComponentAndRunsItsAction) {
  engine::testing::Driver d;
  auto* row = engine::GameObject::Create("MenuRow");
  row->AddComponent<engine::RectTransform>();
  row->AddComponent<engine::Text>();
  row->AddComponent<engine::Button>();
  row->AddComponent<TestMenuRow>();
  auto* object = engine::GameObject::Create("Menu");
  auto* panel = engine::GameObject::Create("Panel", object->transform());
  auto* menu = object->AddComponent<Korvane::UI::OptionsSelectionMenu>();
  menu->content = engine::Ref<engine::RectTransform>(panel->AddComponent<engine::RectTransform>());
  menu->elementPrefab = engine::Ref<engine::GameObject>(row);
  // The same panel holds the rows and is switched by Activate and Deactivate, while the menu's own
  // object stays active.
  menu->menuContent = engine::Ref<engine::GameObject>(panel);
  std::vector<std::string> ran;
  // The actions keep a reference to ran, which therefore has to outlive the clicks.
  menu->Refresh(std::vector<Korvane::UI::MenuOption>{{"Waltz", [&] { ran.push_back("Waltz"); }},
                                                     {"Nocturne", [&] { ran.push_back("Nocturne"); }}});
  ASSERT_EQ(menu->GetElementInfos().size(), 2u);
  auto* second = menu->GetElementInfos()[1].component;
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->gameObject()->GetComponent<engine::Text>()->text, "Nocturne");
  EXPECT_TRUE(second->gameObject()->GetComponent<engine::Button>()->Click());
  // A single entry shows that the click reached the second row's action and did not run the first
  // one.
  EXPECT_EQ(ran, std::vector<std::string>{"Nocturne"});
  menu->Deactivate();
  EXPECT_FALSE(Korvane::UI::UIProbe::Read("Menu/Panel").active);
  menu->Activate();
  EXPECT_TRUE(Korvane::UI::UIProbe::Read("Menu/Panel").active);
}

}  // namespace
}  // namespace listpaneltest
