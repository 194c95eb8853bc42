#pragma once
// Animator: plays an AnimatorController on a GameObject; every character (soldiers, monsters,
// hub avatars) is driven through one.
//
// An evaluation by dt (the engine's animation phase gives enabled animators deltaTime x
// speed; Update(dt) evaluates by exactly dt, even while disabled) runs, in this order:
//   1. per layer: the pending Play or cross-fade, then the transitions, then time; then the
//      Float parameters that clips' parameter curves drive: each starts from its default and
//      follows the layers' playing curves as bones do (by clip and layer weight), so code's
//      SetFloat on such a parameter lasts until the next evaluation;
//   2. the state behaviours' callbacks: every exit, then every enter, then the updates
//      (of the current state and, during a transition, of the next one);
//   3. clip events, by function name, to the handlers on the object's components;
//   4. root motion (deltaPosition, deltaRotation; OnAnimatorMove or applyRootMotion);
//   5. bone writes (skipped by CullUpdateTransforms while the renderers are not visible).
//
// Rules the game relies on:
// - A trigger reads true while set and not consumed; the transition that fires consumes
//   it, otherwise it stays until reset. Damped SetFloat follows Mathf::SmoothDamp.
// - Normalized time keeps growing across loops: its integer part counts loops, and 1 or
//   more means played to its end.
// - Play with normalizedTime -infinity (the default) continues a state that is already
//   current and otherwise starts it at 0; a finite time restarts the state there (any other
//   non-finite time counts as -infinity). Play and the cross-fades apply at the next
//   evaluation (Update(0) applies them at once).
// - CrossFade takes its duration as a fraction of the current state's length,
//   CrossFadeInFixedTime in seconds; fading to the current state exits and re-enters it.
// - Layer 0's weight is always 1. GetLayerIndex gives -1 for a missing name. A synced
//   layer mirrors its source layer's states and keeps only its own weight and mask, and the
//   motions it names for some of those states (played at the source state's time).
// - Reactivating the object, swapping the controller or Rebind resets the animator:
//   default states at time 0, default parameters and layer weights, new per-animator
//   behaviours (the old ones read destroyed()). Clearing enabled keeps the pose.
// - Behaviours are instanced in the controller's authored order, so their indices agree
//   across processes. A type marked SharedBetweenAnimators has one instance per controller.
// - A parameter call with an unknown hash (or one of another type) warns once per hash and
//   changes nothing; Play of an unknown state warns and changes nothing.
// - A negative or non-finite time step evaluates as 0 (states do not run backwards through
//   transitions); a negative state speed plays the state backwards, its events included.
//   Non-finite parameter values and damping times are refused; normalized times stay within
//   +-kTimeLimit, so samplers always see finite times.
// - A transition fires at most once per layer and evaluation and never interrupts itself;
//   while one runs, the any-state transitions (those listed before it, when it is one itself)
//   and those its interruption source names may replace it. An interrupted transition's pose
//   is held and faded out under the new one, so the pose does not jump. Exit transitions lead
//   to the layer's entry. Root motion comes from layer 0.
// - A transition that completes within one evaluation still delivers the events and root
//   motion of the state it left over that evaluation.

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/anim_types.h"
#include "engine/anim/animation_clip.h"
#include "engine/anim/animator_controller.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"

namespace engine {

class Animator;

// Marks a StateMachineBehaviour type of which one instance serves every animator that plays
// the same controller.
struct SharedBetweenAnimators : Attribute {};

// Code attached to states and state machines of a controller. Register a derived class with
// KORVANE_TYPE(Derived, StateMachineBehaviour, "Name") and declare its stored fields.
class StateMachineBehaviour {
  KORVANE_DECLARE_TYPE(StateMachineBehaviour, void, "StateMachineBehaviour")

 public:
  StateMachineBehaviour() = default;
  virtual ~StateMachineBehaviour() = default;
  StateMachineBehaviour(const StateMachineBehaviour&) = delete;
  StateMachineBehaviour& operator=(const StateMachineBehaviour&) = delete;

  virtual void OnStateEnter(Animator& animator, const StateSnapshot& stateInfo, int layerIndex) {
    (void)animator, (void)stateInfo, (void)layerIndex;
  }
  virtual void OnStateUpdate(Animator& animator, const StateSnapshot& stateInfo, int layerIndex) {
    (void)animator, (void)stateInfo, (void)layerIndex;
  }
  virtual void OnStateExit(Animator& animator, const StateSnapshot& stateInfo, int layerIndex) {
    (void)animator, (void)stateInfo, (void)layerIndex;
  }

  // Set when the animator that made this instance let it go (reset, controller swap,
  // destruction): holders fetch the behaviour again.
  bool destroyed() const { return destroyed_; }

  // A new instance of the registered type with its fields read from the JSON object; null
  // for an unknown type or one that is not a StateMachineBehaviour. Fields that hold assets
  // resolve through `context` (asset_reference.h).
  static std::shared_ptr<StateMachineBehaviour> CreateFromJson(std::string_view type, const Json& fields,
                                                               SerializeContext* context);

 private:
  friend class Animator;
  bool destroyed_ = false;
};

enum class AnimatorCullingMode { AlwaysAnimate = 0, CullUpdateTransforms = 1 };

// What a clip event is delivered with.
struct AnimationEventContext {
  Animator* animator = nullptr;
  const AnimationClip* clip = nullptr;
  StateSnapshot animatorStateInfo;
  int layerIndex = 0;
  float weight = 0;  // the clip's weight in the layer
};

// A component that handles clip events implements this; it returns true for the function
// names it handles. A name that no component handles warns once per animator.
class IAnimationEventHandler {
 public:
  virtual ~IAnimationEventHandler() = default;
  virtual bool OnAnimationEvent(const AnimationEvent& event, const AnimationEventContext& context) = 0;
};

// A component that takes over root motion implements this; when one exists, the animator
// calls it after each evaluation instead of moving the object itself.
class IAnimatorMoveHandler {
 public:
  virtual ~IAnimatorMoveHandler() = default;
  virtual void OnAnimatorMove() = 0;
};

class Animator : public Behaviour {
  KORVANE_DECLARE_TYPE(Animator, Behaviour, "Animator")

 public:
  static constexpr float kContinue = -std::numeric_limits<float>::infinity();
  // The largest normalized time a state reaches (in either direction).
  static constexpr float kTimeLimit = 1e8f;
  // A caller may name any number of unknown hashes (states, parameters, event handlers: a
  // peer's, a script's): the first this many of each kind get a warning each, the ones after
  // that share at most one line a second, and nothing more is kept of them.
  static constexpr std::size_t MaxWarnedHashes = 64;

  Animator();
  ~Animator() override;

  // ---- set-up
  const std::shared_ptr<const AnimatorController>& runtimeAnimatorController() const { return controller_; }
  void SetController(std::shared_ptr<const AnimatorController> controller);
  // Binds the bones again (descendants named by the bone map, inactive ones included) and
  // resets the animator.
  void Rebind();
  Transform* GetBoneTransform(HumanBodyBones bone) const;
  // The descendant name a bone binds to (default: the bone's name, "Hips" ...); applies at
  // the next Rebind.
  void SetBoneName(HumanBodyBones bone, std::string name);

  float speed = 1;
  AnimatorCullingMode cullingMode = AnimatorCullingMode::AlwaysAnimate;
  bool applyRootMotion = false;
  // Stored for the content; they change nothing.
  bool stabilizeFeet = false;
  float feetPivotActive = 0;
  // Whether any of the character's renderers is visible; the rendering side keeps it.
  bool renderersVisible() const { return renderersVisible_; }
  void SetRenderersVisible(bool visible) { renderersVisible_ = visible; }

  // ---- parameters
  float GetFloat(int32_t id) const;
  float GetFloat(std::string_view name) const { return GetFloat(StringHash(name)); }
  void SetFloat(int32_t id, float value);
  void SetFloat(std::string_view name, float value) { SetFloat(StringHash(name), value); }
  void SetFloat(int32_t id, float value, float dampTime, float deltaTime);
  void SetFloat(std::string_view name, float value, float dampTime, float deltaTime) {
    SetFloat(StringHash(name), value, dampTime, deltaTime);
  }
  int GetInteger(int32_t id) const;
  int GetInteger(std::string_view name) const { return GetInteger(StringHash(name)); }
  void SetInteger(int32_t id, int value);
  void SetInteger(std::string_view name, int value) { SetInteger(StringHash(name), value); }
  bool GetBool(int32_t id) const;
  bool GetBool(std::string_view name) const { return GetBool(StringHash(name)); }
  void SetBool(int32_t id, bool value);
  void SetBool(std::string_view name, bool value) { SetBool(StringHash(name), value); }
  void SetTrigger(int32_t id);
  void SetTrigger(std::string_view name) { SetTrigger(StringHash(name)); }
  void ResetTrigger(int32_t id);
  void ResetTrigger(std::string_view name) { ResetTrigger(StringHash(name)); }
  // The controller's parameters (empty without a controller).
  const std::vector<AnimatorControllerParameter>& parameters() const;
  int parameterCount() const { return static_cast<int>(parameters().size()); }

  // ---- layers
  int layerCount() const { return static_cast<int>(layers_.size()); }
  int GetLayerIndex(std::string_view name) const;
  std::string_view GetLayerName(int layer) const;
  float GetLayerWeight(int layer) const;
  void SetLayerWeight(int layer, float weight);  // clamped to 0..1; layer 0 stays 1

  // ---- queries (an invalid layer gives empty records)
  StateSnapshot GetCurrentStateSnapshot(int layer) const;
  StateSnapshot GetNextStateSnapshot(int layer) const;  // empty outside a transition
  bool IsInTransition(int layer) const;
  TransitionSnapshot GetTransitionSnapshot(int layer) const;
  // A state of the layer by full-path or short-name hash.
  bool HasState(int layer, int32_t stateHash) const;

  // ---- playback (layer -1: the first layer that has the state)
  void Play(int32_t stateHash, int layer = -1, float normalizedTime = kContinue);
  void Play(std::string_view state, int layer = -1, float normalizedTime = kContinue) {
    Play(StringHash(state), layer, normalizedTime);
  }
  void CrossFade(int32_t stateHash, float normalizedDuration, int layer = -1, float normalizedTimeOffset = 0);
  void CrossFade(std::string_view state, float normalizedDuration, int layer = -1, float normalizedTimeOffset = 0) {
    CrossFade(StringHash(state), normalizedDuration, layer, normalizedTimeOffset);
  }
  void CrossFadeInFixedTime(int32_t stateHash, float seconds, int layer = -1, float fixedTimeOffset = 0);
  void CrossFadeInFixedTime(std::string_view state, float seconds, int layer = -1, float fixedTimeOffset = 0) {
    CrossFadeInFixedTime(StringHash(state), seconds, layer, fixedTimeOffset);
  }
  // One evaluation by exactly deltaTime (also while disabled).
  void Update(float deltaTime);

  // ---- state behaviours, in authored order
  int behaviourCount() const { return static_cast<int>(behaviours_.size()); }
  const std::shared_ptr<StateMachineBehaviour>& GetBehaviourAt(int index) const { return behaviours_[index]; }
  template <class T>
  std::shared_ptr<T> GetBehaviour() const {
    for (const auto& b : behaviours_)
      if (auto t = std::dynamic_pointer_cast<T>(b)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<std::shared_ptr<T>> GetBehaviours() const {
    std::vector<std::shared_ptr<T>> out;
    for (const auto& b : behaviours_)
      if (auto t = std::dynamic_pointer_cast<T>(b)) out.push_back(std::move(t));
    return out;
  }

  // ---- root motion of the last evaluation (world space)
  Vector3 deltaPosition() const { return deltaPosition_; }
  Quaternion deltaRotation() const { return deltaRotation_; }

  static void DeclareFields(Fields<Animator>& f) {
    f.Field("speed", &Animator::speed)
        .Field("cullingMode", &Animator::cullingMode)
        .Field("applyRootMotion", &Animator::applyRootMotion)
        .Field("stabilizeFeet", &Animator::stabilizeFeet)
        .Field("feetPivotActive", &Animator::feetPivotActive);
  }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  enum PendingKind { kNone, kPlay, kFade };
  // A pose held from an interrupted transition: a state at a fixed time, with its share of
  // the source side of the running transition.
  struct Held {
    int state = -1;
    float time = 0;
    float weight = 0;
  };
  static constexpr int kMaxHeld = 4;
  struct Layer {
    float weight = 1;
    int current = -1;
    float currentTime = 0, currentPrev = 0, currentLength = 1;
    bool currentFresh = false;  // entered in this evaluation: its events include the start
    int next = -1;
    float nextTime = 0, nextPrev = 0, nextLength = 1;
    bool nextFresh = false;
    bool inTransition = false;
    float progress = 0, duration = 0;
    const AnimatorStateTransition* transition = nullptr;  // null for a cross-fade
    bool anyState = false;
    Held held[kMaxHeld];
    int heldCount = 0;
    float heldWeight = 0;  // the sum of the held weights
    // The state a transition completed away from in this evaluation (-1: none), with its
    // window of this evaluation, for its events and root motion.
    int left = -1;
    float leftPrev = 0, leftTime = 0, leftLength = 1, leftWeight = 0;
    bool leftFresh = false;
    bool enterPending = false;  // the state set by a reset has not been entered yet
    PendingKind pending = kNone;
    int pendingState = -1;
    float pendingTime = 0, pendingDuration = 0;
    bool pendingFixed = false;
  };
  struct Callback {
    int layer;
    int state;
    StateSnapshot snapshot;
    bool next;  // queued for the layer's next state (a transition's destination)
  };
  struct ParameterValue {
    float f = 0;
    int i = 0;
    bool b = false;
    float velocity = 0;
  };
  struct ActiveClip {
    const AnimationClip* clip;
    float weight;
    float clipTime;
    int index;  // in the controller's clips
  };

  friend struct AnimatorPass;
  void Evaluate(float deltaTime);
  void ResetState();
  void MakeBehaviours();
  void ReleaseBehaviours();
  // The hashes already warned about, one kind of name each (see MaxWarnedHashes).
  struct WarnedHashes {
    std::vector<int32_t> hashes;
    double lastOverflowLine = -1.0;
    long long overflowSinceLine = 0;
  };
  // Warns with text() about the hash unless it was told already or the bound holds the line
  // back; the text is made only when it is logged.
  template <class Text>
  void Warn(WarnedHashes& warned, int32_t hash, Text&& text) {
    if (TakeWarning(warned, hash)) LogWarning(warned, text());
  }
  bool TakeWarning(WarnedHashes& warned, int32_t hash);
  void LogWarning(WarnedHashes& warned, const std::string& text);
  int Param(int32_t id, AnimatorControllerParameterType type) const;
  int Param(int32_t id, AnimatorControllerParameterType type, bool warn);
  int SourceLayer(int layer) const;
  int FindState(int32_t stateHash, int& layer);
  void Request(int32_t stateHash, int layer, int kind, float time, float duration, bool fixed);

  // evaluation steps
  void StepLayer(int layerIndex, float dt);
  void ApplyPending(int layerIndex, bool currentEntered);
  void StartTransition(int layerIndex, const AnimatorStateTransition& t, bool anyState, bool fromDestination);
  void CompleteTransition(int layerIndex);
  const AnimatorStateTransition* FindTransition(int layerIndex, int state, float prev, float now,
                                                const AnimatorStateTransition* limit, const AnimatorStateTransition* running);
  const AnimatorStateTransition* FindAnyTransition(int layerIndex, int exclude, const AnimatorStateTransition* limit,
                                                   const AnimatorStateTransition* running);
  void HoldInterrupted(int layerIndex, bool fromDestination);
  bool ConditionsHold(const AnimatorStateTransition& t) const;
  void ConsumeTriggers(const AnimatorStateTransition& t);
  int EnterMachine(const AnimatorControllerLayer& layer, int machine);
  float MotionLength(const Motion& motion);
  bool MotionLoops(const Motion& motion) const;
  float Rate(const AnimatorStateDef& state, float length) const;
  StateSnapshot Snapshot(int layerIndex, int state, float time, float length) const;
  void QueueExit(int layerIndex, int state, float time, float length);
  void QueueEnter(int layerIndex, int state, float time, float length, bool next = false);
  void RunCallbacks();
  void RunEvents();
  void EmitEvents(int layerIndex, int state, float prev, float now, float length, bool fresh, float weight);
  void Dispatch(const AnimationEvent& event, const AnimationEventContext& context);
  void RunRootMotion();
  void RunBones();
  template <class F>
  void ForEachClip(const Motion& motion, float weight, F&& visit) const;
  // The playing clips with bone tracks (or, with `curves`, with parameter curves).
  void CollectClips(int layerIndex, std::vector<ActiveClip>& out, bool curves) const;
  void RunParameterCurves();
  void WeighSyncedTrees(int layerIndex);

  std::shared_ptr<const AnimatorController> controller_;
  std::vector<Layer> layers_;
  std::vector<ParameterValue> values_;
  std::vector<float> blendWeights_;
  std::vector<std::shared_ptr<StateMachineBehaviour>> behaviours_;
  std::vector<bool> ownsBehaviour_;  // made for this animator (not shared by the controller)
  std::vector<Callback> exits_, enters_;
  std::vector<ActiveClip> clipScratch_;
  std::vector<float> curveSums_, curveTotals_;  // per parameter
  WarnedHashes warnedParameters_, warnedStates_, warnedEvents_;
  std::vector<std::string> boneNames_;
  std::vector<Ref<Transform>> bones_;
  std::vector<Vector3> bindPositions_;
  std::vector<Quaternion> bindRotations_;
  Vector3 deltaPosition_;
  Quaternion deltaRotation_ = Quaternion::identity;
  // Each component of the object as a root-motion handler (null where it is none), found
  // again only when the object's components change: casting every component on every
  // evaluation cost more than the handlers' own calls.
  std::vector<IAnimatorMoveHandler*> moveHandlers_;
  const GameObject* moveHandlersOf_ = nullptr;
  uint32_t moveHandlersVersion_ = 0;
  bool renderersVisible_ = true;
  bool evaluating_ = false;
  bool resetOnEnable_ = false;
  bool registered_ = false;
};

}  // namespace engine
