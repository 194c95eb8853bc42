#pragma once
// The settings screens' keyed groups: a group has a key (its lookup and preference key), a
// default index, its entries and a current index that wraps around (-1 is the last entry, the
// count the first) and is stored as an integer preference under the key when asked.
//
// - Gameplay options: the option sets of the settings document "SettingOptions"
//   (settings/gamesettings), cycled by OptionSelector's previous and next buttons; the stored
//   index of a set is read back before every lookup. GamePlaySettings names five of them.
// - Languages: the interface languages of "SettingLanguages" (settings/languagesettings). The
//   start-up picks the stored choice, else the entry of the device's language (Chinese by its
//   script), else the default, and makes it the localization table's language. The language
//   buttons (LanguageContentManager, LanguagesSelector) switch it.
// - Titles: tab groups of CommonTitleManager, switched by TittleSelector buttons, each showing
//   its tab's content; every group starts again at its default tab whenever the manager shows.
// An unknown key is logged and looked up as nothing. Main thread only.
//
//   auto read = Korvane::Settings::ReadSettingLanguages(text, file);   // at start-up
//   Korvane::Settings::SettingLanguages::Install(read.document); ...->Initialize();

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "content/items/content_reader.h"
#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/math/color.h"
#include "engine/routines/routine.h"
#include "engine/ui/ui.h"
#include "foundation/singleton.h"

namespace Korvane::Settings {

// The shared part of a group: its key, default and current index.
struct KeyedIndex {
  std::string key;
  int32_t defaultIndex = 0;
  int32_t index = 0;

  // `value` wrapped into 0 .. count - 1 (nothing for an empty group), stored when `save`.
  void SetIndex(int32_t value, std::size_t count, bool save);
};

struct Option {
  std::string key;  // the term shown for the entry
  engine::Color color = engine::Color::white;
};

struct Options : KeyedIndex {
  std::vector<Option> options;
  void SetIndex(int32_t value, bool save) { KeyedIndex::SetIndex(value, options.size(), save); }
  const Option* current() const;
};

class SettingOptions {
 public:
  static constexpr const char* kBundle = "settings/gamesettings";
  static constexpr const char* kName = "SettingOptions";

  std::vector<Options> optionsList;

  // The world's document, none before one is installed.
  static SettingOptions* instance();
  static void Install(std::shared_ptr<SettingOptions> document);

  // Each set takes its stored index, or its default (then stored).
  void Initialize();
  // Initializes, then the set of `key`; none (logged) for an unknown key.
  Options* GetOptions(const std::string& key);

 private:
  std::map<std::string, Options*> byKey_;
};

struct GamePlaySettings {
  static constexpr const char* kServer = "GAMEPLAY.SERVER";
  static constexpr const char* kAutoRepair = "GAMPLAY.AutoRepair";
  static constexpr const char* kDuringBattle = "GAMEPLAY.DuringBattle";
  static constexpr const char* kLeaveBattle = "GAMEPLAY.LeaveBattle";
  static constexpr const char* kShowMinimap = "GAMEPLAY.ShowMinimap";
  // The set's current index; 0 for a set the document does not hold.
  static int serverIndex();
  static int auto_repair_Index();
  static int during_battle_Index();
  static int leave_battle_Index();
  static int show_minimap_Index();
};

struct Language {
  std::string key;
  std::string localization_key;  // the language's name in the localization table
  bool enable = true;            // whether it gets a button
  ItemSystem::BundleAssetReference nationalFlagIcon;
  std::string displayText;
};

struct Languages : KeyedIndex {
  std::vector<Language> languages;
  engine::Color turnOnColor = engine::Color::white;
  engine::Color turnOffColor{0.5f, 0.5f, 0.5f, 1};
  int32_t defaultAUIndex = 0;
  // The button last shown as current.
  engine::Ref<engine::Button> current_Btn;

  void SetIndex(int32_t value, bool save) { KeyedIndex::SetIndex(value, languages.size(), save); }
  const Language* current() const;
  void SetCurrentButton(engine::Button* button) { current_Btn = engine::Ref<engine::Button>(button); }
  int32_t GetDefaultIndex() const { return defaultIndex; }
};

class SettingLanguages {
 public:
  static constexpr const char* kBundle = "settings/languagesettings";
  static constexpr const char* kName = "SettingLanguages";

  Languages languages;
  bool initialized = false;

  static SettingLanguages* instance();
  static void Install(std::shared_ptr<SettingLanguages> document);

  // Once: the stored choice, else the device language's entry, then the table's language.
  void Initialize();
  // Each initializes first; -1 and none (logged) for an unknown key.
  int32_t GetlanguageIndex(const std::string& key);
  const Language* GetLanguage(const std::string& key);

 private:
  std::map<std::string, int32_t> indexByKey_;
  std::map<std::string, Language> byKey_;
};

template <class T>
struct DocumentReadResult {
  std::shared_ptr<T> document;  // null when any error was found
  std::vector<LoadError> errors;
  bool ok() const { return document != nullptr; }
  std::string ErrorText() const;
};
DocumentReadResult<SettingOptions> ReadSettingOptions(const std::string& text, const std::string& file);
DocumentReadResult<SettingLanguages> ReadSettingLanguages(const std::string& text, const std::string& file);

struct Title {
  std::string TittleName;
  engine::Ref<engine::Text> titleText;
  engine::Color TurnOnColor = engine::Color::white;
  engine::Color TurnOffColor{0.5f, 0.5f, 0.5f, 1};
  engine::Ref<engine::GameObject> contentObj;

  static void DeclareFields(engine::Fields<Title>& f) {
    f.Field("TittleName", &Title::TittleName)
        .Field("titleText", &Title::titleText)
        .Field("TurnOnColor", &Title::TurnOnColor)
        .Field("TurnOffColor", &Title::TurnOffColor)
        .Field("contentObj", &Title::contentObj);
  }
};

struct Titles : KeyedIndex {
  std::vector<Title> titles;
  engine::Ref<engine::RectTransform> indicatorImage;

  void SetIndex(int32_t value, bool save) { KeyedIndex::SetIndex(value, titles.size(), save); }
  Title* current();

  static void DeclareFields(engine::Fields<Titles>& f) {
    f.Field("key", &Titles::key)
        .Field("defaultIndex", &Titles::defaultIndex)
        .Field("titles", &Titles::titles)
        .Field("indicatorImage", &Titles::indicatorImage);
  }
};

}  // namespace Korvane::Settings

namespace Korvane::UI {

class OptionSelector : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(OptionSelector, engine::Behaviour, "Korvane.UI.OptionSelector")

 public:
  std::string key;
  engine::Ref<engine::Button> prevButton, nextButton;
  engine::Ref<engine::Text> optionText;

  Settings::Options* options() const;
  int index() const;
  void Prev();
  void Next();
  void SetIndex(int index);
  void UpdateDisplay();
  void OnLocalizeEvent();

  static void DeclareFields(engine::Fields<OptionSelector>& f) {
    f.Field("key", &OptionSelector::key)
        .Field("prevButton", &OptionSelector::prevButton)
        .Field("nextButton", &OptionSelector::nextButton)
        .Field("optionText", &OptionSelector::optionText);
  }

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  std::vector<std::pair<engine::Ref<engine::Button>, engine::EventToken>> bound_;
  engine::EventToken localize_;
};

class CommonTitleManager : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(CommonTitleManager, engine::Behaviour, "Korvane.Settings.CommonTitleManager")

 public:
  std::vector<Settings::Titles> titlesList;

  static CommonTitleManager* instance();
  // None (logged) for an unknown key.
  Settings::Titles* GetTitles(const std::string& key);
  void UpdateCurrentContent(const std::string& key, bool active);
  // The indicator under the current tab's label now, placed at the end of the frame.
  void UpdateCurrentIndicator(const std::string& key);
  void RestoreDefaultContent(const std::string& key);
  // Puts the indicator under the current tab's label at once.
  void PlaceIndicator(const std::string& key);

  static void DeclareFields(engine::Fields<CommonTitleManager>& f) {
    f.Field("titlesList", &CommonTitleManager::titlesList);
  }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;

 private:
  engine::Routine PlaceAtFrameEnd(std::string key);
  std::map<std::string, Settings::Titles*> byKey_;
  engine::RoutineHandle indicator_;
};

class TittleSelector : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(TittleSelector, engine::Behaviour, "Korvane.UI.TittleSelector")

 public:
  std::string key;
  engine::Ref<engine::Button> tittleButton;
  bool hasIndicator = false;
  int32_t TittleIndex = 0;

  void CloseCurrentDisplay();
  void SetIndex();
  void UpdateDisplay();
  void InitalDisplay();

  static void DeclareFields(engine::Fields<TittleSelector>& f) {
    f.Field("key", &TittleSelector::key)
        .Field("tittleButton", &TittleSelector::tittleButton)
        .Field("hasIndicator", &TittleSelector::hasIndicator)
        .Field("TittleIndex", &TittleSelector::TittleIndex);
  }

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  engine::Routine Initial();
  engine::Ref<engine::Button> bound_;
  engine::EventToken token_;
};

}  // namespace Korvane::UI

class LanguagesSelector : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(LanguagesSelector, engine::Behaviour, "LanguagesSelector")

 public:
  std::string masterKey = "SETTING";
  std::string key;
  engine::Ref<engine::Button> languageButton;
  engine::Ref<engine::Text> languageText;

  void Setup(const std::string& entryKey, const std::string& displayStr);
  void UpdateDisplay();
  void ShutDownDisplay();
  void SetCurrentBtn();
  void SetIndex();

  static void DeclareFields(engine::Fields<LanguagesSelector>& f) {
    f.Field("masterKey", &LanguagesSelector::masterKey)
        .Field("key", &LanguagesSelector::key)
        .Field("languageButton", &LanguagesSelector::languageButton)
        .Field("languageText", &LanguagesSelector::languageText);
  }

 protected:
  void Awake() override;
  void Start() override { UpdateDisplay(); }
  void OnDestroy() override;

 private:
  engine::Ref<engine::Button> bound_;
  engine::EventToken token_;
};

class LanguageContentManager : public Korvane::Singleton<LanguageContentManager> {
  KORVANE_DECLARE_TYPE(LanguageContentManager, engine::Behaviour, "LanguageContentManager")

 public:
  engine::Ref<engine::Transform> LanguagesTray;
  engine::Ref<engine::GameObject> languageItem;

  void GenLanguageObj();

  static void DeclareFields(engine::Fields<LanguageContentManager>& f) {
    f.Field("LanguagesTray", &LanguageContentManager::LanguagesTray)
        .Field("languageItem", &LanguageContentManager::languageItem);
  }

 protected:
  void Start() override { GenLanguageObj(); }
};
