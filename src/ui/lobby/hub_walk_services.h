#pragma once
// Fills in what the hub's walks and cooperative spots ask of the screens above them (the
// hub objects' HubNavigationServices and HubCooperativeServices), and the cooperative
// screens' walk to a hub place (CooperativeHubServices.gotoTarget), for the current world.
// The client calls it once at start-up. A walk's messages go to every dialogue flowchart
// of the loaded scenes.

namespace Korvane::UI {

void InstallHubWalkServices();

}  // namespace Korvane::UI
