#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/testing/driver.h"

namespace {

using namespace engine;

TEST(MaterialTest, PropertiesAreKeptByNameAndASecondSetReplacesTheFirst) {
  Material m;
  EXPECT_FALSE(m.HasProperty("_Gloss"));
  EXPECT_EQ(m.GetFloat("_Gloss"), 0.0f);
  EXPECT_EQ(m.GetTexture("_MainTex"), "");
  m.SetFloat("_Gloss", 0.25f);
  m.SetFloat("_Gloss", 0.75f);
  m.SetColor("_Color", Color{1, 0, 0, 1});
  m.SetTexture("_MainTex", "Camo");
  m.SetTexture("_MainTex", "Gold");
  EXPECT_EQ(m.floats.size(), 1u);
  EXPECT_FLOAT_EQ(m.GetFloat("_Gloss"), 0.75f);
  EXPECT_FLOAT_EQ(m.GetColor("_Color").r, 1.0f);
  EXPECT_EQ(m.GetTexture("_MainTex"), "Gold");
  EXPECT_EQ(m.textures.size(), 1u);
  for (const char* p : {"_Gloss", "_Color", "_MainTex"}) EXPECT_TRUE(m.HasProperty(p)) << p;
}

TEST(MaterialTest, KeywordsAreEnabledOnce) {
  Material m;
  m.EnableKeyword("_EMISSION");
  m.EnableKeyword("_EMISSION");
  EXPECT_TRUE(m.IsKeywordEnabled("_EMISSION"));
  EXPECT_EQ(m.shaderKeywords.size(), 1u);
  m.DisableKeyword("_EMISSION");
  EXPECT_FALSE(m.IsKeywordEnabled("_EMISSION"));
}

TEST(MaterialTest, ShadersAreFoundByNameOnlyWhileSomethingHoldsThem) {
  engine::testing::Driver d;
  auto shader = std::make_shared<Shader>();
  shader->name = "Korvane/Lit";
  Shader::Add(shader);
  EXPECT_EQ(Shader::Find("Korvane/Lit"), shader);
  EXPECT_FALSE(Shader::Find("Korvane/Other"));
  shader.reset();
  EXPECT_FALSE(Shader::Find("Korvane/Lit"));
}

TEST(RendererTest, SharedMaterialsAreSlotsAndSettingOneMaterialKeepsOneSlot) {
  engine::testing::Driver d;
  auto* renderer = GameObject::Create("Model")->AddComponent<MeshRenderer>();
  EXPECT_FALSE(renderer->sharedMaterial());
  auto a = std::make_shared<Material>(), b = std::make_shared<Material>();
  std::vector<std::shared_ptr<Material>> slots{a, b};
  renderer->SetSharedMaterials(slots);
  slots[0] = b;
  EXPECT_EQ(renderer->sharedMaterials()[0], a) << "the renderer keeps its own copy of the list";
  EXPECT_EQ(renderer->sharedMaterial(), a);
  renderer->SetSharedMaterial(b);
  ASSERT_EQ(renderer->sharedMaterials().size(), 1u);
  EXPECT_EQ(renderer->sharedMaterial(), b);
}

}  // namespace
