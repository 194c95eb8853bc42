/*
 * Turns a record's name and description keys into current-language text and reads the base fields
 * of a record. Both getters translate the key, then fill in translated parameters through one
 * shared helper. They are const yet write mutable caches, so two threads must not call them on the
 * same record at once.
 */
#include "content/items/item.h"

#include <stdexcept>

#include "content/items/content_reader.h"
#include "content/localization/composite_format.h"
#include "content/localization/localization_table.h"
#include "engine/core/debug.h"

namespace ItemSystem {
namespace {

// Translates the parameter terms into the reused cache and formats the text; a format
// error logs and gives the fallback term.
std::string FormatWithParams(const std::string& text, const std::vector<std::string>& params,
                             std::vector<std::string>& cache, const std::string& fallback) {
  // Text without parameters skips the formatter, so any braces in it stay as written.
  if (params.empty()) return text;
  const auto& table = Korvane::LocalizationTable::instance();
  if (cache.size() != params.size()) cache.assign(params.size(), std::string());
  for (std::size_t i = 0; i < params.size(); ++i) cache[i] = table.GetTranslation(params[i]);
  try {
    return Korvane::FormatComposite(text, cache);
  } catch (const std::invalid_argument& e) {
    engine::Debug::LogError(e.what());
    return fallback;
  }
}

}  // namespace

std::string Item::itemName() const {
  std::string text = Korvane::LocalizationTable::instance().GetTranslation(itemNameKey);
  if (text.empty()) text = itemNameKey;
  _itemName = FormatWithParams(text, itemNameParams, localizedItemNameParams, itemNameKey);
  return _itemName;
}

std::string Item::description() const {
  std::string text = Korvane::LocalizationTable::instance().GetTranslation(descriptionKey);
  text = FormatWithParams(text, descriptionParams, localizedDescriptionParams, descriptionKey);
  // The fallback comes after formatting here, so the key is returned raw. itemName falls back
  // before formatting, so there an untranslated key still gets its parameters filled in.
  if (text.empty()) text = descriptionKey;
  _description = text;
  return _description;
}

std::string Item::GetAssetName() const {
  return std::string(TypeName()) + "_#" + std::to_string(id) + ".asset";
}

void Item::ReadFields(Korvane::ObjectReader& r) {
  r("id", id)("itemNameKey", itemNameKey)("itemNameParams", itemNameParams)("descriptionKey", descriptionKey)(
      "descriptionParams", descriptionParams)("icon", icon);
}

}  // namespace ItemSystem
