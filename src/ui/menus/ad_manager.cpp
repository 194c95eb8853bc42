/*
 * Passes ad requests on to the current world's rewarded-video service, and the service's reports
 * on to listeners as events.
 */
#include "ui/menus/ad_manager.h"

#include "engine/core/debug.h"
#include "engine/core/world_local.h"

namespace Korvane::UI {

namespace {
// The slot shares ownership, so the bare pointer from service() is sure to be good only until
// SetService replaces or removes it.
engine::WorldLocal<std::shared_ptr<RewardedVideoService>> rewardedVideos;
}  // namespace

void AdManager::SetService(std::shared_ptr<RewardedVideoService> service) { rewardedVideos.Get() = std::move(service); }

RewardedVideoService* AdManager::service() { return rewardedVideos.Get().get(); }

bool AdManager::canShowAds() const {
  RewardedVideoService* videos = service();
  return videos && videos->IsRewardedVideoAvailable();
}

// Does nothing without a service; whether a video is ready is for canShowAds to tell and is not
// asked again here.
void AdManager::ShowVideoAds() {
  if (RewardedVideoService* videos = service()) videos->ShowRewardedVideo();
}

void AdManager::OnRewarded() { onVideoRewarded.Invoke(); }

void AdManager::OnShowFailed(const std::string& error) { engine::Debug::Log("rewarded video failed to show: " + error); }

void AdManager::OnAvailabilityChanged(bool available) { onVideoRewardAvailablityChanged.Invoke(available); }

KORVANE_DEFINE_TYPE(AdManager)

}  // namespace Korvane::UI
