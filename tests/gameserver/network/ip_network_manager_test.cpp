// Name resolution for the phone's addresses: the family asked for, a name that does not
// resolve, and the host of a URL.

#include "gameserver/network/ip_network_manager.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/debug.h"
#include "engine/testing/driver.h"

namespace Korvane {
namespace {

TEST(IPNetworkManager, AnAddressResolvesToItselfInItsFamilyAndToNothingInTheOther) {
  std::string address;
  EXPECT_TRUE(IPNetworkManager::GetHostAddressForType("127.0.0.1", IPProtocol::IPv4, address));
  EXPECT_EQ(address, "127.0.0.1");
  EXPECT_TRUE(IPNetworkManager::GetHostAddressForType("::1", IPProtocol::IPv6, address));
  EXPECT_EQ(address, "::1");
  EXPECT_FALSE(IPNetworkManager::GetHostAddressForType("127.0.0.1", IPProtocol::IPv6, address));
  EXPECT_EQ(address, "127.0.0.1") << "the input unchanged";
  EXPECT_EQ(IPNetworkManager::GetNetworkProtocolsFromDNS("127.0.0.1"), IPProtocol::IPv4);
  EXPECT_EQ(IPNetworkManager::GetNetworkProtocolsFromDNS("::1"), IPProtocol::IPv6);
}

TEST(IPNetworkManager, ANameThatDoesNotResolveIsLoggedAndGivesTheInputBack) {
  engine::testing::TestWorld test;
  engine::World::Scope scope(test.world());
  engine::LogCapture log;
  std::string address;
  // The .invalid domain is reserved and never resolves, so this lookup fails with or without a
  // network.
  EXPECT_FALSE(IPNetworkManager::GetHostAddressForType("no-such-host.invalid", IPProtocol::IPv4, address));
  EXPECT_EQ(address, "no-such-host.invalid");
  // IPv4 is also the fallback here, the same value a real IPv4 host gives, so only the logged
  // error tells the two apart.
  EXPECT_EQ(IPNetworkManager::GetNetworkProtocolsFromDNS("no-such-host.invalid"), IPProtocol::IPv4);
  EXPECT_EQ(log.Count(engine::LogSeverity::Error, "GetHostAddressForType cannot DNS host \"no-such-host.invalid\""), 1u);
  EXPECT_EQ(log.Count(engine::LogSeverity::Error, "GetNetworkProtocolsFromDNS cannot DNS host \"no-such-host.invalid\""),
            1u);
}

TEST(IPNetworkManager, TheHostOfAUrlIsWhatComesBeforeItsPort) {
  struct Case {
    const char* url;
    const char* host;
  };
  for (const Case& c : {Case{"https://game.example.com:8080/options", "game.example.com"},
                        Case{"http://10.0.0.2:5000", "10.0.0.2"}, Case{"127.0.0.1:7777", "127.0.0.1"},
                        Case{"plain.example.com", "plain.example.com"}}) {
    EXPECT_EQ(IPNetworkManager::GetHost(c.url), c.host) << c.url;
  }
}

}  // namespace
}  // namespace Korvane
