#pragma once
// Asynchronous scene loads (main thread only).
//
// SceneLoadOperation follows the frames of a load: the frame after the request its progress
// reaches 0.9 (the scene is "read") and holds there while allowSceneActivation is false; in
// a later frame with activation allowed the scene is loaded like SceneManager::LoadScene (at
// the end of that frame), and then the operation is done with progress 1. So at least one
// frame always shows 0.9, and activation never happens in the frame of the request.

#include <memory>
#include <string>
#include <string_view>

#include "engine/scene/async_operation.h"
#include "engine/scene/scene_manager.h"

namespace engine {

class SceneLoadOperation : public AsyncOperation {
 public:
  bool allowSceneActivation = true;
  const std::string& sceneName() const { return name_; }
  LoadSceneMode mode() const { return mode_; }

 private:
  friend struct SceneAsync;
  std::string name_;
  LoadSceneMode mode_ = LoadSceneMode::Single;
  long long requestFrame_ = 0;
  bool activating_ = false;
};

struct SceneAsync {
  // Null (and an error) when no scene of that name or path is registered.
  static std::shared_ptr<SceneLoadOperation> LoadSceneAsync(std::string_view name,
                                                            LoadSceneMode mode = LoadSceneMode::Single);
  struct Internal;
};

}  // namespace engine
