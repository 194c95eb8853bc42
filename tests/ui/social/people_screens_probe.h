#pragma once
// Reading and working the hub's people screens of data/ui through the probe, as a player
// would: the rows a list shows, the names on them, and their buttons.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/ui/ui.h"
#include "ui/social/friends_ui.h"
#include "ui/toolkit/probe.h"

namespace peopleprobe {

using Korvane::UI::UIProbe;

// The rows a list shows. Rows a rebuild let go leave at the end of the frame, so a list is
// read after the frame of a push.
inline std::vector<engine::GameObject*> Rows(const std::string& path) {
  std::vector<engine::GameObject*> rows;
  auto* content = UIProbe::Find(path);
  if (!content) return rows;
  for (int i = 0; i < content->transform()->childCount(); ++i) {
    engine::GameObject* row = content->transform()->GetChild(i)->gameObject();
    if (row->activeSelf()) rows.push_back(row);
  }
  return rows;
}

// The user names the list at `path` shows, in order.
inline std::vector<std::string> Names(const std::string& path) {
  std::vector<std::string> names;
  for (auto* row : Rows(path)) names.push_back(UIProbe::Read(row->transform()->Find("Username")->gameObject()).text);
  return names;
}

inline bool Click(const std::string& path) {
  auto* object = UIProbe::Find(path);
  auto* button = object ? object->GetComponent<engine::Button>() : nullptr;
  return button && button->Click();
}

// Clicks `child` of the row of `path` that shows `name`.
inline bool ClickRow(const std::string& path, const std::string& name, const std::string& child) {
  for (auto* row : Rows(path))
    if (UIProbe::Read(row->transform()->Find("Username")->gameObject()).text == name) {
      auto* target = row->transform()->Find(child);
      auto* button = target ? target->gameObject()->GetComponent<engine::Button>() : nullptr;
      return button && button->Click();
    }
  return false;
}

inline Korvane::FriendInvitationSendingUI* Form() {
  auto* object = UIProbe::Find("FriendPanel/Panel/Content/InviteForm");
  return object ? object->GetComponent<Korvane::FriendInvitationSendingUI>() : nullptr;
}

inline constexpr const char* kFriends = "FriendPanel/Panel/Content/FriendsList/Content";
inline constexpr const char* kInvitations = "FriendPanel/Panel/Content/InvitationsList/Content";
inline constexpr const char* kMembers = "TeamPanel/MainPanel/Content";
inline constexpr const char* kInvitable = "TeamPanel/InvitePanel/Content";

// Invites players nobody has, by name through the form, one after the other, until the popup
// shows `refused` (or 30 went out); every other answer must be `unknown`. `in` runs work in the
// phone's world, `waitFor` steps until a condition holds there. Gives how many went out.
inline int InviteNobodyUntilRefused(const std::function<void(const std::function<void()>&)>& in,
                                    const std::function<bool(const std::function<bool()>&)>& waitFor,
                                    const std::string& refused, const std::string& unknown) {
  int sent = 0;
  std::string shown;
  while (sent < 30 && shown != refused) {
    in([&] {
      Form()->inviteeInput.Get()->text = "Nobody" + std::to_string(sent);
      EXPECT_TRUE(Click("FriendPanel/Panel/Content/InviteForm/SendByNameButton"));
    });
    ++sent;
    if (!waitFor([] { return !Form()->sendingInvitation(); })) break;
    in([&] { shown = UIProbe::Read("FriendPanel/Panel/Popup/Content").text; });
    if (shown != refused) {
      EXPECT_EQ(shown, unknown);
    }
  }
  EXPECT_EQ(shown, refused);
  return sent;
}

}  // namespace peopleprobe
