#pragma once
// AdManager: the hub's one door to the phone's rewarded-video service. The service is the
// platform's (this world's RewardedVideoService, none when the platform has no video network:
// then no video is ever ready); it reports back through the three On... calls, which the
// manager turns into its events. A video shown to its end raises onVideoRewarded; one that
// could not be shown is logged and raises nothing. Main thread only.

#include <memory>
#include <string>

#include "engine/core/event.h"
#include "foundation/singleton.h"

namespace Korvane::UI {

class RewardedVideoService {
 public:
  virtual ~RewardedVideoService() = default;
  virtual bool IsRewardedVideoAvailable() = 0;
  // The outcome comes later through AdManager's On... calls.
  virtual void ShowRewardedVideo() = 0;
};

class AdManager : public Korvane::Singleton<AdManager> {
  KORVANE_DECLARE_TYPE(AdManager, engine::Behaviour, "Korvane.UI.AdManager")

 public:
  engine::Event<> onVideoRewarded;
  engine::Event<bool> onVideoRewardAvailablityChanged;

  // This world's service; none removes it.
  static void SetService(std::shared_ptr<RewardedVideoService> service);
  static RewardedVideoService* service();

  bool canShowAds() const;
  void ShowVideoAds();

  void OnRewarded();
  void OnShowFailed(const std::string& error);
  void OnAvailabilityChanged(bool available);
};

}  // namespace Korvane::UI
