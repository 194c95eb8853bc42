// The minimap of data/ui/Minimap.prefab on the manual clock: where marker icons land, how
// they are pinned or faded at the edge, how fast the map turns, the compass, map switches
// and what happens without a map or a user.
#include "ui/hud/minimap_viewer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "character/player/map.h"
#include "character/player/map_marker.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/testing/driver.h"
#include "engine/ui/ui.h"
#include "hud_test_support.h"
#include "ui/toolkit/probe.h"

namespace {

using Korvane::Map;
using Korvane::MapMarker;
using Korvane::MapUser;
using Korvane::UI::MapSwitcher;
using Korvane::UI::MapViewer;

// Each test starts with a user at the origin and the viewer tracking it, but no frame has run yet,
// so a test can set sizes, headings and markers before its first step.
class MinimapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    user_ = engine::GameObject::Create("User")->AddComponent<MapUser>();
    ASSERT_TRUE(hudtest::LoadTemplate("ui/Minimap.prefab"));
    viewer_ = hudtest::At<MapViewer>("Minimap/Panel");
    ASSERT_NE(viewer_, nullptr);
    viewer_->SetMapUser(user_);
  }
  // The inspecting range is the distance shown from the centre to the middle of the longer side.
  // With range 10, a 200 x 200 panel draws 10 pixels a metre and a 300 x 200 one 15.
  void Panel(float w, float h, MapViewer::MapType type) {
    viewer_->uiRoot.Get()->sizeDelta = {w, h};
    viewer_->mapType = type;
    viewer_->mapInspectingRange = 10;
    viewer_->borderWidth = 5;
  }
  MapMarker* Marker(engine::Vector3 at) {
    auto* m = engine::GameObject::Create("Marked")->AddComponent<MapMarker>();
    m->transform()->SetPosition(at);
    m->SetActive(true);
    return m;
  }
  // A function that returns a reference cannot use the fatal ASSERT macros, so a miss is recorded
  // with ADD_FAILURE and the static entry gives the reference something that outlives the call.
  const MapViewer::MapMarkerInfo& Info(const MapMarker* m) {
    for (const auto& info : viewer_->mapMarkerInfos())
      if (info.mapMarker.Get() == m) return info;
    ADD_FAILURE() << "no info";
    static MapViewer::MapMarkerInfo none;
    return none;
  }
  engine::Vector2 At(const MapMarker* m) { return Info(m).markerRectTransform.Get()->anchoredPosition; }
  float Alpha(const MapMarker* m) { return Info(m).markerImage.Get()->color.a; }
  bool On(const MapMarker* m) { return Info(m).markerImage.Get()->enabled(); }
  void Face(engine::Vector3 forward) { user_->transform()->SetRotation(engine::Quaternion::LookRotation(forward)); }

  engine::testing::Driver d;
  MapUser* user_ = nullptr;
  MapViewer* viewer_ = nullptr;
};

TEST_F(MinimapTest, TheTemplateHoldsThePanelAndItsParts) {
  for (const char* part : {"Minimap/Panel/MapImage", "Minimap/Panel/Markers", "Minimap/Panel/OffscreenMarkers",
                           "Minimap/Panel/UserIcon", "Minimap/Panel/North", "Minimap/Panel/Fader"})
    EXPECT_TRUE(Korvane::UI::UIProbe::Read(part).found) << part;
  // No step has run here, so the render texture must exist and be on the image as soon as the
  // prefab is loaded.
  EXPECT_EQ(viewer_->mapRenderImage.Get()->renderTexture, viewer_->mapRenderTexture());
  EXPECT_EQ(viewer_->mapRenderTexture()->width, 512);
}

TEST_F(MinimapTest, HeadingUpAMarkerAheadLandsAboveTheCentre) {
  Panel(300, 200, MapViewer::MapType::Rectangular);
  Face({1, 0, 0});  // east: a marker 5 m east is 5 m ahead
  // At 15 pixels a metre the 5 m become 75 pixels. They land on y and not x because the map turns
  // with the user: east in the world is up on the panel.
  MapMarker* ahead = Marker({5, 0, 0});
  d.Steps(10);  // shown a frame after it is placed, then a tenth of a second fading in
  EXPECT_NEAR(At(ahead).x, 0, 1e-3);
  EXPECT_NEAR(At(ahead).y, 75, 1e-3);  // 5 ÷ 6.67 × 0.5 of 200
  EXPECT_TRUE(On(ahead));
  EXPECT_NEAR(Alpha(ahead), 1, 1e-4);
}

TEST_F(MinimapTest, APinnableMarkerPastTheRimIsPinnedSmaller) {
  Panel(200, 200, MapViewer::MapType::Circular);
  MapMarker* far = Marker({10, 0, 10});  // p = (0.5, 0.5)
  d.Steps(20);
  // The border of 5 pixels is 0.025 of the 200 pixel panel, so the pin radius is 0.5 - 0.025 =
  // 0.475, or 95 pixels. On the diagonal each axis takes sqrt(0.5) of that, about 67.2 pixels. The
  // unpinned place would have been 100 on both axes, about 141 from the centre.
  const float pinned = 0.475f * std::sqrt(0.5f) * 200;
  EXPECT_NEAR(At(far).x, pinned, 1e-2);
  EXPECT_NEAR(At(far).y, pinned, 1e-2);
  EXPECT_NEAR(Info(far).markerRectTransform.Get()->sizeDelta.x, 10 * 0.7f, 1e-3);
  // Pinning also moves the icon to another parent, the group for markers past the edge.
  EXPECT_EQ(Info(far).markerRectTransform.Get()->transform()->parent(), viewer_->offscreenMarkerGroup.Get()->transform());
}

TEST_F(MinimapTest, AMarkerNotAllowedOffTheEdgeFadesThenGoesAtOnce) {
  Panel(200, 200, MapViewer::MapType::Rectangular);
  // An empty mask leaves no layer whose markers may be pinned, so this marker has to fade instead.
  viewer_->allowOffscreenDisplayLayerMask = 0;
  MapMarker* m = Marker({0, 0, 0});
  // The icon must be fully faded in first, or the later check for an alpha between 0 and 1 could
  // pass on the fade in.
  d.Steps(20);
  ASSERT_TRUE(On(m));
  m->transform()->SetPosition({11, 0, 0});  // p.x 0.55
  d.Steps(2);  // the frame that finds it past the edge lets it go from the next
  EXPECT_NEAR(At(m).x, 110, 1e-3) << "fades where it is";
  EXPECT_LT(Alpha(m), 1);
  EXPECT_GT(Alpha(m), 0);
  // Still fading at 0.55, the icon is cut off at 0.65: one step takes the alpha to exactly 0,
  // where the rest of the fade would have needed several.
  m->transform()->SetPosition({13, 0, 0});  // p.x 0.65
  d.Step();
  EXPECT_FALSE(On(m));
  EXPECT_EQ(Alpha(m), 0);
}

TEST_F(MinimapTest, AHalfTurnTakesATenthOfASecondAndNoHeadingKeepsNorthUp) {
  Face({0, 0, 1});
  d.Step();
  ASSERT_NEAR(*viewer_->currentCompassYaw(), 0, 1e-3);
  Face({0, 0, -1});
  // Steps are a sixtieth of a second, so five make 0.083 s and the sixth completes the 0.1 s turn.
  // The absolute value is compared because 180 and -180 are the same heading.
  d.Steps(5);
  EXPECT_LT(std::abs(*viewer_->currentCompassYaw()), 179);
  d.Step();
  EXPECT_NEAR(std::abs(*viewer_->currentCompassYaw()), 180, 1e-2);

  // Looking straight up leaves no horizontal direction to take a yaw from. The yaw drops from 180
  // to 0 in a single step, without the six-step turn.
  user_->transform()->SetRotation(engine::Quaternion::Euler(-90, 0, 0));  // facing straight up
  d.Step();
  EXPECT_EQ(*viewer_->currentCompassYaw(), 0);
}

TEST_F(MinimapTest, TheCompassFacingEast) {
  engine::RectTransform* letters[4];
  for (auto*& letter : letters) letter = engine::GameObject::Create("Letter")->AddComponent<engine::RectTransform>();
  auto& compass = viewer_->horizontalCompass;
  compass.useHorizontalCompass = true;
  compass.scale = 2;
  compass.north = engine::Ref<engine::RectTransform>(letters[0]);
  compass.east = engine::Ref<engine::RectTransform>(letters[1]);
  compass.south = engine::Ref<engine::RectTransform>(letters[2]);
  compass.west = engine::Ref<engine::RectTransform>(letters[3]);
  Face({1, 0, 0});
  d.Step();
  // Degrees of each letter relative to the heading, in the order north, east, south, west. At
  // scale 2 they become -180, 0, 180 and 360 pixels; west, exactly behind, goes to the positive
  // side.
  const float expected[] = {-90, 0, 90, 180};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(letters[i]->anchoredPosition.x, expected[i] * 2, 1e-2) << i;
}

TEST_F(MinimapTest, MapsSwitchBehindTheFadeWhenTheUserWalksIn) {
  auto* first = engine::GameObject::Create("First")->AddComponent<Map>();
  auto* second = engine::GameObject::Create("Second")->AddComponent<Map>();
  viewer_->SetMap(first);
  // Fading to the map already shown must not leave a pending switch.
  viewer_->FadeToNextMap(first);
  EXPECT_EQ(viewer_->pendingMap(), nullptr);

  auto* switcher = engine::GameObject::Create("Switcher")->AddComponent<MapSwitcher>();
  switcher->targetMap = engine::Ref<Map>(second);
  switcher->OnUserEntered(engine::GameObject::Create("Stranger"));
  EXPECT_EQ(viewer_->pendingMap(), nullptr) << "only the user switches maps";
  switcher->OnUserEntered(user_->gameObject());
  ASSERT_EQ(viewer_->pendingMap(), second);

  d.Steps(7);  // 0.117 s
  EXPECT_EQ(viewer_->GetCurrentMap(), first);
  d.Step();  // 0.133 s: opaque
  EXPECT_EQ(viewer_->GetCurrentMap(), second);
  // The swap happens under the opaque fader; ten more steps, 0.167 s, are enough for it to clear
  // completely.
  d.Steps(10);
  EXPECT_EQ(viewer_->mapFader.Get()->color.a, 0);
}

TEST_F(MinimapTest, WithoutMapOrUserMarkersStillShowAndTheViewerFollowsItself) {
  viewer_->SetMap(nullptr);
  viewer_->SetMapUser(nullptr);
  // With no user the viewer's own position becomes the map centre, so a marker at the same spot is
  // in range.
  viewer_->transform()->SetPosition({3, 0, 4});
  MapMarker* m = Marker({3, 0, 4});
  d.Steps(3);
  EXPECT_TRUE(On(m));
  EXPECT_NEAR(viewer_->userPosition().x, 3, 1e-4);
  EXPECT_FALSE(viewer_->userIcon.Get()->enabled());

  // A destroyed marker's icon fades out, then goes.
  engine::Object::Destroy(m->gameObject());
  // The entry outlives its marker while the icon fades, which is why the list is checked after a
  // third of a second and not at once.
  d.Steps(20);
  EXPECT_TRUE(viewer_->mapMarkerInfos().empty());
}

TEST_F(MinimapTest, MarkersActiveBeforeTheViewerAreShownToo) {
  // This destroys the viewer that SetUp stored, so from here on the test uses the local pointer to
  // the new one.
  engine::Object::Destroy(viewer_->transform()->root()->gameObject());
  d.Step();
  Marker({1, 0, 1});
  Marker({2, 0, 1});
  ASSERT_TRUE(hudtest::LoadTemplate("ui/Minimap.prefab"));
  auto* viewer = hudtest::At<MapViewer>("Minimap/Panel");
  d.Step();
  EXPECT_EQ(viewer->mapMarkerInfos().size(), 2u);
  Marker({3, 0, 1});
  // No step lies between creating the third marker and this check: a running viewer adds the entry
  // as the marker becomes active.
  EXPECT_EQ(viewer->mapMarkerInfos().size(), 3u);
}

}  // namespace

namespace {

TEST_F(MinimapTest, AMarkerUnderARoofIsDimmed) {
  auto* map = engine::GameObject::Create("Map")->AddComponent<Map>();
  map->mapBoundingBox = {{0, 0, 0}, {20, 10, 20}};
  viewer_->SetMap(map);
  auto* roof = engine::GameObject::Create("Roof")->AddComponent<engine::BoxCollider>();
  roof->transform()->SetPosition({5, 4, 0});
  // The box spans x 3 to 7 and z -2 to 2 at a height of about 4 m, so it lies over the marker at x
  // 5 and well clear of the one at x -5.
  roof->size = {4, 0.5f, 4};
  MapMarker* covered = Marker({5, 0, 0});
  MapMarker* open = Marker({-5, 0, 0});
  d.Steps(20);
  EXPECT_NEAR(Alpha(covered), 0.3f, 1e-4);
  EXPECT_NEAR(Alpha(open), 1, 1e-4);
  // The check can be switched off while the map is in use, and the dimmed icon then returns to
  // full alpha.
  map->enableCeilingChecking = false;
  d.Steps(20);
  EXPECT_NEAR(Alpha(covered), 1, 1e-4);
}

TEST_F(MinimapTest, AViewerWithoutAUserFollowsTheLocalPlayer) {
  viewer_->SetMapUser(nullptr);
  auto* player = engine::GameObject::Create("LocalPlayer");
  player->transform()->SetPosition({7, 0, -2});
  Korvane::MapUser* made = Korvane::MapUser::MakeLocal(player);
  EXPECT_EQ(Korvane::MapUser::MakeLocal(player), made) << "one user per player";
  d.Step();
  // The user from SetUp still exists in the scene, yet the viewer takes the one made by MakeLocal.
  EXPECT_EQ(viewer_->user.Get(), made);
  EXPECT_NEAR(viewer_->userPosition().x, 7, 1e-4);
  EXPECT_TRUE(viewer_->userIcon.Get()->enabled());
}

}  // namespace
