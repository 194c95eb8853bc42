#pragma once
// A video played into a render texture (headless: no frames are decoded). Play() prepares
// the clip and starts it; the host reports a clip that cannot be read with Fail(). Tests and
// the platform drive it through these calls.

#include <memory>
#include <string>

#include "engine/core/behaviour.h"
#include "engine/render/render_texture.h"

namespace engine {

class VideoPlayer : public Behaviour {
  KORVANE_DECLARE_TYPE(VideoPlayer, Behaviour, "VideoPlayer")

 public:
  std::string url;
  std::shared_ptr<RenderTexture> targetTexture;

  bool isPrepared() const { return prepared_; }
  bool isPlaying() const { return playing_; }
  void Play() { prepared_ = playing_ = true; }
  void Pause() { playing_ = false; }
  void Stop() { prepared_ = playing_ = false; }
  void Fail() { Stop(); }

  static void DeclareFields(Fields<VideoPlayer>& f) { f.Field("url", &VideoPlayer::url); }

 private:
  bool prepared_ = false;
  bool playing_ = false;
};

}  // namespace engine
