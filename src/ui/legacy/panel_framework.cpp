/*
 * Runs two separate ways of showing panels. PanelManager switches scene panels on and off by
 * comparing the wanted set with the open one, and WeaponListPanel hooks into that by resetting its
 * view whenever it is opened. UIManager instead creates panels from templates under a registered
 * canvas root and destroys them on closing, with its name map deciding what counts as open. A
 * UIRootHandler must have registered the root before the button scripts ask for a panel, or the
 * request is logged and dropped.
 */
#include "ui/legacy/panel_framework.h"

#include <algorithm>
#include <mutex>

#include "engine/core/debug.h"
#include "engine/core/object.h"
#include "engine/core/world_local.h"
#include "engine/ui/ui.h"
#include "ui/legacy/utility.h"

namespace {

bool Contains(const std::vector<engine::Ref<PanelBase>>& set, const PanelBase* panel) {
  return std::any_of(set.begin(), set.end(), [panel](const engine::Ref<PanelBase>& p) { return p.Get() == panel; });
}

std::string Format(const char* before, const std::string& name, const char* after) { return before + name + after; }

}  // namespace

// Closing compares against the old set, so it comes before that set is moved away. If every given
// panel is null, the open ones still close and nothing opens.
void PanelManager::ShowPanel(const std::vector<PanelBase*>& newPanels) {
  std::vector<engine::Ref<PanelBase>> next;
  for (PanelBase* panel : newPanels)
    if (panel) next.emplace_back(panel);
  for (const auto& open : currentPanels)
    if (PanelBase* panel = open.Get(); panel && !Contains(next, panel)) panel->ClosePanel();
  const std::vector<engine::Ref<PanelBase>> previous = std::move(currentPanels);
  // Stored before any panel opens, so a panel that reads currentPanels while opening sees the new
  // set.
  currentPanels = next;
  for (const auto& ref : next) {
    PanelBase* panel = ref.Get();
    if (Contains(previous, panel)) continue;
    // Looks at the first panel of the set, not the one being opened: main panel then top panel
    // hides the button, the reverse order shows it.
    if (engine::GameObject* home = homeButton.Get()) home->SetActive(next.front().Get() != mainPanel.Get());
    panel->OpenPanel();
  }
}

// The flag must be set before ShowPanel, because opening runs Back, which reads it to pick the
// list. A panel that is already open is not reopened, so there the flag takes effect at the next
// Back.
void PanelManager::OpenWeaponListPanel(bool isWeapon) {
  WeaponListPanel* panel = weaponListPanel.Get();
  if (panel) panel->isWeapon = isWeapon;
  ShowPanel(panel);
}

// The animator is looked up on the list object. Until this has run slideOut may be empty, which is
// why its users check it.
void WeaponListPanel::Start() {
  engine::GameObject* list = weaponList.Get();
  slideOut = engine::Ref<engine::Animator>(list ? list->GetComponent<engine::Animator>() : nullptr);
  first = false;
}

void WeaponListPanel::OpenPanel() {
  PanelBase::OpenPanel();
  Back();
}

void WeaponListPanel::Back() {
  engine::Debug::Log(first ? "True" : "False");
  engine::Debug::Log("123");
  // first records that a page has been slid out since Start; before that there is no "Out" flag to
  // clear. Back leaves it set.
  if (engine::Animator* animator = slideOut.Get(); first && animator) animator->SetBool("Out", false);
  for (const auto* page : {&upgradePanel, &levelUpPlane})
    if (engine::GameObject* o = page->Get()) o->SetActive(false);
  if (engine::GameObject* o = bottom.Get()) o->SetActive(true);
  if (engine::GameObject* o = weaponList.Get()) o->SetActive(isWeapon);
  if (engine::GameObject* o = amrorList.Get()) o->SetActive(!isWeapon);
}

// Setting first lets a later Back slide the list in again. A page shown earlier is not turned off
// here; Back does that.
void WeaponListPanel::SlideOutTo(engine::GameObject* page) {
  first = true;
  if (engine::Animator* animator = slideOut.Get()) animator->SetBool("Out", true);
  if (page) page->SetActive(true);
  if (engine::GameObject* o = bottom.Get()) o->SetActive(false);
}

void PanelManager::Start() {
  OpenStartPanel();
  // Must follow OpenStartPanel, which turns the button on when the start panel is not the main
  // panel.
  if (engine::GameObject* home = homeButton.Get()) home->SetActive(false);
}

// The lock covers only the lookup of the instance, not what callers then do with the reference.
UIManager& UIManager::Instance() {
  // One per world: the canvas root and the panels belong to the world's scenes.
  static std::mutex lock;
  static engine::WorldLocal<UIManager> instance;
  std::lock_guard guard(lock);
  return instance.Get();
}

bool UIManager::CheckCanvasRootIsNull() {
  if (m_CanvasRoot.Get()) return false;
  engine::Debug::LogError("m_CanvasRoot is Null, Please in your Canvas add UIRootHandler");
  return true;
}

// Tests the name alone: a hidden panel, or one whose object was destroyed elsewhere, still counts
// until ClosePanel or CloseAllPanel removes its entry.
bool UIManager::IsPanelLive(const std::string& name) const { return m_PanelList.count(name) > 0; }

// Returns null on any failure, and the name is recorded only once the object exists, so a failed
// call can be repeated. "MenuPanel" loads from "Prefabs/GamePanel/MenuPanel".
engine::GameObject* UIManager::ShowPanel(const std::string& name) {
  if (CheckCanvasRootIsNull()) return nullptr;
  if (IsPanelLive(name)) {
    engine::Debug::LogError(Format("[", name, "] is Showing, if you want to show, please close first!!"));
    return nullptr;
  }
  engine::GameObject* prefab = Utility::AssetRelate::ResourcesLoadCheckNull(UI_GAMEPANEL_ROOT + name);
  if (!prefab) return nullptr;
  engine::GameObject* panel = Utility::GameObjectRelate::InstantiateGameObject(m_CanvasRoot.Get(), prefab);
  if (!panel) return nullptr;
  panel->SetName(name);
  panel->SetActive(true);  // resource templates are kept inactive
  m_PanelList[name] = engine::Ref<engine::GameObject>(panel);
  return panel;
}

void UIManager::TogglePanel(const std::string& name, bool isOn) {
  auto found = m_PanelList.find(name);
  if (found == m_PanelList.end()) return engine::Debug::LogError(Format("TogglePanel [", name, "] not found."));
  if (engine::GameObject* panel = found->second.Get()) panel->SetActive(isOn);
}

void UIManager::ClosePanel(const std::string& name) {
  auto found = m_PanelList.find(name);
  if (found == m_PanelList.end()) return engine::Debug::LogError(Format("ClosePanel [", name, "] not found."));
  if (engine::GameObject* panel = found->second.Get()) engine::Object::Destroy(panel);
  // The entry goes even if the object is already gone, which frees the name for the next
  // ShowPanel.
  m_PanelList.erase(found);
}

void UIManager::CloseAllPanel() {
  for (auto& [name, ref] : m_PanelList)
    if (engine::GameObject* panel = ref.Get()) engine::Object::Destroy(panel);
  // Cleared after the loop, since erasing entries inside it would invalidate the iteration.
  m_PanelList.clear();
}

// {-1, -1} means no canvas root, {0, 0} a root without a RectTransform.
engine::Vector2 UIManager::GetCanvasSize() {
  if (CheckCanvasRootIsNull()) return {-1, -1};
  const auto* rect = m_CanvasRoot.Get()->GetComponent<engine::RectTransform>();
  return rect ? engine::Vector2{rect->rect().width, rect->rect().height} : engine::Vector2{0, 0};
}

void Top_OptionOpen::Home() {
  UIManager& ui = UIManager::Instance();
  // Closing comes first because ShowPanel refuses a name that is still in the map.
  ui.CloseAllPanel();
  ui.ShowPanel("PanelMain");
  ui.ShowPanel("top");
}

// Closes nothing beforehand, so a second call while both panels are listed only logs errors.
void start::StartGame() {
  UIManager& ui = UIManager::Instance();
  ui.ShowPanel("top");
  ui.ShowPanel("PanelMain");
}

void test::Start() { engine::Debug::Log("test"); }

// Every type the header declares with KORVANE_DECLARE_TYPE has its definition here; UIManager is a
// plain class and needs none.
KORVANE_DEFINE_TYPE(PanelBase)
KORVANE_DEFINE_TYPE(PanelManager)
KORVANE_DEFINE_TYPE(WeaponListPanel)
KORVANE_DEFINE_TYPE(UIRootHandler)
KORVANE_DEFINE_TYPE(Menu_Close)
KORVANE_DEFINE_TYPE(Top_OptionOpen)
KORVANE_DEFINE_TYPE(start)
KORVANE_DEFINE_TYPE(test)
