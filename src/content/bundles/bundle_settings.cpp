/*
 * Puts authored bundle settings into effect. PreloadSettings loads its listed assets when a load
 * calls OnEnable and holds them in one list, while Initialize rebuilds the shared localization
 * table from the language sources. OnValidate normalizes the names in the authoring record. The
 * three share no state with each other.
 */
#include "content/bundles/bundle_settings.h"

#include <algorithm>
#include <cctype>

#include "content/localization/localization_table.h"
#include "engine/content/asset_bundle.h"

namespace AssetBundles {
namespace {

// A shared_ptr<void> still releases each object as its real type, so assets of different kinds can
// share one vector.
template <class T>
void Preload(const std::vector<PreloadAsset>& list, const std::string& ownBundle,
             std::vector<std::shared_ptr<void>>& into) {
  for (const PreloadAsset& entry : list) {
    const std::string& bundle = entry.assetBundleName.empty() ? ownBundle : entry.assetBundleName;
    if (auto asset = AssetBundleManager::LoadAsset<T>(bundle, entry.assetName)) into.push_back(std::move(asset));
  }
}

// Characters no file name may hold on any platform the bundles are built on.
bool NotForFileNames(unsigned char c) {
  return c < 0x20 || c == '"' || c == '<' || c == '>' || c == '|' || c == ':' || c == '*' || c == '?' || c == '\\' ||
         c == '/';
}

// With keepSlash, "UI/Main Menu?" becomes "ui/mainmenu"; without it, "uimainmenu".
std::string Clean(std::string text, bool keepSlash) {
  std::erase_if(text, [keepSlash](unsigned char c) { return c == ' ' || (NotForFileNames(c) && !(keepSlash && c == '/')); });
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

}  // namespace

void PreloadSettings::OnEnable() {
  // Starting empty keeps a repeated call from holding the same assets twice.
  preloaded_.clear();
  const std::string own = assetBundleName();
  Preload<engine::TemplateAsset>(gameObjectsPreload, own, preloaded_);
  Preload<engine::Material>(materialsPreload, own, preloaded_);
  Preload<engine::Texture2D>(texturesPreload, own, preloaded_);
  Preload<engine::Sprite>(spritesPreload, own, preloaded_);
  Preload<engine::TextAsset>(audioClipsPreload, own, preloaded_);
  Preload<engine::Shader>(shadersPreload, own, preloaded_);
}

void I2LanguageSourceSettings::Initialize() const {
  std::vector<std::string> languages;
  // The full language list must be known before any term is set, since it fixes the length and
  // order of every row.
  for (const auto& source : languageSources)
    for (const auto& language : source.languages)
      if (std::find(languages.begin(), languages.end(), language) == languages.end()) languages.push_back(language);
  auto& table = Korvane::LocalizationTable::instance();
  table.Reset(languages);
  for (const auto& source : languageSources)
    for (const auto& term : source.terms) {
      std::vector<std::string> texts(languages.size());
      // Stops at the shorter list, so missing texts stay empty. With sources [en, fr] and [fr, de]
      // the table order is en, fr, de; a term of the second source with texts x, y lands as empty,
      // x, y.
      for (std::size_t i = 0; i < source.languages.size() && i < term.texts.size(); ++i) {
        const auto at = std::find(languages.begin(), languages.end(), source.languages[i]) - languages.begin();
        texts[static_cast<std::size_t>(at)] = term.texts[i];
      }
      table.SetTerm(term.term, std::move(texts));
    }
}

void DependentAssetBundleDefinition::OnValidate() {
  assetBundleName = Clean(std::move(assetBundleName), true);
  assetBundleVariant = Clean(std::move(assetBundleVariant), false);
}

}  // namespace AssetBundles

KORVANE_DEFINE_TYPE(AssetBundles::PreloadSettings)
KORVANE_DEFINE_TYPE(AssetBundles::I2LanguageSourceSettings)
