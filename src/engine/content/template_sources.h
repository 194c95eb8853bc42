#pragma once
// The documents of a data folder that are written in terms of others, as the bundle build
// packs them, so that a template is kept in one file however many places use it:
//
// - A template variant "<Name>.variant" is packed as the template "<Name>.prefab": its base
//   template (a file of the same folder) with the root object renamed, the root's
//   NetworkIdentity given another asset id, and single fields of the root's components
//   replaced:
//
//     {"base": "PvpTestPlayer.prefab", "name": "PvpTestFemalePlayer", "assetId": 175075236,
//      "fields": {"Korvane.PlayerHealth": {"maxHealth": 120}}}
//
//   A variant cannot be the base of another, nor name a component or field its base lacks.
//
// - An entry {"place": {"assetBundleName": "<bundle>", "assetName": "<template>"}} in the
//   "objects" list of a scene or template (or of an object's "children") stands for the root
//   objects of that template of another bundle, in their order and with their ids; those ids
//   must not repeat one the including document uses. A placed template may place others,
//   but not itself.
//
// Every other file reads as it is. Errors name the file and what is wrong in it.

#include <filesystem>
#include <string>

namespace engine {

struct ContentDocument {
  bool ok = false;
  std::string fileName;  // as packed ("PvpTestFemalePlayer.prefab" for its ".variant")
  std::string text;
  std::string error;
};

// Reads `file` of the data folder `dataFolder` as the build packs it. A "<Name>.prefab" that
// does not exist is made from "<Name>.variant" beside it, so that readers of the data folder
// (the bakes, the tests) name a variant as the game does.
ContentDocument ReadContentDocument(const std::filesystem::path& dataFolder, const std::filesystem::path& file);

// The asset id of a template's NetworkIdentity (the first one, root object first); 0 when it
// has none or the text is no template.
long long TemplateAssetId(const std::string& text);

}  // namespace engine
