/*
 * Keeps the player's chosen options, language and open tabs as indices into lists, and drives the
 * buttons that change them. The option and language documents are read from JSON, installed for
 * the world and matched with the indices saved in PlayerPrefs. A click steps or sets an index,
 * which is saved at once, and then the display is redrawn from the current entry. Tab groups and
 * language buttons work in a fixed order: close the current entry, move the index, open the new
 * one. Closing looks at the current index or button, so it has to come first.
 */
#include "ui/menus/gameplay_options.h"

#include <algorithm>
#include <exception>

#include "content/localization/localization_table.h"
#include "engine/core/debug.h"
#include "engine/core/transform.h"
#include "engine/core/world_local.h"
#include "engine/prefs/player_prefs.h"
#include "engine/services/services.h"

namespace Korvane::Settings {

namespace gameplayoptions_detail {

// Both holders stay null until Install stores a document, so users of instance() check for null.
engine::WorldLocal<std::shared_ptr<SettingOptions>> options;
engine::WorldLocal<std::shared_ptr<SettingLanguages>> languages;

// An exact comparison, including case and brackets: "Chinese" does not match
// "Chinese(Simplified)".
bool TableHas(std::string_view language) {
  const auto& all = LocalizationTable::instance().languages();
  return std::find(all.begin(), all.end(), language) != all.end();
}

// The table's name for the device's language: Chinese by its script, any other by the
// engine's English name; empty when the table does not carry it.
std::string SupportedLanguage(const std::string& systemLanguage) {
  std::string name = systemLanguage;
  // A plain "Chinese" says nothing of the script and is taken as Simplified.
  if (systemLanguage == "Chinese" || systemLanguage == "ChineseSimplified") name = "Chinese(Simplified)";
  else if (systemLanguage == "ChineseTraditional") name = "Chinese(Traditional)";
  return TableHas(name) ? name : std::string();
}

// Gives 0 when the document or the set is missing, which a caller cannot tell from the first
// option being chosen.
int CurrentIndexOf(const char* key) {
  SettingOptions* document = SettingOptions::instance();
  const Options* set = document ? document->GetOptions(key) : nullptr;
  return set ? set->index : 0;
}

}  // namespace gameplayoptions_detail

using gameplayoptions_detail::TableHas;

// Wraps any value into 0..count-1 and saves it on request. With an empty list neither the index
// nor the saved value changes.
void KeyedIndex::SetIndex(int32_t value, std::size_t count, bool save) {
  if (count == 0) return;
  const auto n = static_cast<int64_t>(count);
  // The remainder of a negative number is negative in C++, hence the added n: with 3 entries, -1
  // gives (-1 + 3) % 3 = 2, the last one, and 3 gives 0. A saved 5 from a longer list becomes 2.
  // The 64-bit arithmetic keeps the sum from overflowing.
  index = static_cast<int32_t>(((static_cast<int64_t>(value) % n) + n) % n);
  if (save) engine::PlayerPrefs::SetInt(key, index);
}

// Null when the index lies outside the list, as it does for an empty one; the two methods below
// keep the same rule, and callers check.
const Option* Options::current() const {
  return index >= 0 && index < static_cast<int32_t>(options.size()) ? &options[static_cast<std::size_t>(index)] : nullptr;
}

const Language* Languages::current() const {
  return index >= 0 && index < static_cast<int32_t>(languages.size()) ? &languages[static_cast<std::size_t>(index)]
                                                                        : nullptr;
}

// Not const, because the caller recolours the title's label and switches its content through the
// result.
Title* Titles::current() {
  return index >= 0 && index < static_cast<int32_t>(titles.size()) ? &titles[static_cast<std::size_t>(index)] : nullptr;
}

// ---- option sets -------------------------------------------------------------------------------

SettingOptions* SettingOptions::instance() { return gameplayoptions_detail::options.Get().get(); }
// Replacing the document can destroy the old one, and the pointers handed out by GetOptions end
// with it.
void SettingOptions::Install(std::shared_ptr<SettingOptions> document) {
  gameplayoptions_detail::options.Get() = std::move(document);
}

// Runs again on each GetOptions, so the saved values are the truth: an index set without saving is
// overwritten at the next lookup.
void SettingOptions::Initialize() {
  byKey_.clear();
  for (Options& set : optionsList) {
    // A first run saves the default as if the player had chosen it; a later change of defaultIndex
    // in the document then no longer reaches this device.
    if (engine::PlayerPrefs::HasKey(set.key)) set.SetIndex(engine::PlayerPrefs::GetInt(set.key), false);
    else set.SetIndex(set.defaultIndex, true);
    // The map points into optionsList, which owns the sets; of two sets with the same key the
    // later one is found.
    byKey_[set.key] = &set;
  }
}

Options* SettingOptions::GetOptions(const std::string& key) {
  Initialize();
  const auto it = byKey_.find(key);
  if (it != byKey_.end()) return it->second;
  engine::Debug::LogError("No option set " + key);
  return nullptr;
}

int GamePlaySettings::serverIndex() { return gameplayoptions_detail::CurrentIndexOf(kServer); }
int GamePlaySettings::auto_repair_Index() { return gameplayoptions_detail::CurrentIndexOf(kAutoRepair); }
int GamePlaySettings::during_battle_Index() { return gameplayoptions_detail::CurrentIndexOf(kDuringBattle); }
int GamePlaySettings::leave_battle_Index() { return gameplayoptions_detail::CurrentIndexOf(kLeaveBattle); }
int GamePlaySettings::show_minimap_Index() { return gameplayoptions_detail::CurrentIndexOf(kShowMinimap); }

// ---- languages ---------------------------------------------------------------------------------

SettingLanguages* SettingLanguages::instance() { return gameplayoptions_detail::languages.Get().get(); }
void SettingLanguages::Install(std::shared_ptr<SettingLanguages> document) {
  gameplayoptions_detail::languages.Get() = std::move(document);
}

// Does its work once, unlike the option sets. The saved choice comes first, then the device's
// language, then defaultIndex.
void SettingLanguages::Initialize() {
  if (initialized) return;
  byKey_.clear();
  indexByKey_.clear();
  for (std::size_t i = 0; i < languages.languages.size(); ++i) {
    // The map holds copies, while the index map holds positions in the list. With a repeated key
    // both keep the last entry.
    byKey_[languages.languages[i].key] = languages.languages[i];
    indexByKey_[languages.languages[i].key] = static_cast<int32_t>(i);
  }
  if (engine::PlayerPrefs::HasKey(languages.key)) {
    languages.SetIndex(engine::PlayerPrefs::GetInt(languages.key), false);
  } else {
    // Stands only if the table lacks the device's language. For "ChineseTraditional" the name
    // sought is "Chinese(Traditional)", and the first entry with that localization_key gives the
    // index.
    int32_t index = languages.defaultIndex;
    const std::string system = engine::HeadlessDevice::current().systemLanguage;
    const std::string supported = gameplayoptions_detail::SupportedLanguage(system);
    if (!supported.empty()) {
      // The first entry serves when the table has the language but no entry of the list carries
      // it.
      index = 0;
      for (std::size_t i = 0; i < languages.languages.size(); ++i)
        if (languages.languages[i].localization_key == supported) {
          index = static_cast<int32_t>(i);
          break;
        }
    }
    languages.SetIndex(index, true);
    engine::Debug::Log("systemLanguage: " + system + ", validLanguage: " + supported +
                       ",defaultIndex:" + std::to_string(languages.index));
  }
  // Null for an empty list; the table then keeps the language it has.
  if (const Language* current = languages.current()) {
    // The list and the table are separate data, so an entry may name a language without texts.
    // That is logged, and the index stays on it.
    if (TableHas(current->localization_key)) LocalizationTable::instance().SetCurrentLanguage(current->localization_key);
    else engine::Debug::LogError(languages.key + ":" + current->localization_key + " Not Found");
  }
  engine::Debug::Log("Current language: " + LocalizationTable::instance().currentLanguage());
  initialized = true;
}

// Gives -1 for an unknown key. Check it before passing it on, since KeyedIndex::SetIndex would
// wrap it to the last language.
int32_t SettingLanguages::GetlanguageIndex(const std::string& key) {
  Initialize();
  const auto it = indexByKey_.find(key);
  if (it != indexByKey_.end()) return it->second;
  engine::Debug::LogError("No language " + key);
  return -1;
}

// The result points at the copy made by Initialize, so later edits of the list do not show in it.
const Language* SettingLanguages::GetLanguage(const std::string& key) {
  Initialize();
  const auto it = byKey_.find(key);
  if (it != byKey_.end()) return &it->second;
  engine::Debug::LogError("No language " + key);
  return nullptr;
}

// ---- reading the two documents -----------------------------------------------------------------

void ReadRecord(ObjectReader& r, Option& v) { r("key", v.key)("color", v.color); }
// The current index is not part of the document; Initialize fills it from the saved value or the
// default.
void ReadRecord(ObjectReader& r, Options& v) {
  r("key", v.key)("defaultIndex", v.defaultIndex)("options", v.options);
}
void ReadRecord(ObjectReader& r, SettingOptions& v) { r("optionsList", v.optionsList); }
void ReadRecord(ObjectReader& r, Language& v) {
  r("key", v.key)("localization_key", v.localization_key)("enable", v.enable)("nationalFlagIcon", v.nationalFlagIcon)(
      "displayText", v.displayText);
}
void ReadRecord(ObjectReader& r, Languages& v) {
  r("key", v.key)("defaultIndex", v.defaultIndex)("languages", v.languages)("turnOnColor", v.turnOnColor)(
      "turnOffColor", v.turnOffColor)("defaultAUIndex", v.defaultAUIndex);
}
void ReadRecord(ObjectReader& r, SettingLanguages& v) { r("languages", v.languages); }

namespace gameplayoptions_detail {
// Shared reader of both documents; T selects the ReadRecord overload that walks the JSON.
template <class T>
DocumentReadResult<T> Read(const std::string& text, const std::string& file) {
  DocumentReadResult<T> result;
  LoadContext ctx;
  ctx.file = file;
  // The last argument turns exceptions off: broken text gives a discarded value, which becomes an
  // ordinary error below.
  const Json json = Json::parse(text, nullptr, false);
  auto document = std::make_shared<T>();
  if (json.is_discarded()) {
    ctx.Error("(document)", "not JSON");
  } else {
    ObjectReader r(ctx, json, "");
    if (r.ok()) ReadRecord(r, *document);
  }
  // A document with any error is withheld, so no half-read one can be installed. The test has to
  // come before the errors are moved out.
  if (ctx.errors.empty()) result.document = std::move(document);
  result.errors = std::move(ctx.errors);
  return result;
}
}  // namespace gameplayoptions_detail

// One error to a line, with the break put before each but the first, so the text does not end in
// an empty line.
template <class T>
std::string DocumentReadResult<T>::ErrorText() const {
  std::string text;
  for (const LoadError& error : errors) text += (text.empty() ? "" : "\n") + error.ToString();
  return text;
}
// The template's body is in this .cpp, so each document type needs its instantiation here, or its
// users fail to link.
template struct DocumentReadResult<SettingOptions>;
template struct DocumentReadResult<SettingLanguages>;

DocumentReadResult<SettingOptions> ReadSettingOptions(const std::string& text, const std::string& file) {
  return gameplayoptions_detail::Read<SettingOptions>(text, file);
}
DocumentReadResult<SettingLanguages> ReadSettingLanguages(const std::string& text, const std::string& file) {
  return gameplayoptions_detail::Read<SettingLanguages>(text, file);
}

}  // namespace Korvane::Settings

namespace Korvane::UI {

// ---- option selector ---------------------------------------------------------------------------

Settings::Options* OptionSelector::options() const {
  // Looked up afresh on each use instead of being kept, so a newly installed document is picked
  // up.
  Settings::SettingOptions* document = Settings::SettingOptions::instance();
  return document ? document->GetOptions(key) : nullptr;
}

int OptionSelector::index() const {
  const Settings::Options* set = options();
  return set ? set->index : 0;
}

// Binds whichever of the two buttons exist. The handlers hold a Ref instead of this, so one that
// fires after the selector is gone does nothing.
void OptionSelector::Awake() {
  engine::Ref<OptionSelector> self(this);
  auto bind = [&](const engine::Ref<engine::Button>& ref, void (OptionSelector::*step)()) {
    if (engine::Button* button = ref.Get())
      bound_.emplace_back(ref, button->onClick.Subscribe([self, step] {
        if (OptionSelector* me = self.Get()) {
          (me->*step)();
          me->UpdateDisplay();
        }
      }));
  };
  bind(prevButton, &OptionSelector::Prev);
  bind(nextButton, &OptionSelector::Next);
  UpdateDisplay();
  localize_ = LocalizationTable::instance().languageChanged().Subscribe([self] {
    if (OptionSelector* me = self.Get()) me->OnLocalizeEvent();
  });
}

// Goes by the buttons noted at binding, since a token belongs to the button it came from, whatever
// the fields hold by now.
void OptionSelector::OnDestroy() {
  for (auto& [ref, token] : bound_)
    if (engine::Button* button = ref.Get()) button->onClick.Unsubscribe(token);
  LocalizationTable::instance().languageChanged().Unsubscribe(localize_);
}

// Stepping back from 0 passes -1, which wraps to the last option; Next wraps from the last to 0 in
// the same way.
void OptionSelector::Prev() { SetIndex(index() - 1); }
void OptionSelector::Next() { SetIndex(index() + 1); }

// Saving is required here: the UpdateDisplay that follows looks the set up again, which reloads
// the index from PlayerPrefs, and an unsaved step would be undone.
void OptionSelector::SetIndex(int value) {
  if (Settings::Options* set = options()) set->SetIndex(value, true);
}

// The option's key is also its translation term. Without a current option or a label, whatever is
// shown stays.
void OptionSelector::UpdateDisplay() {
  const Settings::Options* set = options();
  const Settings::Option* option = set ? set->current() : nullptr;
  engine::Text* label = optionText.Get();
  if (!option || !label) return;
  label->text = LocalizationTable::instance().GetTranslation(option->key);
  label->color = option->color;
}

// Only the text depends on the language, so the colour is left alone.
void OptionSelector::OnLocalizeEvent() {
  const Settings::Options* set = options();
  const Settings::Option* option = set ? set->current() : nullptr;
  if (engine::Text* label = optionText.Get(); label && option)
    label->text = LocalizationTable::instance().GetTranslation(option->key);
}

// ---- titles ------------------------------------------------------------------------------------

namespace gameplayoptions_detail {
engine::WorldLocal<engine::Ref<CommonTitleManager>> titleManager;
}  // namespace gameplayoptions_detail

CommonTitleManager* CommonTitleManager::instance() { return gameplayoptions_detail::titleManager.Get().Get(); }

void CommonTitleManager::Awake() {
  // A second manager does not replace the first.
  if (!instance()) gameplayoptions_detail::titleManager.Get() = engine::Ref<CommonTitleManager>(this);
}

// Puts each group back on its default tab. A group with no content showing only has its index
// reset, and its content stays closed.
void CommonTitleManager::OnEnable() {
  byKey_.clear();
  // Filled for all groups before the next loop, because the Update methods find their group
  // through this map.
  for (Settings::Titles& group : titlesList) byKey_[group.key] = &group;
  for (Settings::Titles& group : titlesList) {
    // Whatever tab was left open, the default one shows again.
    const bool shownBefore = std::any_of(group.titles.begin(), group.titles.end(), [](const Settings::Title& t) {
      return t.contentObj.Get() && t.contentObj.Get()->activeSelf();
    });
    // Acts on the group's current title, so the old tab must be closed before SetIndex moves on;
    // afterwards it could no longer be reached this way.
    if (shownBefore) UpdateCurrentContent(group.key, false);
    group.SetIndex(group.defaultIndex, true);
    if (shownBefore) {
      UpdateCurrentContent(group.key, true);
      UpdateCurrentIndicator(group.key);
    }
  }
}

void CommonTitleManager::OnDestroy() {
  // A manager that was not the registered one leaves the first in place.
  if (instance() == this) gameplayoptions_detail::titleManager.Get() = engine::Ref<CommonTitleManager>();
}

Settings::Titles* CommonTitleManager::GetTitles(const std::string& key) {
  const auto it = byKey_.find(key);
  if (it != byKey_.end()) return it->second;
  engine::Debug::LogError("No title group " + key);
  return nullptr;
}

// Works on the current title of the group. Label and content are each optional, so a tab may have
// just one of them.
void CommonTitleManager::UpdateCurrentContent(const std::string& key, bool active) {
  Settings::Titles* group = GetTitles(key);
  Settings::Title* title = group ? group->current() : nullptr;
  if (!title) return;
  if (engine::Text* label = title->titleText.Get()) label->color = active ? title->TurnOnColor : title->TurnOffColor;
  if (engine::GameObject* content = title->contentObj.Get()) content->SetActive(active);
}

// Hangs the indicator under the current title's label and fits it to the label's width.
void CommonTitleManager::PlaceIndicator(const std::string& key) {
  Settings::Titles* group = GetTitles(key);
  Settings::Title* title = group ? group->current() : nullptr;
  engine::RectTransform* indicator = group ? group->indicatorImage.Get() : nullptr;
  engine::Text* label = title ? title->titleText.Get() : nullptr;
  if (!indicator || !label) return;
  indicator->transform()->SetParent(label->transform(), false);
  auto* labelRect = label->gameObject()->GetComponent<engine::RectTransform>();
  // Only x and the width follow the label. A 4 high indicator under a 120 wide label becomes 120
  // by 4 and keeps its y.
  indicator->anchoredPosition = {0, indicator->anchoredPosition.y};
  if (labelRect) indicator->sizeDelta = {labelRect->sizeDelta.x, indicator->sizeDelta.y};
}

// The key is taken by value, because the routine resumes after the caller's string may be gone.
engine::Routine CommonTitleManager::PlaceAtFrameEnd(std::string key) {
  co_await engine::WaitForEndOfFrame{};
  PlaceIndicator(key);
}

void CommonTitleManager::UpdateCurrentIndicator(const std::string& key) {
  if (indicator_) StopCoroutine(indicator_);
  Settings::Titles* group = GetTitles(key);
  Settings::Title* title = group ? group->current() : nullptr;
  engine::RectTransform* indicator = group ? group->indicatorImage.Get() : nullptr;
  if (indicator && title && title->titleText.Get())
    indicator->transform()->SetParent(title->titleText.Get()->transform(), false);
  // The wait lets the label's width be read after the frame's other changes. An inactive manager
  // places the indicator at once, with the width of the moment.
  if (isActiveAndEnabled()) indicator_ = StartCoroutine(PlaceAtFrameEnd(key));
  else PlaceIndicator(key);
}

// The same order as in OnEnable, close, move, open, but whether or not a tab was showing.
void CommonTitleManager::RestoreDefaultContent(const std::string& key) {
  Settings::Titles* group = GetTitles(key);
  if (!group) return;
  UpdateCurrentContent(key, false);
  group->SetIndex(group->defaultIndex, true);
  UpdateCurrentContent(key, true);
  UpdateCurrentIndicator(key);
}

void TittleSelector::Start() {
  // Without an assigned button, one on the selector's own object serves.
  if (!tittleButton.Get()) tittleButton = engine::Ref<engine::Button>(GetComponent<engine::Button>());
  bound_ = tittleButton;
  engine::Ref<TittleSelector> self(this);
  if (engine::Button* button = tittleButton.Get())
    token_ = button->onClick.Subscribe([self] {
      if (TittleSelector* me = self.Get()) {
        // Closing uses the group's index before SetIndex changes it, and UpdateDisplay opens by
        // the new one. In another order the old tab would stay open.
        me->CloseCurrentDisplay();
        me->SetIndex();
        me->UpdateDisplay();
      }
    });
  InitalDisplay();
}

void TittleSelector::OnDestroy() {
  if (engine::Button* button = bound_.Get()) button->onClick.Unsubscribe(token_);
}

// Opens the group's current title, which need not be the one at TittleIndex.
engine::Routine TittleSelector::Initial() {
  if (CommonTitleManager* manager = CommonTitleManager::instance()) manager->UpdateCurrentContent(key, true);
  co_await engine::WaitForEndOfFrame{};
  // The manager is looked up again, as it may have been destroyed during the wait.
  if (CommonTitleManager* manager = CommonTitleManager::instance(); manager && hasIndicator) manager->PlaceIndicator(key);
}

void TittleSelector::InitalDisplay() {
  if (isActiveAndEnabled()) StartCoroutine(Initial());
}

void TittleSelector::CloseCurrentDisplay() {
  if (CommonTitleManager* manager = CommonTitleManager::instance()) manager->UpdateCurrentContent(key, false);
}

void TittleSelector::SetIndex() {
  CommonTitleManager* manager = CommonTitleManager::instance();
  if (Settings::Titles* group = manager ? manager->GetTitles(key) : nullptr) group->SetIndex(TittleIndex, true);
}

// Places the indicator within the click, without the wait for the frame's end that Initial has.
void TittleSelector::UpdateDisplay() {
  CommonTitleManager* manager = CommonTitleManager::instance();
  if (!manager) return;
  manager->UpdateCurrentContent(key, true);
  if (hasIndicator) manager->PlaceIndicator(key);
}

}  // namespace Korvane::UI

// ---- language buttons --------------------------------------------------------------------------

void LanguagesSelector::Awake() {
  // Kept apart from languageButton so that OnDestroy gives the token back to the button that
  // issued it.
  bound_ = languageButton;
  engine::Ref<LanguagesSelector> self(this);
  if (engine::Button* button = languageButton.Get())
    token_ = button->onClick.Subscribe([self] {
      if (LanguagesSelector* me = self.Get()) {
        // Dims the button recorded as current; UpdateDisplay then records this one, so dimming
        // later would hit the new choice.
        me->ShutDownDisplay();
        me->SetIndex();
        me->UpdateDisplay();
      }
    });
}

void LanguagesSelector::OnDestroy() {
  if (engine::Button* button = bound_.Get()) button->onClick.Unsubscribe(token_);
}

void LanguagesSelector::Setup(const std::string& entryKey, const std::string& displayStr) {
  key = entryKey;
  if (engine::Text* text = languageText.Get()) text->text = displayStr;
}

// Lights this button and switches the table's language if its key is the current one, else dims
// it. It is thus more than a redraw: the click's language change happens here.
void LanguagesSelector::UpdateDisplay() {
  try {
    auto* document = Korvane::Settings::SettingLanguages::instance();
    if (!document) return;
    Korvane::Settings::Languages& languages = document->languages;
    const Korvane::Settings::Language* current = languages.current();
    engine::Button* button = languageButton.Get();
    auto* image = button ? button->gameObject()->GetComponent<engine::Image>() : nullptr;
    if (current && current->key == key) {
      if (image) image->color = languages.turnOnColor;
      languages.SetCurrentButton(button);
      if (Korvane::Settings::gameplayoptions_detail::TableHas(current->localization_key))
        Korvane::LocalizationTable::instance().SetCurrentLanguage(current->localization_key);
      else
        engine::Debug::Log("not setup language yet");
    } else if (image) {
      image->color = languages.turnOffColor;
    }
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("Language button: ") + e.what());
  }
}

// Before any button has been recorded there is nothing to dim, and the call has no effect.
void LanguagesSelector::ShutDownDisplay() {
  auto* document = Korvane::Settings::SettingLanguages::instance();
  engine::Button* button = document ? document->languages.current_Btn.Get() : nullptr;
  if (auto* image = button ? button->gameObject()->GetComponent<engine::Image>() : nullptr)
    image->color = document->languages.turnOffColor;
}

// Records the button as current without touching colours, index or language.
void LanguagesSelector::SetCurrentBtn() {
  if (auto* document = Korvane::Settings::SettingLanguages::instance())
    document->languages.SetCurrentButton(languageButton.Get());
}

void LanguagesSelector::SetIndex() {
  auto* document = Korvane::Settings::SettingLanguages::instance();
  if (!document) return;
  const int32_t index = document->GetlanguageIndex(key);
  // The check keeps an unknown key from being wrapped into a real language and saved.
  if (index >= 0) document->languages.SetIndex(index, true);
}

// Makes one button for each enabled language, in list order. Does nothing if the document, the
// item or the tray is missing.
void LanguageContentManager::GenLanguageObj() {
  auto* document = Korvane::Settings::SettingLanguages::instance();
  engine::GameObject* item = languageItem.Get();
  if (!document || !item || !LanguagesTray.Get()) return;
  for (const Korvane::Settings::Language& language : document->languages.languages) {
    // A skipped language still counts in the index, because a click finds its position by key:
    // with the second of three disabled, the third's button saves 2, not 1.
    if (!language.enable) continue;
    engine::GameObject* made = engine::Object::Instantiate(item, LanguagesTray.Get());
    made->SetName(language.key);
    // Set explicitly, so the copies show even if the item they are made from is kept inactive.
    made->SetActive(true);
    if (auto* selector = made->GetComponent<LanguagesSelector>()) selector->Setup(language.key, language.displayText);
  }
}

// Placed at global scope with full names, since the two language classes live outside the Korvane
// namespaces.
KORVANE_DEFINE_TYPE(Korvane::UI::OptionSelector)
KORVANE_DEFINE_TYPE(Korvane::UI::CommonTitleManager)
KORVANE_DEFINE_TYPE(Korvane::UI::TittleSelector)
KORVANE_DEFINE_TYPE(LanguagesSelector)
KORVANE_DEFINE_TYPE(LanguageContentManager)
