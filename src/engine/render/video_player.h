#pragma once
// A video played into a render texture (headless: no frames are decoded). Play() prepares
// the clip and starts it; the host reports a clip that cannot be read with Fail() and the
// end of the clip with ReachEnd(), which raise errorReceived and loopPointReached as the
// platform's player does. Tests and the platform drive it through these calls.
//
// Video clips that ship inside the application (not in a bundle) are the built-in clips: a
// per-world table by resource path, filled from the application's resource document.

#include <memory>
#include <string>
#include <string_view>

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/render/render_texture.h"

namespace engine {

struct VideoClip {
  std::string name;
  double length = 0;  // seconds
};

class VideoPlayer : public Behaviour {
  KORVANE_DECLARE_TYPE(VideoPlayer, Behaviour, "VideoPlayer")

 public:
  std::string url;
  std::shared_ptr<const VideoClip> clip;
  std::shared_ptr<RenderTexture> targetTexture;
  Event<VideoPlayer*, const std::string&> errorReceived;
  Event<VideoPlayer*> loopPointReached;

  bool isPrepared() const { return prepared_; }
  bool isPlaying() const { return playing_; }
  void Play() { prepared_ = playing_ = true; }
  void Pause() { playing_ = false; }
  void Stop() { prepared_ = playing_ = false; }
  void Fail(const std::string& message = "cannot read the clip") {
    Stop();
    errorReceived.Invoke(this, message);
  }
  // The clip played to its end.
  void ReachEnd() {
    playing_ = false;
    loopPointReached.Invoke(this);
  }

  static void DeclareFields(Fields<VideoPlayer>& f) { f.Field("url", &VideoPlayer::url); }

 private:
  bool prepared_ = false;
  bool playing_ = false;
};

struct BuiltInVideoClips {
  // Null when the application holds no clip at that path.
  static std::shared_ptr<const VideoClip> Load(std::string_view path);
  static void Add(const std::string& path, std::shared_ptr<const VideoClip> clip);
  // Reads the resource document: {"videoClips": [{"path": ..., "length": seconds}, ...]}.
  // False (and nothing added) for a document that is not of that form.
  static bool AddFromDocument(std::string_view json);
  // Frees a loaded clip (Resources.UnloadAsset): counted per world.
  static void Unload(const VideoClip* clip);
  static int unloadCount();
};

}  // namespace engine
