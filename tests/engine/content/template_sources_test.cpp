// Templates kept in one file: a variant packs as its base with the changes its document names,
// a scene packs the templates it places from another bundle, and two templates with one
// network asset id are refused naming both files.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/content/bundle_archive.h"
#include "engine/content/bundle_builder.h"
#include "engine/content/bundle_test_support.h"
#include "engine/content/template_sources.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// The base that several tests share. NetworkIdentity stands first and Health second, so
// components[0] and components[1] in the expected documents depend on this order. The line breaks
// are there on purpose: a template that was packed by copying the raw text would differ from its
// compact dump.
const char* kSoldier = R"({"objects": [{"name": "Soldier", "id": 1, "components": [
  {"type": "NetworkIdentity", "fields": {"assetId": 100}},
  {"type": "Health", "fields": {"maxHealth": 100, "canRespawn": true}}],
  "children": [{"name": "Rifle", "id": 2}]}]})";

// The fixture keeps one temporary tree per test process and removes it after each test. The
// process id in the folder name lets several copies of the test binary run at once without
// deleting each other's files.
class TemplateSources : public ::testing::Test {
 protected:
  fs::path root = fs::temp_directory_path() / ("korvane-template-sources-" + std::to_string(::getpid()));
  void TearDown() override { fs::remove_all(root); }

  // The packed entries of one bundle by asset file name.
  std::map<std::string, engine::ArchiveEntry> Pack(const std::map<std::string, std::string>& files,
                                                   const std::string& bundle) {
    // PackTree writes the files under root / "data" and returns the folder that holds the bundles.
    // A test may therefore read the same source files again after packing.
    const fs::path out = bundletest::PackTree(root, files);
    engine::BundleArchive archive;
    std::string error;
    // This is an EXPECT because a fatal gtest assertion can't be used in a function that returns a
    // value. After a failed read the function goes on and returns whatever entries the archive
    // holds.
    EXPECT_TRUE(engine::BundleArchive::Read(bundletest::ReadAll(out / bundle), archive, &error)) << error;
    std::map<std::string, engine::ArchiveEntry> entries;
    // std::move is just a cast, so entry.name is still whole when the key is looked up; the
    // assignment empties it afterwards. Should two entries have one name, the later one would
    // replace the earlier.
    for (engine::ArchiveEntry& entry : archive.entries) entries[entry.name] = std::move(entry);
    return entries;
  }
};

// The variant names its base by file name within its own folder and its field changes by component
// type. It is packed as Medic.prefab, beside the untouched Soldier.prefab.
TEST_F(TemplateSources, AVariantPacksAsItsBaseWithTheNamedChanges) {
  auto entries = Pack({{"units/Soldier.prefab", kSoldier},
                       {"units/Medic.variant", R"({"base": "Soldier.prefab", "name": "Medic", "assetId": 101,
                                                   "fields": {"Health": {"maxHealth": 150}}})"}},
                      "units");
  ASSERT_EQ(entries.count("Medic.variant"), 0u) << "the override document itself is not an asset";
  // This must hold before the lookups below, because operator[] on a missing name would insert an
  // empty entry and hide the real cause.
  ASSERT_EQ(entries.count("Medic.prefab"), 1u);
  EXPECT_EQ(entries["Medic.prefab"].kind, engine::AssetKind::Template);
  // dump() without an indent writes compact JSON, and ordered_json keeps the keys in their written
  // order, so the bytes can be compared directly.
  EXPECT_EQ(entries["Soldier.prefab"].bytes, Json::parse(kSoldier).dump()) << "the base packs as written, without its layout";

  // The expected document is the base with exactly three values changed. Comparing whole documents
  // thus also proves that canRespawn, the Rifle child and the key order came through unchanged.
  Json expected = Json::parse(kSoldier);
  expected["objects"][0]["name"] = "Medic";
  expected["objects"][0]["components"][0]["fields"]["assetId"] = 101;
  expected["objects"][0]["components"][1]["fields"]["maxHealth"] = 150;
  EXPECT_EQ(Json::parse(entries["Medic.prefab"].bytes), expected) << entries["Medic.prefab"].bytes;
  EXPECT_EQ(engine::TemplateAssetId(entries["Medic.prefab"].bytes), 101);
}

// Each "place" entry gives way to the root objects of its template, at the same position in the
// same array. Here the one Hub entry becomes Ann, Lamp and Bob, since Crowd places Lamp itself,
// and the Sign lands inside Sky's children.
TEST_F(TemplateSources, AScenePacksThePlacedTemplatesInPlaceWithTheirIds) {
  // The names differ in case from the folders: "props/Signs" must find Props/Signs, and Crowd's
  // "hub" must find Hub.
  const char* scene = R"({"objects": [
    {"name": "Ground", "id": 1},
    {"place": {"assetBundleName": "Hub", "assetName": "Crowd"}},
    {"name": "Sky", "id": 2, "children": [{"place": {"assetBundleName": "props/Signs", "assetName": "Sign"}}]}]})";
  // Ann's Talk refers to object 20, which is the Lamp placed beside her. The reference holds after
  // packing only because placed objects keep their ids.
  const char* crowd = R"({"objects": [{"name": "Ann", "id": 10, "components": [{"type": "Talk", "id": 11, "fields": {"lamp": 20}}]},
    {"place": {"assetBundleName": "hub", "assetName": "Lamp"}}, {"name": "Bob", "id": 12}]})";
  const std::map<std::string, std::string> files = {
      {"scenes/Hub.scene", scene},
      {"scenes/Plain.scene", R"({"objects": [{"name": "Ground"}]})"},
      {"Hub/Crowd.prefab", crowd},
      {"Hub/Lamp.prefab", R"({"objects": [{"name": "Lamp", "id": 20}]})"},
      {"Props/Signs/Sign.prefab", R"({"objects": [{"name": "Sign", "id": 30}]})"}};
  // Just the scenes bundle is opened, so the placed objects must have been copied into the scene
  // and not left as references to the other bundles.
  auto entries = Pack(files, "scenes");
  const Json expected = Json::parse(R"({"objects": [
    {"name": "Ground", "id": 1},
    {"name": "Ann", "id": 10, "components": [{"type": "Talk", "id": 11, "fields": {"lamp": 20}}]},
    {"name": "Lamp", "id": 20},
    {"name": "Bob", "id": 12},
    {"name": "Sky", "id": 2, "children": [{"name": "Sign", "id": 30}]}]})");
  EXPECT_EQ(Json::parse(entries["Hub.scene"].bytes), expected) << entries["Hub.scene"].bytes;
  EXPECT_EQ(entries["Plain.scene"].bytes, Json::parse(files.at("scenes/Plain.scene")).dump())
      << "a scene that places nothing packs as written, without its layout";

  // The bakes and the tests read the data folder as the build packs it.
  const fs::path data = root / "data";
  // The reader is given the data folder as well as the file, since the placed templates lie
  // outside the scene's own folder. Its text must equal the packed scene.
  const engine::ContentDocument read = engine::ReadContentDocument(data, data / "scenes/Hub.scene");
  ASSERT_TRUE(read.ok) << read.error;
  EXPECT_EQ(Json::parse(read.text), expected);
}

// No build runs here: the tree is only written, and the variant is resolved while it is read.
TEST_F(TemplateSources, AVariantIsReadUnderTheTemplateNameItMakes) {
  bundletest::WriteTree(root / "data", {{"units/Soldier.prefab", kSoldier},
                                        {"units/Medic.variant", R"({"base": "Soldier.prefab", "assetId": 101})"}});
  // There is no Medic.prefab on disk. Asking for that name must find Medic.variant and apply it to
  // its base.
  const engine::ContentDocument read = engine::ReadContentDocument(root / "data", root / "data/units/Medic.prefab");
  ASSERT_TRUE(read.ok) << read.error;
  EXPECT_EQ(read.fileName, "Medic.prefab");
  EXPECT_EQ(engine::TemplateAssetId(read.text), 101);
  EXPECT_EQ(Json::parse(read.text)["objects"][0]["name"], "Soldier") << "no name given: the base's stays";
  // With neither a template nor a variant of this name, the reader reports failure through ok.
  EXPECT_FALSE(engine::ReadContentDocument(root / "data", root / "data/units/Nobody.prefab").ok);
}

// Each case is a small data tree that must fail to build, and its error must hold every listed
// fragment, normally the file at fault and the reason.
TEST_F(TemplateSources, TheBuildRefusesWhatCannotBeMade) {
  struct Case {
    std::map<std::string, std::string> files;
    std::vector<std::string> fragments;  // each in the one error
  };
  const std::string soldier = kSoldier;
  // Scout has Soldier's asset id 100 but lies in another folder, so the first case shows that ids
  // are compared across bundles.
  const std::string scout = R"({"objects": [{"name": "Scout", "components": [{"type": "NetworkIdentity", "fields": {"assetId": 100}}]}]})";
  // Some cases rest on inheritance or repetition. Medic without an "assetId" keeps Soldier's 100
  // and so clashes with its own base; Lamp placed twice brings id 20 into one scene twice; Loop
  // places itself and would never finish expanding. A variant of a variant is refused, even though
  // Medic itself is valid.
  const std::vector<Case> cases = {
      // Registration would let the later template replace the earlier one silently.
      {{{"a/Soldier.prefab", soldier}, {"b/Scout.prefab", scout}},
       {"b/Scout.prefab: the asset id 100 is ", "a/Soldier.prefab's already"}},
      {{{"a/Soldier.prefab", soldier}, {"a/Medic.variant", R"({"base": "Soldier.prefab"})"}},
       {"a/Medic.variant", "asset id 100"}},
      {{{"a/Medic.variant", R"({"base": "Soldier.prefab", "assetId": 7})"}}, {"a/Medic.variant", "cannot read"}},
      {{{"a/Medic.variant", R"({"assetId": 7})"}}, {"a/Medic.variant", "needs a \"base\""}},
      {{{"a/Soldier.prefab", soldier}, {"a/Medic.variant", R"({"base": "Soldier.prefab", "assetId": 7})"},
        {"a/Nurse.variant", R"({"base": "Medic.prefab", "assetId": 8})"}},
       {"a/Nurse.variant", "is a variant itself"}},
      {{{"a/Soldier.prefab", soldier}, {"a/Medic.variant", R"({"base": "Soldier.prefab", "assetId": 7, "fields": {"Health": {"maxHelth": 1}}})"}},
       {"a/Medic.variant", "sets no field maxHelth"}},
      {{{"a/Soldier.prefab", soldier}, {"a/Medic.variant", R"({"base": "Soldier.prefab", "assetId": 7, "fields": {"Armour": {"value": 1}}})"}},
       {"a/Medic.variant", "has no Armour"}},
      {{{"a/Soldier.prefab", soldier}, {"a/Medic.variant", R"({"base": "Soldier.prefab", "assetId": -3})"}},
       {"a/Medic.variant", "positive integer"}},
      {{{"a/Lamp.prefab", R"({"objects": [{"name": "Lamp", "id": 20}]})"},
        {"s/Hub.scene", R"({"objects": [{"place": {"assetBundleName": "a", "assetName": "Lamp"}},
                                        {"place": {"assetBundleName": "a", "assetName": "Lamp"}}]})"}},
       {"s/Hub.scene", "the id 20 of the placed Lamp is used here already"}},
      {{{"s/Hub.scene", R"({"objects": [{"place": {"assetBundleName": "nowhere", "assetName": "Lamp"}}]})"}},
       {"s/Hub.scene", "\"nowhere\", which is no bundle"}},
      {{{"a/Loop.prefab", R"({"objects": [{"place": {"assetBundleName": "a", "assetName": "Loop"}}]})"}},
       {"a/Loop.prefab", "reaches itself again"}},
      {{{"s/Hub.scene", R"({"objects": [{"place": {"assetName": "Lamp"}}]})"}}, {"s/Hub.scene", "needs \"assetBundleName\""}},
  };
  for (const Case& c : cases) {
    // The folder is emptied for each case, or files left from the one before could cause the error
    // and let a case pass for the wrong reason.
    fs::remove_all(root);
    bundletest::WriteTree(root / "data", c.files);
    const engine::BundleBuildResult result = engine::BuildBundles({root / "data", root / "out", "Android", ""});
    // The first fragment is printed to tell which case failed, as the cases carry no names.
    EXPECT_FALSE(result.ok) << c.fragments[0];
    for (const std::string& fragment : c.fragments) EXPECT_NE(result.error.find(fragment), std::string::npos) << result.error;
  }
}

}  // namespace
