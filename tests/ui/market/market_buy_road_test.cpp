// The buy road against the real master on loopback: a currency purchase end to end with the
// master's 5025 push, the buy flow's checks row by row (each proved to send exactly the
// request it should, or none), and the failures a purchase can meet.

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "client/playerdata/operations/transaction_operation.h"
#include "content/localization/localization_message_center.h"
#include "engine/core/game_object.h"
#include "gameops/economy_ops_module.h"
#include "gameops/game_ops_module.h"
#include "market_page_catalogue.h"
#include "market_test_support.h"
#include "masterserver/net/hrx.h"
#include "masterserver/net/refusal_text.h"
#include "masterserver/net/system_terms.h"
#include "playerdata/korvane_op_code.h"
#include "ui/market/market_currency_page.h"
#include "ui/market/market_dialogs.h"
#include "ui/market/market_scroll_rect_base.h"
#include "ui/toolkit/dialogs.h"
#include "ui/toolkit/system_msg_terms.h"

namespace marketbuyroadtest {
namespace {

using namespace Korvane;
using markettest::Player;
using UI::UIProbe;
namespace net = Vessik::Networking;

// One purchase request as the master read it.
struct Request {
  // These defaults match no purchase. The handler in BuyTable starts from the op code, an empty id
  // and -1, and keeps those when a packet cannot be read, so an unreadable request still lands in
  // the list but equals no expected one.
  std::int16_t opCode = 0;
  std::string id;
  int currency = -1;
  // Lets EXPECT_EQ compare whole lists of requests, so a second copy of the right request fails a
  // row just as a wrong field does.
  friend bool operator==(const Request&, const Request&) = default;
};

// An ASSERT here leaves this helper, not the test that called it: a missing object or a refused
// click is reported with its path and the caller goes on to its next line. That is also why the
// helper returns nothing.
void Click(const std::string& path) {
  engine::GameObject* object = UIProbe::Find(path);
  ASSERT_NE(object, nullptr) << path;
  ASSERT_TRUE(object->GetComponent<engine::Button>()->Click()) << path;
}

// The screens of a signed-in client: the dialogs, the goods page, the medal page and the
// currency page, over the test catalogue.
class MarketClient {
 public:
  // Runs inside client.Do, on the client whose screens it loads. The templates come first because
  // the lookups below search for their objects, and the catalogue and the hub are in place before
  // a page is turned on. A failed ASSERT leaves Load early with the remaining pointers null.
  void Load() {
    for (const char* file : {"ui/Dialogs.prefab", "ui/GameUISettingCenter.prefab", "ui/MarketDialogs.prefab",
                             "ui/MarketItemPage.prefab", "ui/MarketEventPage.prefab", "ui/MarketCurrencyPage.prefab"})
      ASSERT_TRUE(markettest::LoadTemplate(file)) << file;
    market = markettest::InstallCatalogue(markettest::kPageCatalogue);
    ASSERT_NE(market, nullptr);
    hub.Install();
    // The currency page is not turned on here. The end-to-end test does that itself, once the
    // signed-in balance has arrived and its recording hook is set.
    for (const char* root : {"MarketItemPage", "MarketEventPage"}) UIProbe::Find(root)->SetActive(true);
    goods = UIProbe::Find("MarketItemPage")->GetComponent<MarketScrollRectBase>();
    medals = UIProbe::Find("MarketEventPage")->GetComponent<MarketScrollRectBase>();
    currency = UIProbe::Find("MarketCurrencyPage")->GetComponent<MarketCurrenyUI>();
  }
  // Every dialog and notice closed, the hub's record emptied.
  void Reset() {
    // Rows share one set of screens, so a dialog left open by one row would be read as the result
    // of the next. The player's data and the page's selected item are left alone: callers set the
    // player themselves, and the refusal test relies on the selection living on from case to case.
    UI::ErrorDialog::instance()->Close();
    UI::NoticeDialog::instance()->Close();
    UI::LoadingDialog::instance()->Close();
    UI::CommonConfirmDialog::instance()->Close(-1);
    MarketPaymentMethodDialog::instance()->Close(-1);
    MarketDiamondConfirmDialog::instance()->Close(-1);
    MarketCoinConfirmDialog::instance()->Close(-1);
    MarketEventCoinConfirmDialog::instance()->Close(-1);
    UI::PurchaseNotification::instance()->panel.Get()->SetActive(false);
    // Has() must see just the calls of the coming row; an old "sound 5" would otherwise satisfy a
    // later row that made no sound.
    hub.calls.clear();
    hub.tutorial = false;
  }
  // The id has to exist in the installed catalogue, since the buy helper reads the category
  // through this pointer without a check.
  const MarketItem* Item(const std::string& id) const { return market->GetMarketItemByID(id); }

  const MarketDatabase* market = nullptr;
  MarketScrollRectBase* goods = nullptr;
  MarketScrollRectBase* medals = nullptr;
  MarketCurrenyUI* currency = nullptr;
  markettest::HubRecorder hub;
};

// The open dialog's text: "Notice", "Error", "Confirm" (the coin-page offer's question) or "".
std::string OpenDialog(std::string& text) {
  // The order of the tests decides what is reported when two dialogs are open: an error hides a
  // notice, and a notice hides the confirmation.
  if (UI::ErrorDialog::instance()->opened()) {
    text = UIProbe::Read("Dialogs/ErrorDialog/Content/Text").text;
    return "Error";
  }
  if (UI::NoticeDialog::instance()->opened()) {
    text = UIProbe::Read("Dialogs/NoticeDialog/Content/Text").text;
    return "Notice";
  }
  if (UI::CommonConfirmDialog::instance()->opened()) {
    // Title and question are joined by a bar so that one string carries both; the offer text in
    // the table is built the same way.
    text = UIProbe::Read("Dialogs/CommonConfirmDialog/Content/Title").text + "|" +
           UIProbe::Read("Dialogs/CommonConfirmDialog/Content/Question").text;
    return "Confirm";
  }
  // Clearing the text lets rows that expect no dialog compare it with an empty string, whatever
  // the caller passed in.
  text.clear();
  return "";
}

TEST(MarketBuyRoad, ACurrencyPurchaseReachesTheMasterAndTheBalanceComesBackWithItsPush) {
  // The offer, the lock and the list are declared before the fixture, so they are destroyed after
  // it. The lookup below captures them by reference and hands out the offer's address, which must
  // stay valid as long as the master can ask.
  GameOps::MarketCurrencyOffer offer;
  offer.id = "diamonds";
  offer.saleFor = InGameTransactionCurrency::Coin;
  offer.amount = 550;
  offer.currencyAmount.diamondAmount = 550;
  std::mutex lock;
  std::vector<std::string> asked;
  Testing::SessionFixture f([&](engine::GameObject& master) {
    // Stands in for the master's price list: it notes each id asked for and knows just the one
    // offer. The client's page reads its own catalogue, so the two must agree on the id "diamonds"
    // for the purchase to go through.
    master.GetComponent<GameOps::EconomyOpsModule>()->Catalog().FindCurrencyItem =
        [&](const std::string& id) -> const GameOps::MarketCurrencyOffer* {
      std::lock_guard guard(lock);
      asked.push_back(id);
      return id == offer.id ? &offer : nullptr;
    };
    // Every new record starts with 600 coins.
    master.GetComponent<GameOps::GameOpsModule>()->AddSignInRecordChange([](GameOps::GameOpsModule&, PlayerData& record) {
      // 600 coins pay for one purchase of 550 and leave 50, too few for a second; the end of the
      // test needs both facts.
      record.CurrencyData->Coin = 600;
      return static_cast<std::uint32_t>(CurrencyPart);
    });
  });
  Testing::ClientWorld& client = f.NewClient();
  ASSERT_TRUE(f.Connect(client));
  ASSERT_TRUE(f.GuestLogin(client, f.RegisterGuest(client, "Ann")).hadAccount);
  // Fixes the starting point on the client. Without it, the later wait for 50 coins would not
  // prove that the purchase took 550 away.
  ASSERT_EQ(client.Get([] { return PlayerDataManager::GetCurrencyData().coin; }), 600u);

  MarketClient screens;
  std::vector<int> recorded;
  client.Do([&] {
    screens.Load();
    // Collects the currency of each recorded purchase. The list is compared whole later, so
    // recording the same purchase twice would fail too.
    MarketServices::Get().recordPurchaseMarketCurrencyItem = [&](const MarketCurrencyItem& item,
                                                                 InGameTransactionCurrency currency) {
      EXPECT_EQ(item.id, "diamonds");
      recorded.push_back(static_cast<int>(currency));
    };
    UIProbe::Find("MarketCurrencyPage")->SetActive(true);
    // The row shows the 550 diamonds without their bonus of 50, hence 500, while the master's
    // offer carries the full 550.
    ASSERT_EQ(UIProbe::Read("MarketCurrencyPage/Content/0/GainBox/Gain").text, "500");
    Click("MarketCurrencyPage/Content/0/PurchaseButton");
    // 600 coins cover the price of 550, so the client's own check passes and the confirmation
    // opens. Nothing has been sent up to this point.
    ASSERT_TRUE(MarketDiamondConfirmDialog::instance()->opened());
    Click("MarketDialogs/MarketDiamondConfirmDialog/Content/ConfirmButton");
    // Checked in the same call as the click, because the dialog is closed again once the answer
    // has been handled, as the block after the wait expects.
    EXPECT_TRUE(UI::LoadingDialog::instance()->opened()) << "processing";
  });
  // The purchase notification is the sign that the master's answer has reached the screens. Every
  // look at it goes through client.Get, so the dialogs are touched on the client's side alone.
  ASSERT_TRUE(f.Pump([&] { return client.Get([] { return UI::PurchaseNotification::instance()->panel.Get()->activeSelf(); }); }));
  client.Do([&] {
    EXPECT_FALSE(UI::LoadingDialog::instance()->opened());
    EXPECT_FALSE(UI::ErrorDialog::instance()->opened());
    EXPECT_TRUE(screens.hub.Has("sound 4")) << "the purchase sound";
  });
  EXPECT_EQ(recorded, std::vector<int>{1}) << "coins: currency byte 1";
  {
    // The master's lookup fills this list under the same lock. Exactly one entry means that a
    // single click led to a single request.
    std::lock_guard guard(lock);
    EXPECT_EQ(asked, std::vector<std::string>{"diamonds"});
  }
  // The master's push, not the client, changes the balance.
  ASSERT_TRUE(f.Pump([&] { return client.Get([] { return PlayerDataManager::GetCurrencyData().coin == 50; }); }));
  client.Do([&] {
    // The wait above watched the coins, 600 - 550 = 50. The diamonds are read without another
    // wait, so the push has to bring both halves of the trade together.
    EXPECT_EQ(PlayerDataManager::GetCurrencyData().diamond, 550u);
    // The page now works from 50 coins: a second one is refused on the phone.
    Click("MarketCurrencyPage/Content/0/PurchaseButton");
    // 50 coins against a price of 550: the page must stop at the notice, before any confirmation.
    // No pumping is needed, as this answer comes from the cached balance.
    EXPECT_FALSE(MarketDiamondConfirmDialog::instance()->opened());
    ASSERT_TRUE(UI::NoticeDialog::instance()->opened());
    EXPECT_EQ(UIProbe::Read("Dialogs/NoticeDialog/Content/Text").text, LocalizationMessageCenter::CoinNotEnoughString());
  });
}

// The master answers every purchase with success and records it; a redeem code after each
// row proves, by its answer, that anything the row sent has arrived.
class BuyTable : public ::testing::Test {
 protected:
  // Connects and signs in first, then swaps the purchase handlers for ones that record and answer
  // but change no player record. A success in these tests therefore moves no coins and brings no
  // push.
  void SetUp() override {
    // Builds one handler per op code; the op code also selects which of the two packet types the
    // bytes are read as.
    const auto record = [this](std::int16_t op) {
      return [this, op](const net::IncommingMessagePtr& message) {
        Request request{op, "", -1};
        if (op == KorvaneOpCode::PurchaseMarketItem) {
          if (auto packet = ReadWholePacket<MarketItemTransactionPacket>(message->AsBytes()))
            request = {op, packet->marketItemID, static_cast<int>(packet->transactionCurrency)};
        } else if (auto packet = ReadWholePacket<MarketCurrencyItemTransactionPacket>(message->AsBytes())) {
          request = {op, packet->marketCurrencyItemID, static_cast<int>(packet->transactionCurrency)};
        }
        std::string code;
        {
          // The request is stored before any answer goes out, so a client that has its answer can
          // be sure the request is in the list. The refusal code is copied under the same lock,
          // and the answer is sent after the lock is released.
          std::lock_guard guard(lock);
          requests.push_back(request);
          code = refusal;
        }
        // The request is already recorded here, which lets a test see that it arrived although no
        // answer will follow.
        if (silent) return;  // never answered
        // Three answers are possible: success, a failure without any text, and a failure carrying
        // a message code for the client to translate.
        if (!refuse) message->Respond(net::ResponseStatus::Success);
        else if (code.empty()) message->Respond(net::ResponseStatus::Failed);
        else message->Respond(code, net::ResponseStatus::Failed);
      };
    };
    ASSERT_TRUE(f.Connect(client));
    ASSERT_TRUE(f.GuestLogin(client, f.RegisterGuest(client, "Ann")).hadAccount);
    f.ReplaceHandler(KorvaneOpCode::PurchaseMarketItem, record(KorvaneOpCode::PurchaseMarketItem));
    f.ReplaceHandler(KorvaneOpCode::PurchaseMarketCurrencyItem, record(KorvaneOpCode::PurchaseMarketCurrencyItem));
    // Answers with success whatever refuse and silent say, so that Settle can finish in those
    // modes as well.
    f.ReplaceHandler(KorvaneOpCode::SubmitRedeemCode, [](const net::IncommingMessagePtr& message) {
      message->Respond(net::ResponseStatus::Success);
    });
    client.Do([&] { screens.Load(); });
  }

  // Waits until everything sent so far has been answered; the requests the master read.
  std::vector<Request> Settle() {
    // The flag is atomic because the client's callback sets it while the pump reads it.
    std::atomic<bool> answered{false};
    // The sentinel travels after the row's purchase, so its answer shows that the master has
    // already read whatever the row sent. This is how a row can prove that nothing was sent
    // without waiting for some fixed time.
    client.Do([&] { TransactionOperation::SubmitRedeemCode("SENTINEL", [&](bool, const OptionalText&) { answered = true; }); });
    EXPECT_TRUE(f.Pump([&] { return answered.load(); }));
    std::lock_guard guard(lock);
    // Hands the list over and leaves an empty one behind, so each row's requests are judged on
    // their own.
    return std::exchange(requests, {});
  }

  // Must stay above the client reference, which is initialised from it; members are built in the
  // order they are declared.
  Testing::SessionFixture f;
  Testing::ClientWorld& client = f.NewClient();
  MarketClient screens;
  std::mutex lock;
  std::vector<Request> requests;
  // Set by the test and read by the handlers, so both are atomic. The refusal below is a string
  // and is guarded by the lock instead.
  std::atomic<bool> refuse{false}, silent{false};
  std::string refusal;  // the refusal's message code, none when empty
};

TEST_F(BuyTable, EachCheckShowsItsTextAndSendsExactlyTheRequestItShould) {
  using Texts = std::function<std::string()>;
  // One purchase attempt and all it may cause. Texts are functions so that they are looked up on
  // the client when the row is checked, not when the table is built. An empty request means two
  // things: nothing may reach the master and no purchase notification may show.
  struct Row {
    const char* what;
    Player player;
    bool tutorial;
    std::function<void(MarketClient&)> act;
    const char* dialog;
    Texts text;
    std::optional<Request> request;
    const char* call;  // a hub call the row must make, or ""
  };
  // Starts a purchase as the item's own page would, with event goods on the medal page and the
  // rest on the goods page, then clicks through the given buttons below MarketDialogs. The list of
  // clicks is captured by value because the lambda outlives this call inside its row.
  const auto buy = [](const char* id, std::vector<std::string> clicks = {}) {
    return [id, clicks](MarketClient& s) {
      MarketScrollRectBase* page = s.Item(id)->category == MarketItemCategory::Event ? s.medals : s.goods;
      page->BuyItem(s.Item(id));
      for (const auto& path : clicks) Click("MarketDialogs/" + path);
    };
  };
  const std::string payment = "MarketPaymentMethodDialog/Content/";
  const std::string byDiamond = payment + "DiamondButton", byCoin = payment + "CoinButton";
  const std::string diamondOk = "MarketDiamondConfirmDialog/Content/ConfirmButton";
  const std::string coinOk = "MarketCoinConfirmDialog/Content/ConfirmButton";
  const std::string medalOk = "MarketEventCoinConfirmDialog/Content/ConfirmButton";
  const Texts offer = [] {
    return LocalizationMessageCenter::NoticeString() + "|" +
           LocalizationMessageCenter::YouDonTHaveEnoughCoinsDoYouWishToProceedToCoinMarket();
  };
  const Texts none = [] { return std::string(); };
  // The order is level, diamonds, coins, medals, owned item ids. P(5, 79, 9999, 0) is thus a level
  // 5 player with 79 diamonds, one short of the 80 that buy the smg two rows later.
  const auto P = [](std::uint32_t level, std::uint32_t diamond, std::uint32_t coin, std::uint32_t medal,
                    std::vector<std::uint32_t> owned = {}) {
    Player p;
    p.level = level;
    p.diamond = diamond;
    p.coin = coin;
    p.medal = medal;
    p.owned = std::move(owned);
    return p;
  };
  const std::int16_t item = KorvaneOpCode::PurchaseMarketItem;
  // Limits are tested from both sides: 79 and 80 diamonds, 999 and 1000 coins, 39 and 40 medals,
  // with the price itself being enough. Where the chosen currency falls short by diamonds or
  // coins, the other one is plentiful, so the check must look at the currency picked. The last
  // number of a request is the currency as sent: 0 for diamonds, 1 for coins, 2 for medals.
  const Row rows[] = {
      {"owned", P(5, 999, 9999, 0, {203}), false, buy("shotgun"), "Notice",
       [] { return LocalizationMessageCenter::YouhaveOwnedTheItemAlreadyString(); }, std::nullopt, "sound 5"},
      {"level below unlock", P(1, 999, 9999, 0), false,
       [](MarketClient& s) {
         // The page hides the buy button for a level 1 player facing a level 10 item. The row then
         // calls BuyItem directly, which proves that the purchase path checks the level itself and
         // does not lean on the hidden button.
         s.goods->DisplayMarketItem(s.market->GetMarketItems(MarketItemCategory::PrimaryWeapon));
         EXPECT_EQ(UIProbe::Read("MarketItemPage/Content/5/Name").text, "LOCKED");
         EXPECT_FALSE(UIProbe::Read("MarketItemPage/Content/5/BuyButton").active) << "buy hidden";
         EXPECT_EQ(UIProbe::Read("MarketItemPage/Content/5/LockView/LockText").text, "Lv 10");
         s.goods->BuyItem(s.Item("locked"));
       },
       "Error",
       [] {
         return "LOCKED " + LocalizationMessageCenter::RequireString() + " " + LocalizationMessageCenter::LevelString() +
                " 10";
       },
       std::nullopt, "sound 1"},
      {"a missing required item", P(5, 999, 9999, 0, {121}), false, buy("needs"), "Error",
       [] { return UI::RequiresItemUnlockText({ItemDatabase::instance()->GetItemByID(130)}); }, std::nullopt, "sound 1"},
      {"diamonds one short", P(5, 79, 9999, 0), false, buy("smg", {byDiamond, diamondOk}), "Confirm", offer,
       std::nullopt, "sound 5"},
      {"coins one short", P(5, 999, 999, 0), false, buy("shotgun", {byCoin, coinOk}), "Confirm", offer, std::nullopt,
       "sound 5"},
      {"exactly enough diamonds", P(5, 80, 0, 0), false, buy("smg", {byDiamond, diamondOk}), "", none,
       Request{item, "smg", 0}, "sound 4"},
      {"exactly enough coins", P(5, 0, 1000, 0), false, buy("shotgun", {byCoin, coinOk}), "", none,
       Request{item, "shotgun", 1}, "sound 4"},
      {"medals short", P(5, 999, 9999, 39), false, buy("medal", {medalOk}), "Error",
       [] { return LocalizationMessageCenter::MedalNotEnoughString(); }, std::nullopt, "sound 5"},
      {"medals on a market item", P(5, 0, 0, 40), false, buy("medal", {medalOk}), "", none, Request{item, "medal", 2},
       "sound 4"},
      {"medals on a currency item", P(5, 999, 9999, 999), false,
       [](MarketClient& s) {
         // The currency page hides the button of an item priced in medals, so the callback is
         // called directly. The player holds 999 medals, which shows that the refusal is about the
         // method and not about the balance.
         s.currency->PurchaseCallback(s.market->GetMarketCurrencyItemByID("medalpack"));
         Click("MarketDialogs/MarketDiamondConfirmDialog/Content/ConfirmButton");
       },
       "Error", [] { return std::string("Not available"); }, std::nullopt, ""},
      {"an owned helmet in the shop tutorial", P(5, 999, 9999, 0, {410}), true, buy("helmet"), "", none, std::nullopt,
       "tutorial 22"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Reset, player, tutorial flag, action: the flag is set after Reset, which clears it, and the
    // action comes last so that it meets the complete state of its row.
    client.Do([&] {
      screens.Reset();
      markettest::SetPlayer(row.player);
      // Matters for the last row. The player owns the helmet, which outside the tutorial would
      // bring the notice of the "owned" row; here the purchase shows no dialog, sends nothing and
      // moves the tutorial on.
      screens.hub.tutorial = row.tutorial;
      row.act(screens);
    });
    // Settling before the dialogs are read also gives the purchase's own answer time to be
    // handled, so the notification and the sound are there to be checked.
    const std::vector<Request> sent = Settle();
    if (row.request) {
      EXPECT_EQ(sent, std::vector<Request>{*row.request});
    } else {
      EXPECT_TRUE(sent.empty()) << sent.size() << " sent, none expected";
    }
    client.Do([&] {
      std::string text;
      EXPECT_EQ(OpenDialog(text), row.dialog);
      EXPECT_EQ(text, row.text());
      // An empty call means that the row makes no claim about the hub, not that the hub must stay
      // silent.
      if (*row.call) {
        EXPECT_TRUE(screens.hub.Has(row.call)) << row.call;
      }
      // Every request is answered with success in this table, so the notification shows exactly
      // where a request was expected.
      EXPECT_EQ(UI::PurchaseNotification::instance()->panel.Get()->activeSelf(), row.request.has_value());
      // Comes last because accepting the offer leaves the state the checks above have read.
      if (std::string(row.dialog) == "Confirm") {
        Click("Dialogs/CommonConfirmDialog/Content/ConfirmButton");
        EXPECT_TRUE(screens.hub.Has("coin page")) << "the offer opens the coin page";
      }
    });
  }
}

TEST_F(BuyTable, ARefusedOrUnsendablePurchaseShowsItsTextAndLeavesBalancesAndSelectionAsTheyWere) {
  // 500 diamonds cover the smg's price of 80, so the phone's check passes in every case and the
  // outcome depends on the master or the connection.
  Player player;
  player.diamond = 500;
  client.Do([&] {
    // The phone's start-up hands the master's codes to the localized table.
    net::SystemTerms::SetTranslator([](std::string_view code) { return SystemMsg::GetTranslateSystemTerm(code); });
    // Gives the code a text in the table, so the first case can tell a translated refusal from the
    // bare code.
    LocalizationTable::instance().SetTerm("NEA", {"Not enough of that"});
    markettest::SetPlayer(player);
    screens.goods->DisplayMarketItem(screens.market->GetMarketItems(MarketItemCategory::PrimaryWeapon));
    // Showing the category selects its first item. This is the baseline for the check at the end
    // of each case that a failed purchase keeps the selection.
    ASSERT_EQ(screens.goods->currentSelectedItem, screens.Item("smg"));
  });
  struct Case {
    const char* what;
    const char* refusal;
    bool disconnect;
    std::string text;
    bool unanswered = false;
  };
  // The same text is expected for a refusal without a code and for a purchase that could not be
  // sent.
  const std::string unknown = client.Get([] { return LocalizationMessageCenter::GetTermTranslation(net::UnknownErrorText); });
  // The disconnecting case must stay last: nothing connects the client again, so a case after it
  // would never reach the master.
  const Case cases[] = {
      {"refused with a code", "NEA", false, "Not enough of that"},
      {"refused without a text", "", false, unknown},
      {"unanswered", "", false, client.Get([] { return LocalizationMessageCenter::GetTermTranslation("Time out"); }), true},
      {"not sendable", "", true, unknown},
  };
  refuse = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      // The handler copies this string under the same lock while it answers.
      std::lock_guard guard(lock);
      refusal = c.refusal;
    }
    if (c.disconnect) {
      client.Do([] { Vessik::MasterServer::Hrx::Connection()->Disconnect(); });
      // Waits until the game itself reports the loss, so the purchase below starts without a
      // connection and is not merely cut off on its way.
      ASSERT_TRUE(f.Pump([&] { return client.Get([] { return !KorvaneGameManager::IsConnected(); }); }));
    }
    client.Do([&] {
      screens.Reset();
      screens.goods->BuyItem(screens.Item("smg"));
      Click("MarketDialogs/MarketPaymentMethodDialog/Content/DiamondButton");
      Click("MarketDialogs/MarketDiamondConfirmDialog/Content/ConfirmButton");
    });
    // The timeout is reached by stepping the client's clock: 4 * 75 steps of 0.25 add up to 75,
    // which has to exceed the time a request may wait, without the test waiting that long.
    if (c.unanswered) {
      silent = true;
      ASSERT_TRUE(f.Pump([&] {
        std::lock_guard guard(lock);
        return !requests.empty();
      }));
      // The request's time of grace passes on the phone's clock.
      for (int quarter = 0; quarter < 4 * 75; ++quarter) client.Step(0.25);
    }
    ASSERT_TRUE(f.Pump([&] { return client.Get([] { return UI::ErrorDialog::instance()->opened(); }); }));
    // Cleared once the error has shown, so that the following case gets answers again.
    silent = false;
    client.Do([&] {
      EXPECT_EQ(UIProbe::Read("Dialogs/ErrorDialog/Content/Text").text, c.text);
      EXPECT_FALSE(UI::PurchaseNotification::instance()->panel.Get()->activeSelf());
      EXPECT_FALSE(screens.hub.Has("sound 4"));
      // The client must not take the price off in advance; a failed purchase would otherwise show
      // a balance the master never changed.
      EXPECT_EQ(PlayerDataManager::GetCurrencyData().diamond, 500u) << "the balance stays";
      EXPECT_EQ(screens.goods->currentSelectedItem, screens.Item("smg")) << "selected for another try";
      EXPECT_TRUE(UIProbe::Read("MarketItemPage/Content/0/SelectFrame").active);
    });
  }
}

TEST_F(BuyTable, APushedInventoryNamingAnItemTheContentDoesNotKnowMarksOnlyTheKnownGoods) {
  client.Do([&] {
    markettest::SetPlayer(Player{});
    screens.goods->DisplayMarketItem(screens.market->GetMarketItems(MarketItemCategory::PrimaryWeapon));
    Click("MarketItemPage/Content/1");  // SHOTGUN
    ASSERT_FALSE(UIProbe::Read("MarketItemPage/Content/1/OwnedMark").active);
  });
  // Starts from the record the client already holds, so that the part being replaced is the only
  // difference.
  PlayerData record = client.Get([] { return PlayerDataManager::playerData(); });
  // A new inventory is built instead of editing through the copied pointer, which would leave the
  // copy and its source sharing one object.
  auto inventory = std::make_shared<InventoryData>();
  // The unknown id stands first on purpose: reading must carry on past it and still reach 203, the
  // shotgun.
  inventory->items = {{99999, 0}, {203, 0}};
  record.InventoryData = inventory;
  // Just the inventory part is pushed, as the master does after a change to it.
  const auto push = GameOps::GameOpsModule::PlayerDataPush("Ann", record, InventoryPart);
  f.PushTo("Ann", push.opCode, push.data);
  // Waits on the unknown id itself. The client keeps it among the owned entries, and it is the
  // later step from ids to the content's items that leaves it out.
  ASSERT_TRUE(f.Pump([&] { return client.Get([] { return PlayerDataManager::GetOwnedItem(99999) != nullptr; }); }));
  client.Do([&] {
    EXPECT_TRUE(UIProbe::Read("MarketItemPage/Content/1/OwnedMark").active) << "the known good";
    const auto allowed = PlayerDataManager::GetAllowedItems();
    ASSERT_EQ(allowed.size(), 1u) << "the unknown item is left out";
    EXPECT_EQ(allowed[0]->GetID(), 203u);
    // The pushed ownership feeds the buy check as well as the mark on the row, so the purchase now
    // stops at the notice.
    screens.goods->BuyItem(screens.Item("shotgun"));
    EXPECT_TRUE(UI::NoticeDialog::instance()->opened()) << "owned";
  });
}

}  // namespace
}  // namespace marketbuyroadtest
