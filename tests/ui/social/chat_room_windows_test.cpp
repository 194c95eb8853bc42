// The chat-room window of data/ui over a signed-in phone's ChatRoomManager: filtered reloads,
// the cards' channel place and buttons, escaped names and a reader who scrolled up.

#include <gtest/gtest.h>

#include "client/session/chat_room_manager.h"
#include "engine/core/transform.h"
#include "masterserver/net/chat_message_packet.h"
#include "social_test_support.h"
#include "ui/social/chat_room_windows.h"
#include "ui/toolkit/probe.h"
#include "ui/toolkit/system_msg_terms.h"

namespace chatroomwindowstest {
namespace {

namespace ms = Vessik::MasterServer;
using Korvane::ChannelAlias;
using Korvane::ChatRoomManager;
using Korvane::UI::ChatRoomMessageComponent;
using Korvane::UI::ChatRoomUI;
using Korvane::UI::UIProbe;
using Strings = std::vector<std::string>;

// Ends in a slash so that a child's path can be added as it stands: with "Lines/Content" it gives
// "ChatRoomWindow/Window/Lines/Content".
constexpr const char* kWindow = "ChatRoomWindow/Window/";

// Open() has to run before the other helpers: it creates the ChatRoomManager that Line() feeds and
// loads the prefab that Click(), Cards() and Rows() search. Those helpers work on the world of the
// phone whose Do or Get is running, so the tests call them from inside such a block.
class ChatRoomWindows : public socialtest::ChatRoad {
 protected:
  // A phone in a world and a team channel of its own, and the window.
  Korvane::Testing::ClientWorld& Open() {
    auto& ann = SignedIn("Ann");
    ann.Do([] {
      engine::GameObject::Create("ChatRooms")->AddComponent<ChatRoomManager>();
      ChatRoomManager::instance()->JoinChannel("RoomWorld", ChannelAlias::World);
      ChatRoomManager::instance()->JoinChannel("RoomTeam", ChannelAlias::Team);
    });
    // JoinChannel may return before the master has answered. Waiting for both memberships means
    // the window below is loaded over a manager that already knows its channels.
    EXPECT_TRUE(f.Pump([&] {
      return ann.Get([] {
        return ChatRoomManager::instance()->IsInChannel("RoomWorld", false) &&
               ChatRoomManager::instance()->IsInChannel("RoomTeam", false);
      });
    }));
    ann.Do([] { ASSERT_TRUE(socialtest::LoadTemplate("ui/ChatRoomWindow.prefab")); });
    // One frame for the new window before a test feeds it lines or looks at its cards.
    ann.Step(0.02);
    return ann;
  }
  // Hands the packet straight to the manager, so a sender needs no phone of its own. The channel's
  // name goes into Receiver and decides the line's kind: "RoomTeam" was joined as Team, so its
  // cards read [TEAM].
  static void Line(const std::string& channel, const std::string& sender, const std::string& text) {
    ms::ChatMessagePacket packet;
    packet.Type = ms::ChatMessageType::ChannelMessage;
    packet.Receiver = channel;
    packet.Sender = sender;
    packet.Message = text;
    ChatRoomManager::instance()->MessageReceived(packet);
  }
  // False when the object is missing, has no Button, or the button itself reports that the click
  // was not taken; an expected true therefore proves the control is there and usable.
  static bool Click(const std::string& path) {
    auto* object = UIProbe::Find(std::string(kWindow) + path);
    auto* button = object ? object->GetComponent<engine::Button>() : nullptr;
    return button && button->Click();
  }
  // Goes through the children of Content in order and skips inactive ones, so a row that is hidden
  // but still in the tree does not count as a card. Needs the window loaded.
  static std::vector<ChatRoomMessageComponent*> Cards() {
    std::vector<ChatRoomMessageComponent*> cards;
    engine::Transform* content = UIProbe::Find(std::string(kWindow) + "Lines/Content")->transform();
    for (int i = 0; i < content->childCount(); ++i)
      if (auto* row = content->GetChild(i)->gameObject(); row->activeSelf())
        cards.push_back(row->GetComponent<ChatRoomMessageComponent>());
    return cards;
  }
  // Each shown card as "name [channel] message".
  static Strings Rows() {
    // Joins the raw label texts, so the zero-width spaces put in by the escaping are part of what
    // is compared.
    Strings rows;
    for (auto* card : Cards())
      rows.push_back(card->playernameText->text + " [" + card->channelText->text + "] " + card->messageText->text);
    return rows;
  }
};

// With 25 team lines and a limit of twenty, the reload starts at 25 - 20 + 1 = 6. The world line
// comes last on purpose: if the limit counted lines of all kinds, the newest twenty would be "w"
// and 7 to 25, leaving 19 team rows.
TEST_F(ChatRoomWindows, AFilterReloadsTheLastTwentyLinesOfItsKindOldestFirst) {
  auto& ann = Open();
  ann.Do([] {
    for (int i = 1; i <= 25; ++i) Line("RoomTeam", "Cid", std::to_string(i));
    Line("RoomWorld", "Dan", "w");
  });
  // A frame runs between feeding the manager and checking the cards, so the checks see the window
  // after its update. The same split of act, step and check is used after the filter click and
  // after the late world line.
  ann.Step(0.02);
  ann.Do([] {
    // 25 team lines and one world line: the limit of twenty belongs to a filter's reload and does
    // not trim what arrives while the window is shown.
    EXPECT_EQ(Rows().size(), 26U) << "a shown window keeps every arriving line";
    EXPECT_TRUE(Click("Filters/Team"));
  });
  ann.Step(0.02);
  ann.Do([] {
    const Strings rows = Rows();
    ASSERT_EQ(rows.size(), 20U);
    EXPECT_EQ(rows.front(), "Cid [TEAM] 6");
    EXPECT_EQ(rows.back(), "Cid [TEAM] 25");
    // Arrives while the Team filter is on. The count has to stay at 20 after the next step, which
    // shows that the filter holds for new lines and not just for the reload.
    Line("RoomWorld", "Dan", "not here");
  });
  ann.Step(0.02);
  ann.Do([] { EXPECT_EQ(Rows().size(), 20U); });
}

TEST_F(ChatRoomWindows, CardsShowTheAddresseeOrTheKindEscapedAndTheirButtons) {
  auto& ann = Open();
  ann.Do([] {
    auto* rooms = ChatRoomManager::instance();
    // The player's own outgoing line, put in locally without a packet. Its card shows the
    // addressee where other cards show their kind, hence "Ann [Bob] to bob".
    rooms->InvokeLocalPrivateMessage("Ann", "Bob", Vessik::MasterServer::LadderRank::Undetermined, "to bob");
    ms::ChatMessagePacket other;
    other.Type = ms::ChatMessageType::PrivateMessage;
    // Markup sits in the name and in the text, so the escaping of both labels is tested by one
    // card.
    other.Sender = "<color=red>Eve";
    other.Receiver = "Ann";
    other.Message = "<b>hi</b>";
    rooms->MessageReceived(other);
    // A third line of another kind: the Private filter must leave it out, so two cards are
    // expected below, not three.
    rooms->InvokeSystemMessage("Server down", false);
    EXPECT_TRUE(Click("Filters/Private"));
  });
  ann.Step(0.02);
  ann.Do([] {
    // The escape puts a zero-width space (U+200B) after each "<", so the label no longer reads a
    // tag while the text looks the same. In "<b>hi</b>" both the opening and the closing tag get
    // one.
    EXPECT_EQ(Rows(), (Strings{"Ann [Bob] to bob", "<\u200Bcolor=red>Eve [PRIVATE] <\u200Bb>hi<\u200B/b>"}));
    const auto cards = Cards();
    ASSERT_EQ(cards.size(), 2U);
    // Own lines have no buttons; another's may be answered and befriended.
    EXPECT_FALSE(UIProbe::Read(cards[0]->privateMsgButton->gameObject()).active);
    EXPECT_FALSE(UIProbe::Read(cards[0]->addFriendButton->gameObject()).active);
    EXPECT_TRUE(UIProbe::Read(cards[1]->privateMsgButton->gameObject()).active);
    EXPECT_TRUE(UIProbe::Read(cards[1]->addFriendButton->gameObject()).active);
    EXPECT_FALSE(UIProbe::Read(cards[1]->joinGameButton->gameObject()).active) << "no room advertised";
    // Answering privately switches the send channel to the sender.
    EXPECT_TRUE(cards[1]->privateMsgButton->Click());
    auto* window = engine::GameObject::FindObjectOfType<ChatRoomUI>();
    EXPECT_EQ(window->targetSendChannel, Korvane::ChannelFilter::PRIVATE);
    // The target keeps the sender's name as it came, without the zero-width space. The escape is
    // for labels; a name carrying it would no longer equal the player's.
    EXPECT_EQ(ChatRoomManager::instance()->privateMessageTarget().value_or(""), "<color=red>Eve");
    // A line advertising a room while the player is in a team: shown, not usable.
    Korvane::ReceivedMessage advert;
    advert.filter = Korvane::ChannelFilter::INVITE;
    advert.sender = "Cid";
    advert.message = "Metro Station";
    // A room id together with the available flag is what brings up the join button here; the
    // private line shown by this card before had no room, and its button was hidden.
    advert.matchingRoomID = 31;
    advert.matchingRoomAvailable = true;
    // The team state is set before Setup, so the card is filled while the player already counts as
    // being in a team.
    Korvane::NetworkEventListener::instance().OnRefreshTeamInfo(Korvane::TeamStatus::InTeam, 5, {{"Ann", false}}, {});
    cards[1]->Setup(advert);
    EXPECT_TRUE(UIProbe::Read(cards[1]->joinGameButton->gameObject()).active);
    EXPECT_FALSE(UIProbe::Read(cards[1]->joinGameButton->gameObject()).interactable);
    // The system kind cannot be sent to: the text stays.
    window->SetTargetSendChannel(Korvane::ChannelFilter::SYSTEM);
    window->messageInput->text = "to nobody";
    window->SendChatMessage();
    EXPECT_EQ(window->messageInput->text, "to nobody");
  });
}

// A position of 0 is the bottom of the list. The two values lie on either side of the limit for
// following: at 0.05 a new line leaves the view where it is, at 0.04 the view goes down to 0.
TEST_F(ChatRoomWindows, AReaderWhoScrolledUpStaysWhereHeIs) {
  auto& ann = Open();
  const auto position = [&] {
    return ann.Get([] {
      return UIProbe::Find(std::string(kWindow) + "Lines")->GetComponent<engine::ScrollRect>()->verticalNormalizedPosition();
    });
  };
  ann.Do([] {
    // The position is set and the line fed in the same block, so no frame comes between them that
    // could move the view first.
    UIProbe::Find(std::string(kWindow) + "Lines")->GetComponent<engine::ScrollRect>()->SetVerticalNormalizedPosition(0.05f);
    Line("RoomWorld", "Dan", "new");
  });
  ann.Step(0.02);
  EXPECT_FLOAT_EQ(position(), 0.05f);
  ann.Do([] {
    UIProbe::Find(std::string(kWindow) + "Lines")->GetComponent<engine::ScrollRect>()->SetVerticalNormalizedPosition(0.04f);
    Line("RoomWorld", "Dan", "newer");
  });
  ann.Step(0.02);
  EXPECT_FLOAT_EQ(position(), 0.0f) << "near the bottom it follows";
}

}  // namespace
}  // namespace chatroomwindowstest

namespace chatroomwindowstest {
namespace {

TEST_F(ChatRoomWindows, TheSmallBoxPicksItsFilterFromItsMenuAndShowsTheLineAlone) {
  auto& ann = Open();
  ann.Do([] {
    // Loaded beside the window that Open() brought; both are fed by the same ChatRoomManager, so
    // one Line() call serves either.
    ASSERT_TRUE(socialtest::LoadTemplate("ui/SmallChatRoom.prefab"));
    Line("RoomTeam", "<i>Cid", "go");
  });
  ann.Step(0.02);
  ann.Do([] {
    const auto read = [](const std::string& path) { return UIProbe::Read("SmallChatRoom/Box/" + path); };
    const auto click = [](const std::string& path) {
      return UIProbe::Find("SmallChatRoom/Box/" + path)->GetComponent<engine::Button>()->Click();
    };
    // The menu starts closed, a click on the current filter opens it, and a choice closes it and
    // renames the label. Two choices in a row show that the label follows the latest one.
    EXPECT_FALSE(read("FilterList").active);
    EXPECT_TRUE(click("CurrentFilter"));
    EXPECT_TRUE(read("FilterList").active);
    EXPECT_TRUE(click("FilterList/Clan"));
    EXPECT_FALSE(read("FilterList").active);
    EXPECT_EQ(read("CurrentFilter/Label").text, "Clan");
    EXPECT_TRUE(click("CurrentFilter"));
    // The team line was fed before this choice, so its row in the check below also shows that
    // picking a filter brings in earlier lines.
    EXPECT_TRUE(click("FilterList/Team"));
    EXPECT_EQ(read("CurrentFilter/Label").text, "Team");
  });
  ann.Step(0.02);
  ann.Do([] {
    engine::Transform* content = UIProbe::Find("SmallChatRoom/Box/Lines/Content")->transform();
    Strings shown;
    for (int i = 0; i < content->childCount(); ++i)
      if (auto* row = content->GetChild(i)->gameObject(); row->activeSelf())
        shown.push_back(UIProbe::Read(row->transform()->Find("Message")->gameObject()).text);
    // Without a name label the card says who, in its kind's colour.
    EXPECT_EQ(shown, Strings{"<Color=#4DCCFF>[TEAM]</Color> <\u200Bi>Cid: go"});
    // The lines' view stays stretched between the box's markers, at the bottom.
    auto* lines = UIProbe::Find("SmallChatRoom/Box/Lines");
    EXPECT_FLOAT_EQ(lines->GetComponent<engine::RectTransform>()->sizeDelta.y, 500);
    // Compared with the marker's own place rather than a number, so the check still holds when the
    // box is moved in the template.
    EXPECT_FLOAT_EQ(lines->transform()->position().y, UIProbe::Find("SmallChatRoom/Box/BottomPoint")->transform()->position().y);
    EXPECT_FLOAT_EQ(lines->GetComponent<engine::ScrollRect>()->verticalNormalizedPosition(), 0);
    // The one-label line of the box's template.
    auto* sample = UIProbe::Find("SmallChatRoom/Box/LineSample");
    // The sample is filled directly through Setup, without the manager, so its format is checked
    // apart from filters and reloads.
    sample->SetActive(true);
    auto* item = sample->GetComponent<Korvane::UI::SmallChatRoomMessageComponent>();
    Korvane::ReceivedMessage line;
    line.filter = Korvane::ChannelFilter::WORLD;
    line.sender = "<b>Eve";
    line.message = "hi";
    line.color = {1, 0, 0, 1};
    item->Setup(line);
    EXPECT_EQ(UIProbe::Read(sample).text, "[<\u200Bb>Eve]:hi");
    EXPECT_EQ(sample->GetComponent<engine::Text>()->color.r, 1);
    // Nothing but the kind changes. The sender is still set, so the missing "[name]:" in the label
    // comes from the SYSTEM kind and not from an empty name.
    line.filter = Korvane::ChannelFilter::SYSTEM;
    item->Setup(line);
    EXPECT_EQ(UIProbe::Read(sample).text, "hi");
  });
}

}  // namespace
}  // namespace chatroomwindowstest

namespace chatroomwindowstest {
namespace {

TEST_F(ChatRoomWindows, AFriendInvitationTellsItsOutcomeInTheNoticeDialog) {
  auto& ann = Open();
  // Bob needs an account for his invitation to succeed. "Nobody" is not signed in by this test,
  // which gives the refused case.
  SignedIn("Bob");
  ann.Do([] {
    ASSERT_TRUE(socialtest::LoadTemplate("ui/Dialogs.prefab"));
    // The order of these two lines fixes the cards: index 0 is Nobody, index 1 is Bob.
    Line("RoomWorld", "Nobody", "who?");
    Line("RoomWorld", "Bob", "me");
  });
  ann.Step(0.02);
  const auto notice = [&] { return ann.Get([] { return UIProbe::Read("Dialogs/NoticeDialog/Content"); }); };
  const auto text = [&] { return ann.Get([] { return UIProbe::Read("Dialogs/NoticeDialog/Content/Text").text; }); };
  ann.Do([] { EXPECT_TRUE(Cards().at(0)->addFriendButton->Click()); });
  // The outcome comes back from the master, so the notice opens some pumps after the click.
  ASSERT_TRUE(f.Pump([&] { return notice().active; }));
  const std::string refused = text();
  EXPECT_FALSE(refused.empty());
  // The wording of the refusal is left open; it has to say something, and something other than
  // success.
  EXPECT_NE(refused, "Invitation Sent");
  // The first notice must be closed before the second invitation, or the next pump would find it
  // still open and end at once with the old text.
  ann.Do([] { UIProbe::Find("Dialogs/NoticeDialog/Content/CloseButton")->GetComponent<engine::Button>()->Click(); });
  ASSERT_FALSE(notice().active);
  ann.Do([] { EXPECT_TRUE(Cards().at(1)->addFriendButton->Click()); });
  ASSERT_TRUE(f.Pump([&] { return notice().active; }));
  // Compared through the same translation the dialog's text goes through, so the test does not
  // depend on the language in use.
  EXPECT_EQ(text(), ann.Get([] { return SystemMsg::GetTranslateSystemTerm("Invitation Sent"); }));
}

}  // namespace
}  // namespace chatroomwindowstest
