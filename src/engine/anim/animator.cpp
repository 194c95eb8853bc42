/*
 * Plays layered state machines over animation clips. Each evaluation steps the layers first, then
 * derives parameter curves, behaviour callbacks, clip events, root motion and bone poses from the
 * times and weights that stepping left. Parameter setters and playback requests store what a later
 * evaluation reads. Blend tree weights live in one shared array, written while a motion's length
 * is measured and read while its clips are visited, so measuring has to come first. State times
 * are normalized: 1 is one pass through the motion. A per-world pass evaluates the enabled
 * animators in each frame.
 */
#include "engine/anim/animator.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/asset_reference.h"
#include "engine/core/debug.h"
#include "engine/core/fields.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/world_local.h"
#include "engine/math/mathf.h"

namespace engine {

namespace {
// A state's time after dt at rate, kept finite and within the limit whatever the speed.
float Advance(float time, float dt, float rate) {
  // An infinite rate times a zero dt is NaN and leaves the time where it was; an overflow to
  // infinity ends at the limit instead.
  const float t = time + dt * rate;
  if (std::isnan(t)) return time;
  return std::clamp(t, -Animator::kTimeLimit, Animator::kTimeLimit);
}
}  // namespace

// ---- state machine behaviours ------------------------------------------------------------

std::shared_ptr<StateMachineBehaviour> StateMachineBehaviour::CreateFromJson(std::string_view type, const Json& fields,
                                                                             SerializeContext* context) {
  const TypeInfo* info = TypeRegistry::Find(type);
  // An unknown type, one that cannot be created and one not derived from StateMachineBehaviour all
  // give null. MakeBehaviours keeps that null in its slot.
  if (!info || !info->create || !info->IsA(StaticType())) return nullptr;
  void* object = info->create();
  if (json_io::IsObject(fields)) info->fields->Read(object, fields, context);
  // The upcast moves the pointer from the created object to its base part before the shared_ptr
  // takes ownership, so deletion goes through StateMachineBehaviour.
  return std::shared_ptr<StateMachineBehaviour>(static_cast<StateMachineBehaviour*>(info->UpcastTo(object, StaticType())));
}

// ---- the engine's animation pass ---------------------------------------------------------

// The enabled animators of a world, advanced in the animation phase of each frame in the
// order they were enabled.
struct AnimatorPass {
  // Not owned. A null entry is an animator that was removed while Run was walking the list.
  std::vector<Animator*> animators;
  World::PhaseToken token = 0;
  bool running = false;
  bool holes = false;

  static inline WorldLocal<AnimatorPass> local;

  // Walks by index and reads the size on each turn, because a callback may enable another animator
  // and make the vector reallocate. One added during the walk is still evaluated in the same
  // frame.
  void Run() {
    running = true;
    const float dt = Time::deltaTime();
    for (std::size_t i = 0; i < animators.size(); ++i) {
      Animator* a = animators[i];
      // A negative speed gives a negative step, which Evaluate raises to 0: at speed -1 the
      // animator stands still and does not play backwards.
      if (a && a->isActiveAndEnabled()) a->Evaluate(dt * a->speed);
    }
    running = false;
    if (holes) {
      std::erase(animators, nullptr);
      holes = false;
    }
  }
  void Add(Animator* a) {
    // A token of 0 stands for no callback yet, so the pass registers with the world when its first
    // animator arrives.
    if (token == 0) token = World::Current().AddPhaseCallback(FramePhase::Animation, [] { local.Get().Run(); });
    animators.push_back(a);
  }
  void Remove(Animator* a) {
    auto it = std::find(animators.begin(), animators.end(), a);
    if (it == animators.end()) return;
    // Erasing during the walk would shift the later animators down under Run's index and one would
    // miss its frame. A null keeps the positions until Run has finished.
    if (running) {
      *it = nullptr;
      holes = true;
    } else {
      animators.erase(it);
    }
  }
};

// ---- set-up --------------------------------------------------------------------------------

Animator::Animator() {
  // All per-bone arrays get their full size here, so a bone's enum value can index each of them
  // without a further size check.
  boneNames_.reserve(kHumanBoneCount);
  for (int b = 0; b < kHumanBoneCount; ++b) boneNames_.emplace_back(HumanBoneName(static_cast<HumanBodyBones>(b)));
  bones_.resize(kHumanBoneCount);
  bindPositions_.resize(kHumanBoneCount);
  bindRotations_.resize(kHumanBoneCount, Quaternion::identity);
}

Animator::~Animator() { ReleaseBehaviours(); }

void Animator::Awake() { Rebind(); }

void Animator::OnEnable() {
  if (resetOnEnable_) {
    resetOnEnable_ = false;
    Rebind();
  }
  // The flag keeps an animator from entering the pass twice, which would advance it twice a frame.
  if (!registered_) {
    AnimatorPass::local.Get().Add(this);
    registered_ = true;
  }
}

void Animator::OnDisable() {
  if (registered_) {
    AnimatorPass::local.Get().Remove(this);
    registered_ = false;
  }
  // Deactivating the object (not clearing enabled) resets the animator when it comes back.
  if (gameObject() && !gameObject()->activeInHierarchy()) resetOnEnable_ = true;
}

// The destructor releases again; by then the lists are empty and the second call does nothing.
void Animator::OnDestroy() { ReleaseBehaviours(); }

void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
  // Evaluation holds references into the controller and the layers while it calls behaviours and
  // handlers. Replacing either from such a call would leave those references dangling, so the
  // change is refused.
  if (evaluating_) {
    Debug::LogError("Animator on '" + name() + "': the controller cannot change during its own evaluation");
    return;
  }
  controller_ = std::move(controller);
  ResetState();
}

// Looks up the bones by name again and restarts the state machine, which also puts the parameters
// back to their defaults.
void Animator::Rebind() {
  if (evaluating_) {
    Debug::LogError("Animator on '" + name() + "': Rebind during its own evaluation is ignored");
    return;
  }
  for (int b = 0; b < kHumanBoneCount; ++b) {
    Transform* found = nullptr;
    if (transform()) {
      // Breadth of the rig is small: a walk over the descendants, inactive ones included.
      std::vector<Transform*> open{transform()};
      while (!open.empty() && !found) {
        Transform* t = open.back();
        open.pop_back();
        // The animator's own object is never taken as a bone, even if its name matches.
        if (t != transform() && t->gameObject()->name() == boneNames_[b]) {
          found = t;
          break;
        }
        // Pushed last to first, so the first child is popped first. The walk goes depth first in
        // hierarchy order, and among objects with the same name the first one met wins.
        for (int c = t->childCount() - 1; c >= 0; --c) open.push_back(t->GetChild(c));
      }
    }
    // The rest pose is read when a bone is first bound, not again from an animated pose.
    const bool fresh = found && bones_[b].Get() != found;
    bones_[b] = found;
    if (fresh) {
      bindPositions_[b] = found->localPosition();
      bindRotations_[b] = found->localRotation();
    }
  }
  ResetState();
}

Transform* Animator::GetBoneTransform(HumanBodyBones bone) const {
  const int b = static_cast<int>(bone);
  return b >= 0 && b < kHumanBoneCount ? bones_[b].Get() : nullptr;
}

// Changes only the name to look for; the bone stays bound as it is until the next Rebind.
void Animator::SetBoneName(HumanBodyBones bone, std::string boneName) {
  const int b = static_cast<int>(bone);
  if (b >= 0 && b < kHumanBoneCount) boneNames_[b] = std::move(boneName);
}

// Marks the behaviours this animator owns as destroyed before letting go of them, since someone
// else may still hold a pointer to one. Instances shared through the controller are not marked,
// because they outlast this animator's use of them.
void Animator::ReleaseBehaviours() {
  for (std::size_t i = 0; i < behaviours_.size(); ++i)
    if (ownsBehaviour_[i] && behaviours_[i]) behaviours_[i]->destroyed_ = true;
  behaviours_.clear();
  ownsBehaviour_.clear();
}

void Animator::MakeBehaviours() {
  ReleaseBehaviours();
  if (!controller_) return;
  behaviours_.reserve(controller_->behaviours.size());
  // One slot per definition, in the controller's order, even when creation fails: states refer to
  // behaviours by index into this list.
  for (const StateMachineBehaviourDef& def : controller_->behaviours) {
    behaviours_.push_back(def.shared ? def.sharedInstance
                                     : StateMachineBehaviour::CreateFromJson(def.type, *def.fields, def.assets.get()));
    ownsBehaviour_.push_back(!def.shared);
  }
}

// Returns everything to the start of the controller. The order matters: entering a machine tests
// conditions on values_, and measuring a motion writes into blendWeights_, so both are filled
// before the layers are set up.
void Animator::ResetState() {
  MakeBehaviours();
  layers_.clear();
  values_.clear();
  blendWeights_.clear();
  deltaPosition_ = Vector3::zero;
  deltaRotation_ = Quaternion::identity;
  if (!controller_) return;
  const AnimatorController& c = *controller_;
  values_.resize(c.parameters.size());
  for (std::size_t i = 0; i < c.parameters.size(); ++i) {
    values_[i].f = c.parameters[i].defaultFloat;
    values_[i].i = c.parameters[i].defaultInt;
    values_[i].b = c.parameters[i].defaultBool;
  }
  blendWeights_.assign(static_cast<std::size_t>(c.weightSlots), 0.0f);
  curveSums_.assign(c.parameters.size(), 0.0f);
  curveTotals_.assign(c.parameters.size(), 0.0f);
  layers_.resize(c.layers.size());
  for (std::size_t i = 0; i < c.layers.size(); ++i) {
    Layer& l = layers_[i];
    // The base layer has weight 1 whatever the asset says.
    l.weight = i == 0 ? 1.0f : c.layers[i].defaultWeight;
    // A synced layer plays no states of its own; queries and poses read its source layer's slot
    // instead.
    if (c.layers[i].syncedLayerIndex >= 0) continue;
    l.current = EnterMachine(c.layers[i], 0);
    l.currentLength = MotionLength(c.layers[i].states[l.current].motion);
    l.currentFresh = true;
    // The enter callback waits for the first step, so a Play issued before then can replace this
    // state without it ever being entered.
    l.enterPending = true;
  }
  // Room set aside ahead of the frames: two layers get 16 entries in each list. A step that queues
  // more still grows them.
  exits_.reserve(4 * layers_.size() + 8);
  enters_.reserve(4 * layers_.size() + 8);
  clipScratch_.reserve(32);
}

// ---- parameters ----------------------------------------------------------------------------

const std::vector<AnimatorControllerParameter>& Animator::parameters() const {
  // The function returns a reference, so the case without a controller needs an empty list that
  // outlives the call.
  static const std::vector<AnimatorControllerParameter> kNone;
  return controller_ ? controller_->parameters : kNone;
}

// Says whether a hash may be reported now. Each hash passes once until MaxWarnedHashes are stored;
// later ones share a limit of one line a second, and those held back are counted. Ten unknown
// hashes within half a second of an overflow line print nothing and add 10 to the count.
bool Animator::TakeWarning(WarnedHashes& warned, int32_t hash) {
  if (std::find(warned.hashes.begin(), warned.hashes.end(), hash) != warned.hashes.end()) return false;
  if (warned.hashes.size() < MaxWarnedHashes) {
    warned.hashes.push_back(hash);
    return true;
  }
  ++warned.overflowSinceLine;
  const double now = Time::realtimeSinceStartupAsDouble();
  if (warned.lastOverflowLine >= 0.0 && now - warned.lastOverflowLine < 1.0) return false;
  warned.lastOverflowLine = now;
  return true;
}

void Animator::LogWarning(WarnedHashes& warned, const std::string& text) {
  std::string line = "Animator on '" + name() + "': " + text;
  // The count goes into the next line that is written and starts again from zero, so held-back
  // warnings still show up as a number.
  if (warned.overflowSinceLine > 0) {
    line += " (" + std::to_string(warned.overflowSinceLine) + " such since the last line; past " +
            std::to_string(MaxWarnedHashes) + " hashes they are not told one by one)";
    warned.overflowSinceLine = 0;
  }
  Debug::LogWarning(line);
}

// Finds a parameter's index by hash and type. A parameter of another type counts as missing, so
// asking for a Float as an Int gives -1.
int Animator::Param(int32_t id, AnimatorControllerParameterType type) const {
  if (!controller_) return -1;
  const int i = controller_->FindParameter(id);
  return i >= 0 && controller_->parameters[i].type == type ? i : -1;
}

int Animator::Param(int32_t id, AnimatorControllerParameterType type, bool warn) {
  // The cast selects the const lookup above; this overload only adds the warning.
  const int i = static_cast<const Animator*>(this)->Param(id, type);
  if (i < 0 && warn) Warn(warnedParameters_, id, [&] { return "no parameter of that type with hash " + std::to_string(id); });
  return i;
}

float Animator::GetFloat(int32_t id) const {
  const int i = Param(id, AnimatorControllerParameterType::Float);
  // Looked up a second time only to warn. The cast is needed because the list of reported hashes
  // belongs to the animator, while the getter is const; the parameter itself does not change.
  if (i < 0) const_cast<Animator*>(this)->Param(id, AnimatorControllerParameterType::Float, true);
  return i < 0 ? 0.0f : values_[i].f;
}
void Animator::SetFloat(int32_t id, float value) {
  // A NaN or infinite value is dropped and the old one stays, so no such number reaches the blend
  // weights or state times from here.
  if (int i = Param(id, AnimatorControllerParameterType::Float, true); i >= 0 && std::isfinite(value)) values_[i].f = value;
}
// Moves the value towards the target over repeated calls. The speed of approach is kept with the
// parameter between calls, so a caller repeats this every frame with that frame's deltaTime.
void Animator::SetFloat(int32_t id, float value, float dampTime, float deltaTime) {
  const int i = Param(id, AnimatorControllerParameterType::Float, true);
  if (i < 0 || !std::isfinite(value) || !std::isfinite(dampTime) || !std::isfinite(deltaTime)) return;
  ParameterValue& v = values_[i];
  if (dampTime <= 0) {
    v.f = value;
    v.velocity = 0;
    return;
  }
  float velocity = v.velocity;
  const float damped = Mathf::SmoothDamp(v.f, value, velocity, dampTime, Mathf::Infinity, std::max(0.0f, deltaTime));
  if (std::isfinite(damped) && std::isfinite(velocity)) {
    v.f = damped;
    v.velocity = velocity;
  } else {
    // A damping time too small to divide by: the value arrives at once.
    v.f = value;
    v.velocity = 0;
  }
}
int Animator::GetInteger(int32_t id) const {
  const int i = Param(id, AnimatorControllerParameterType::Int);
  if (i < 0) const_cast<Animator*>(this)->Param(id, AnimatorControllerParameterType::Int, true);
  return i < 0 ? 0 : values_[i].i;
}
void Animator::SetInteger(int32_t id, int value) {
  if (int i = Param(id, AnimatorControllerParameterType::Int, true); i >= 0) values_[i].i = value;
}
bool Animator::GetBool(int32_t id) const {
  int i = Param(id, AnimatorControllerParameterType::Bool);
  // A set trigger reads as true here, although SetBool refuses triggers.
  if (i < 0) i = Param(id, AnimatorControllerParameterType::Trigger);
  if (i < 0) const_cast<Animator*>(this)->Param(id, AnimatorControllerParameterType::Bool, true);
  return i >= 0 && values_[i].b;
}
void Animator::SetBool(int32_t id, bool value) {
  if (int i = Param(id, AnimatorControllerParameterType::Bool, true); i >= 0) values_[i].b = value;
}
// The trigger stays set until a transition that tests it is taken, ResetTrigger clears it or the
// state machine is reset; it does not lapse at the end of a frame.
void Animator::SetTrigger(int32_t id) {
  if (int i = Param(id, AnimatorControllerParameterType::Trigger, true); i >= 0) values_[i].b = true;
}
void Animator::ResetTrigger(int32_t id) {
  if (int i = Param(id, AnimatorControllerParameterType::Trigger, true); i >= 0) values_[i].b = false;
}

// ---- layers and queries ----------------------------------------------------------------------

int Animator::GetLayerIndex(std::string_view layerName) const {
  if (!controller_) return -1;
  for (std::size_t i = 0; i < controller_->layers.size(); ++i)
    if (controller_->layers[i].name == layerName) return static_cast<int>(i);
  return -1;
}

// The view points into the controller's own string, so it must not be kept beyond a change of
// controller.
std::string_view Animator::GetLayerName(int layer) const {
  return layer >= 0 && layer < layerCount() ? std::string_view(controller_->layers[layer].name) : std::string_view();
}

float Animator::GetLayerWeight(int layer) const {
  if (layer == 0 && layerCount() > 0) return 1;
  return layer > 0 && layer < layerCount() ? layers_[layer].weight : 0.0f;
}

// Layer 0 is refused because its weight is fixed at 1; other weights are held to 0 .. 1.
void Animator::SetLayerWeight(int layer, float weight) {
  if (layer <= 0 || layer >= layerCount() || !std::isfinite(weight)) return;
  layers_[layer].weight = Mathf::Clamp01(weight);
}

// Needs a controller and a valid layer, which the callers check first. It follows a single link,
// so the source is expected to be a layer that plays its own states.
int Animator::SourceLayer(int layer) const {
  const int synced = controller_->layers[layer].syncedLayerIndex;
  return synced >= 0 ? synced : layer;
}

// Copies a state's description together with the time and length given, so the result stays valid
// when the layer moves on. Speed and the parameter's multiplier are reported apart; only Rate
// combines them.
StateSnapshot Animator::Snapshot(int layerIndex, int state, float time, float length) const {
  StateSnapshot s;
  if (state < 0) return s;
  const AnimatorStateDef& def = controller_->layers[layerIndex].states[state];
  s.fullPathHash = def.fullPathHash;
  s.shortNameHash = def.nameHash;
  s.tagHash = def.tagHash;
  s.normalizedTime = time;
  s.length = length;
  s.speed = def.speed;
  s.speedMultiplier = def.speedParameter >= 0 ? values_[def.speedParameter].f : 1.0f;
  s.loop = MotionLoops(def.motion);
  return s;
}

StateSnapshot Animator::GetCurrentStateSnapshot(int layer) const {
  if (layer < 0 || layer >= layerCount()) return {};
  const int src = SourceLayer(layer);
  const Layer& l = layers_[src];
  return Snapshot(src, l.current, l.currentTime, l.currentLength);
}

StateSnapshot Animator::GetNextStateSnapshot(int layer) const {
  if (layer < 0 || layer >= layerCount()) return {};
  const int src = SourceLayer(layer);
  const Layer& l = layers_[src];
  return l.inTransition ? Snapshot(src, l.next, l.nextTime, l.nextLength) : StateSnapshot{};
}

bool Animator::IsInTransition(int layer) const {
  return layer >= 0 && layer < layerCount() && layers_[SourceLayer(layer)].inTransition;
}

TransitionSnapshot Animator::GetTransitionSnapshot(int layer) const {
  // This also turns away a layer out of range, so the lookups below need no check of their own.
  if (!IsInTransition(layer)) return {};
  const Layer& l = layers_[SourceLayer(layer)];
  return {Mathf::Clamp01(l.progress), l.duration, l.anyState};
}

bool Animator::HasState(int layer, int32_t stateHash) const {
  if (layer < 0 || layer >= layerCount()) return false;
  for (const AnimatorStateDef& s : controller_->layers[SourceLayer(layer)].states)
    if (s.fullPathHash == stateHash || s.nameHash == stateHash) return true;
  return false;
}

// ---- playback requests -----------------------------------------------------------------------

int Animator::FindState(int32_t stateHash, int& layer) {
  // A negative layer searches all of them in order and writes the one found back to the caller.
  // Full paths and short names both match, so a short name used twice gives the first state
  // listed.
  const int first = layer < 0 ? 0 : layer;
  const int last = layer < 0 ? layerCount() - 1 : layer;
  for (int li = first; li <= last && li < layerCount(); ++li) {
    const AnimatorControllerLayer& def = controller_->layers[li];
    // Synced layers own no states, so asking for one by its index finds nothing.
    if (def.syncedLayerIndex >= 0) continue;
    for (std::size_t s = 0; s < def.states.size(); ++s)
      if (def.states[s].fullPathHash == stateHash || def.states[s].nameHash == stateHash) {
        layer = li;
        return static_cast<int>(s);
      }
  }
  return -1;
}

void Animator::Request(int32_t stateHash, int layer, int kind, float time, float duration, bool fixed) {
  if (!controller_) return;
  int li = layer;
  // Layer -1 means any layer; anything lower or past the end is reported like an unknown state.
  const int state = (layer < -1 || layer >= layerCount()) ? -1 : FindState(stateHash, li);
  if (state < 0) {
    Warn(warnedStates_, stateHash, [&] {
      return "no state with hash " + std::to_string(stateHash) + " on layer " + std::to_string(layer);
    });
    return;
  }
  Layer& l = layers_[li];
  // A layer keeps one request. A second one made before the next evaluation replaces the first,
  // which then leaves no trace.
  l.pending = static_cast<PendingKind>(kind);
  l.pendingState = state;
  l.pendingTime = time;
  // Negative and non-finite durations become 0, which makes the fade finish within the step that
  // starts it.
  l.pendingDuration = std::isfinite(duration) ? std::max(0.0f, duration) : 0.0f;
  l.pendingFixed = fixed;
}

void Animator::Play(int32_t stateHash, int layer, float normalizedTime) {
  // kContinue asks to carry on without a set time. ApplyPending recognises it as negative
  // infinity, which is why finite times are clamped and cannot be mistaken for it.
  if (!std::isfinite(normalizedTime)) normalizedTime = kContinue;
  else normalizedTime = std::clamp(normalizedTime, -kTimeLimit, kTimeLimit);
  Request(stateHash, layer, kPlay, normalizedTime, 0, false);
}

void Animator::CrossFade(int32_t stateHash, float normalizedDuration, int layer, float normalizedTimeOffset) {
  Request(stateHash, layer, kFade, std::isfinite(normalizedTimeOffset) ? normalizedTimeOffset : 0.0f,
          normalizedDuration, false);
}

void Animator::CrossFadeInFixedTime(int32_t stateHash, float seconds, int layer, float fixedTimeOffset) {
  Request(stateHash, layer, kFade, std::isfinite(fixedTimeOffset) ? fixedTimeOffset : 0.0f, seconds, true);
}

void Animator::Update(float deltaTime) {
  // Dropped here, because Evaluate would take it as a step of 0 and still run callbacks. A finite
  // step is used as given: only the frame pass multiplies by speed.
  if (!std::isfinite(deltaTime)) return;
  Evaluate(deltaTime);
}

// ---- motions ---------------------------------------------------------------------------------

float Animator::MotionLength(const Motion& motion) {
  const AnimatorController& c = *controller_;
  if (motion.clip >= 0) return c.clips[motion.clip]->length;
  if (motion.tree < 0) return 1;
  const BlendTree& tree = c.trees[motion.tree];
  // Each tree has its own range in the shared array, and the array is not resized here, so the
  // pointer stays good through the recursion below.
  float* w = blendWeights_.data() + tree.weightOffset;
  const int n = static_cast<int>(tree.children.size());
  for (int i = 0; i < n; ++i) w[i] = 0;
  if (tree.type == BlendTreeType::Simple1D) {
    const float x = values_[tree.parameterX].f;
    // Outside the thresholds the nearest end child plays alone. This needs the children in
    // ascending threshold order.
    if (x <= tree.children.front().threshold) {
      w[0] = 1;
    } else if (x >= tree.children.back().threshold) {
      w[n - 1] = 1;
    } else {
      for (int i = 0; i + 1 < n; ++i) {
        const float a = tree.children[i].threshold, b = tree.children[i + 1].threshold;
        // With thresholds 0, 2 and 5, a value of 3 gives t = 1/3 and the weights 0, 2/3 and 1/3.
        // Where two thresholds are equal, the pair before them matches first, so b - a is not zero
        // here.
        if (x >= a && x <= b) {
          const float t = (x - a) / (b - a);
          w[i] = 1 - t;
          w[i + 1] = t;
          break;
        }
      }
    }
  } else {
    // Gradient-band interpolation over the children's positions.
    const Vector2 p(values_[tree.parameterX].f, values_[tree.parameterY].f);
    float total = 0;
    for (int i = 0; i < n; ++i) {
      const Vector2 pi = tree.children[i].position;
      float wi = 1;
      for (int j = 0; j < n && wi > 0; ++j) {
        if (j == i) continue;
        const Vector2 pij = tree.children[j].position - pi;
        const float len2 = pij.x * pij.x + pij.y * pij.y;
        const Vector2 pip = p - pi;
        // h is 1 at child i and falls to 0 level with child j; the lowest h over all the others
        // becomes the weight. For children at (0, 0) and (1, 0), the point (0.25, 0) gives 0.75
        // and 0.25.
        const float h = 1 - (pip.x * pij.x + pip.y * pij.y) / len2;
        wi = std::min(wi, Mathf::Clamp01(h));
      }
      w[i] = wi;
      total += wi;
    }
    if (total > 0) {
      for (int i = 0; i < n; ++i) w[i] /= total;
    } else {
      // No child claims the point, so the first one plays alone and the weights still sum to 1.
      w[0] = 1;
    }
  }
  float length = 0;
  // The children share one normalized time, so the tree's length is the weighted mean of theirs
  // and they stay in step: 1.2 s and 0.8 s at half weight each give 1 s. Children without weight
  // are not measured, so weights inside them may be old; ForEachClip does not go into them.
  for (int i = 0; i < n; ++i)
    if (w[i] > 0) length += w[i] * MotionLength(tree.children[i].motion) / tree.children[i].timeScale;
  return length > 0 ? length : 1.0f;
}

bool Animator::MotionLoops(const Motion& motion) const {
  const AnimatorController& c = *controller_;
  if (motion.clip >= 0) return c.clips[motion.clip]->loop;
  // The first child decides for the whole tree, so a tree needs at least one child.
  if (motion.tree >= 0) return MotionLoops(c.trees[motion.tree].children.front().motion);
  return false;
}

// Visits the clips of a motion with their final weights, multiplying the tree weights on the way
// down. It reads what MotionLength last wrote, and a clip used by two children is visited twice.
template <class F>
void Animator::ForEachClip(const Motion& motion, float weight, F&& visit) const {
  if (weight <= 0) return;
  const AnimatorController& c = *controller_;
  if (motion.clip >= 0) {
    visit(*c.clips[motion.clip], weight, motion.clip);
  } else if (motion.tree >= 0) {
    const BlendTree& tree = c.trees[motion.tree];
    for (std::size_t i = 0; i < tree.children.size(); ++i)
      ForEachClip(tree.children[i].motion, weight * blendWeights_[tree.weightOffset + i], visit);
  }
}

// Normalized time gained per second: a state of 0.8 s at speed 1 gains 1.25. A negative speed or
// multiplier plays the state backwards.
float Animator::Rate(const AnimatorStateDef& state, float length) const {
  const float multiplier = state.speedParameter >= 0 ? values_[state.speedParameter].f : 1.0f;
  return state.speed * multiplier / (length > 0 ? length : 1.0f);
}

// ---- evaluation ------------------------------------------------------------------------------

void Animator::Evaluate(float dt) {
  // A behaviour or handler that calls Update from inside an evaluation lands here and is ignored,
  // which keeps the layers and queues from changing under the loops below.
  if (!controller_ || evaluating_) return;
  dt = std::isfinite(dt) ? std::max(0.0f, dt) : 0.0f;
  evaluating_ = true;
  exits_.clear();
  enters_.clear();
  // Unsynced layers go first, whatever their index, because a synced layer reads the states its
  // source has just settled on.
  for (int i = 0; i < layerCount(); ++i)
    if (controller_->layers[i].syncedLayerIndex < 0) StepLayer(i, dt);
  for (int i = 0; i < layerCount(); ++i)
    if (controller_->layers[i].syncedLayerIndex >= 0) WeighSyncedTrees(i);
  // Runs after the layers, so transitions were judged on the curve values of the evaluation
  // before, and ahead of the callbacks, so behaviours read the new ones.
  if (!controller_->curveParameters.empty()) RunParameterCurves();
  RunCallbacks();
  RunEvents();
  RunRootMotion();
  // Culling leaves out only the bone writes. State times, callbacks, events and root motion carry
  // on while nothing is visible.
  if (!(cullingMode == AnimatorCullingMode::CullUpdateTransforms && !renderersVisible_)) RunBones();
  // Cleared only now, since event emission needs to know which states began in this evaluation.
  for (Layer& l : layers_) l.currentFresh = l.nextFresh = false;
  evaluating_ = false;
}

// Takes the snapshot at once, because the layer's slot is usually overwritten before RunCallbacks
// gets to the queue.
void Animator::QueueExit(int layerIndex, int state, float time, float length) {
  exits_.push_back({layerIndex, state, Snapshot(layerIndex, state, time, length), false});
}
void Animator::QueueEnter(int layerIndex, int state, float time, float length, bool next) {
  enters_.push_back({layerIndex, state, Snapshot(layerIndex, state, time, length), next});
}

// Resolves a machine to the state it starts in. The first entry transition whose conditions hold
// wins, otherwise the default state is used. Triggers tested by a taken entry transition are reset
// on the way.
int Animator::EnterMachine(const AnimatorControllerLayer& layer, int machine) {
  // The loader refuses entry transitions that lead back into their machine, so this ends
  // within one visit per machine; the bound only keeps a faulty asset from spinning.
  for (std::size_t hops = 0; hops <= layer.machines.size(); ++hops) {
    const AnimatorStateMachineDef& m = layer.machines[machine];
    const AnimatorStateTransition* taken = nullptr;
    for (const AnimatorStateTransition& t : m.entryTransitions)
      if (ConditionsHold(t)) {
        taken = &t;
        break;
      }
    if (!taken) return m.defaultState;
    ConsumeTriggers(*taken);
    if (taken->destinationMachine < 0) return taken->destinationState;
    machine = taken->destinationMachine;
  }
  return layer.machines[machine].defaultState;
}

// All conditions have to hold; a transition without conditions passes, which suits one driven by
// exit time alone.
bool Animator::ConditionsHold(const AnimatorStateTransition& t) const {
  for (const AnimatorCondition& c : t.conditions) {
    const ParameterValue& v = values_[c.parameter];
    const bool isInt = controller_->parameters[c.parameter].type == AnimatorControllerParameterType::Int;
    bool ok = false;
    switch (c.mode) {
      case AnimatorConditionMode::If: ok = v.b; break;
      case AnimatorConditionMode::IfNot: ok = !v.b; break;
      // Int parameters are compared as integers: turned into floats, 16777217 and 16777216 would
      // come out equal.
      case AnimatorConditionMode::Greater: ok = isInt ? v.i > c.intThreshold : v.f > c.threshold; break;
      case AnimatorConditionMode::Less: ok = isInt ? v.i < c.intThreshold : v.f < c.threshold; break;
      case AnimatorConditionMode::Equals: ok = v.i == c.intThreshold; break;
      case AnimatorConditionMode::NotEqual: ok = v.i != c.intThreshold; break;
    }
    if (!ok) return false;
  }
  return true;
}

// Called only for a transition that is taken, so one trigger drives one transition. Layers step in
// index order, so a later layer waiting for the same trigger no longer sees it set.
void Animator::ConsumeTriggers(const AnimatorStateTransition& t) {
  for (const AnimatorCondition& c : t.conditions)
    if (controller_->parameters[c.parameter].type == AnimatorControllerParameterType::Trigger) values_[c.parameter].b = false;
}

// Finds the first transition of a state that may fire as its time goes from prev to now; list
// order is priority. The search ends at limit and passes over the running transition, and either
// may be null.
const AnimatorStateTransition* Animator::FindTransition(int layerIndex, int state, float prev, float now,
                                                         const AnimatorStateTransition* limit,
                                                         const AnimatorStateTransition* running) {
  const AnimatorStateDef& def = controller_->layers[layerIndex].states[state];
  const bool loops = MotionLoops(def.motion);
  for (const AnimatorStateTransition& t : def.transitions) {
    if (&t == limit) break;
    if (&t == running) continue;
    if (t.hasExitTime) {
      const float e = t.exitTime;
      // A looping state with an exit time below 1 qualifies once per loop, on crossing it. For
      // 0.75, going from 1.7 to 1.8 lifts the floor from 0 to 1 and qualifies, while going from
      // 1.8 to 1.9 does not. In the other cases it qualifies in every step from the exit time on.
      const bool reached = loops && e < 1 ? std::floor(now - e) > std::floor(prev - e) && now >= e : now >= e;
      if (!reached) continue;
    }
    if (ConditionsHold(t)) return &t;
  }
  return nullptr;
}

const AnimatorStateTransition* Animator::FindAnyTransition(int layerIndex, int exclude,
                                                            const AnimatorStateTransition* limit,
                                                            const AnimatorStateTransition* running) {
  for (const AnimatorStateTransition& t : controller_->layers[layerIndex].anyStateTransitions) {
    if (&t == limit) break;
    if (&t == running) continue;
    // exclude is the state already playing or being faded to, so a condition that stays true does
    // not restart it over and over.
    if (!t.canTransitionToSelf && t.destinationState == exclude) continue;
    if (ConditionsHold(t)) return &t;
  }
  return nullptr;
}

// Freezes the state given up by an interrupted transition as a held pose. If next is given up at p
// = 0.4, it is held with 0.4 and the current state keeps 0.6; if the current state is given up, it
// is held with 0.6 and next becomes current. The caller then sets up the new transition.
void Animator::HoldInterrupted(int layerIndex, bool fromDestination) {
  Layer& l = layers_[layerIndex];
  // The pose so far is S (1 - p) + next p, where S is the current state with the held poses.
  // It becomes the source side of the new transition: every held share scales by (1 - p) and
  // the state given up is held at its time with what it contributed.
  const float p = Mathf::Clamp01(l.progress);
  Held leaving;
  if (fromDestination) {
    leaving = {l.current, l.currentTime, (1 - l.heldWeight) * (1 - p)};
    l.current = l.next;
    l.currentTime = l.nextTime;
    l.currentPrev = l.nextPrev;
    l.currentLength = l.nextLength;
    l.currentFresh = l.nextFresh;
  } else {
    leaving = {l.next, l.nextTime, p};
  }
  float total = 0;
  int kept = 0;
  for (int i = 0; i < l.heldCount; ++i) {
    Held h = l.held[i];
    h.weight *= 1 - p;
    // A share this faint is dropped and passes to the current state, whose weight is whatever the
    // held ones leave over.
    if (h.weight >= 1e-4f) l.held[kept++] = h;
  }
  l.heldCount = kept;
  if (leaving.weight >= 1e-4f) {
    if (l.heldCount == kMaxHeld) {
      // Full: the faintest held pose gives its share to the current state.
      int faintest = 0;
      for (int i = 1; i < l.heldCount; ++i)
        if (l.held[i].weight < l.held[faintest].weight) faintest = i;
      l.held[faintest] = l.held[--l.heldCount];
    }
    l.held[l.heldCount++] = leaving;
  }
  for (int i = 0; i < l.heldCount; ++i) total += l.held[i].weight;
  // Rounding could lift the sum slightly above 1, and the current state's share of 1 - heldWeight
  // would turn negative.
  l.heldWeight = std::min(total, 1.0f);
  l.inTransition = false;
}

// Begins a transition, interrupting one that runs. It sets up the destination side only; StepLayer
// moves the times and the progress afterwards, still within the same step.
void Animator::StartTransition(int layerIndex, const AnimatorStateTransition& t, bool anyState, bool fromDestination) {
  Layer& l = layers_[layerIndex];
  const AnimatorControllerLayer& def = controller_->layers[layerIndex];
  if (l.inTransition) {
    // Queued before HoldInterrupted, which overwrites the slot this snapshot is taken from.
    QueueExit(layerIndex, fromDestination ? l.current : l.next, fromDestination ? l.currentTime : l.nextTime,
              fromDestination ? l.currentLength : l.nextLength);
    HoldInterrupted(layerIndex, fromDestination);
  }
  // Reset before the destination is resolved, so an entry transition in the target machine cannot
  // use the same trigger again.
  ConsumeTriggers(t);
  int destination = t.destinationState;
  // An exit leads back to the layer's root machine, which picks its state as it would after a
  // reset.
  if (t.isExit) destination = EnterMachine(def, 0);
  else if (t.destinationMachine >= 0) destination = EnterMachine(def, t.destinationMachine);
  // A relative duration counts in lengths of the source state: 0.25 of a 0.8 s state is 0.2 s.
  // After an interruption from the destination, the source is the state just moved into the
  // current slot.
  l.duration = t.hasFixedDuration ? t.duration : t.duration * l.currentLength;
  l.next = destination;
  l.nextTime = l.nextPrev = t.offset;
  l.nextLength = MotionLength(def.states[destination].motion);
  l.nextFresh = true;
  l.inTransition = true;
  l.progress = 0;
  l.transition = &t;
  l.anyState = anyState;
  QueueEnter(layerIndex, destination, l.nextTime, l.nextLength, true);
}

// Moves the destination into the current slot. nextFresh moves along, so a state entered and
// completed in one step still delivers an event lying exactly at its start. The held poses go too,
// as they have no weight left.
void Animator::CompleteTransition(int layerIndex) {
  Layer& l = layers_[layerIndex];
  QueueExit(layerIndex, l.current, l.currentTime, l.currentLength);
  l.current = l.next;
  l.currentTime = l.nextTime;
  l.currentPrev = l.nextPrev;
  l.currentLength = l.nextLength;
  l.currentFresh = l.nextFresh;
  l.next = -1;
  l.inTransition = false;
  l.progress = 0;
  l.duration = 0;
  l.transition = nullptr;
  l.anyState = false;
  l.heldCount = 0;
  l.heldWeight = 0;
}

// Carries out the layer's stored request. currentEntered is false when the current state has not
// had its enter callback yet, and then it must not get an exit either.
void Animator::ApplyPending(int layerIndex, bool currentEntered) {
  Layer& l = layers_[layerIndex];
  const AnimatorControllerLayer& def = controller_->layers[layerIndex];
  const PendingKind kind = l.pending;
  l.pending = kNone;
  if (kind == kPlay) {
    const bool proceed = std::isinf(l.pendingTime) && l.pendingTime < 0;
    // Playing the current state without a set time changes nothing, and a running transition goes
    // on; only an enter callback still owed is queued.
    if (proceed && l.pendingState == l.current) {
      if (!currentEntered) QueueEnter(layerIndex, l.current, l.currentTime, l.currentLength);
      return;
    }
    if (currentEntered) QueueExit(layerIndex, l.current, l.currentTime, l.currentLength);
    if (l.inTransition) QueueExit(layerIndex, l.next, l.nextTime, l.nextLength);
    l.inTransition = false;
    l.next = -1;
    l.transition = nullptr;
    l.heldCount = 0;
    l.heldWeight = 0;
    l.current = l.pendingState;
    l.currentTime = l.currentPrev = proceed ? 0.0f : l.pendingTime;
    l.currentLength = MotionLength(def.states[l.current].motion);
    l.currentFresh = true;
    QueueEnter(layerIndex, l.current, l.currentTime, l.currentLength);
  } else if (kind == kFade) {
    // A running fade is not cut off: its destination exits and is held as a pose, and the new fade
    // starts from the mixture.
    if (l.inTransition) {
      QueueExit(layerIndex, l.next, l.nextTime, l.nextLength);
      HoldInterrupted(layerIndex, false);
    }
    const float nextLength = MotionLength(def.states[l.pendingState].motion);
    l.duration = l.pendingFixed ? l.pendingDuration : l.pendingDuration * l.currentLength;
    l.next = l.pendingState;
    l.nextLength = nextLength;
    // A fixed offset is in seconds and is divided by the length: 0.4 s into a 0.8 s state is 0.5.
    l.nextTime = l.nextPrev = l.pendingFixed ? l.pendingTime / nextLength : l.pendingTime;
    l.nextFresh = true;
    l.inTransition = true;
    l.progress = 0;
    // A requested fade has no transition behind it, so StepLayer finds no interruption source and
    // only any-state transitions can break into it.
    l.transition = nullptr;
    l.anyState = false;
    QueueEnter(layerIndex, l.next, l.nextTime, l.nextLength, true);
  }
}

// Advances one unsynced layer: start-up and requests first, then at most one transition, then the
// times. At most one state can complete its fade per step, and it is remembered in the left
// fields.
void Animator::StepLayer(int layerIndex, float dt) {
  Layer& l = layers_[layerIndex];
  const AnimatorControllerLayer& def = controller_->layers[layerIndex];
  l.left = -1;
  if (l.enterPending) {
    l.enterPending = false;
    // A Play that replaces the state set by a reset before it was ever entered skips it.
    if (l.pending == kPlay) ApplyPending(layerIndex, false);
    else QueueEnter(layerIndex, l.current, l.currentTime, l.currentLength);
  }
  if (l.pending != kNone) ApplyPending(layerIndex, true);

  // Transitions, judged on the times this step would reach.
  l.currentLength = MotionLength(def.states[l.current].motion);
  // Only a preview for the exit time tests; the layer's own time moves further down, once it is
  // settled which state is current.
  const float currentNow = Advance(l.currentTime, dt, Rate(def.states[l.current], l.currentLength));
  const AnimatorStateTransition* fired = nullptr;
  bool anyState = false, fromDestination = false;
  if (!l.inTransition) {
    fired = FindAnyTransition(layerIndex, l.current, nullptr, nullptr);
    anyState = fired != nullptr;
    if (!fired) fired = FindTransition(layerIndex, l.current, l.currentTime, currentNow, nullptr, nullptr);
  } else {
    l.nextLength = MotionLength(def.states[l.next].motion);
    const AnimatorStateTransition* running = l.transition;
    // Any-state transitions interrupt whatever runs; among themselves, only those listed
    // before the running one do, so two of them cannot keep replacing each other.
    fired = FindAnyTransition(layerIndex, l.next, l.anyState ? running : nullptr, running);
    anyState = fired != nullptr;
    // A cross fade has no transition record, so it counts as None, and the lambdas that
    // dereference running are not called for it.
    const auto source = running ? running->interruptionSource : TransitionInterruptionSource::None;
    const float nextNow = Advance(l.nextTime, dt, Rate(def.states[l.next], l.nextLength));
    auto fromSource = [&] {
      // With ordered interruption, only transitions listed before the running one may replace it.
      // The limit applies only if the running one is listed on the current state, since its place
      // in another state's list would mean nothing here.
      const AnimatorStateTransition* limit = running->orderedInterruption && running->sourceState == l.current ? running : nullptr;
      return FindTransition(layerIndex, l.current, l.currentTime, currentNow, limit, running);
    };
    auto fromNext = [&] { return FindTransition(layerIndex, l.next, l.nextTime, nextNow, nullptr, running); };
    if (!fired) {
      switch (source) {
        case TransitionInterruptionSource::None: break;
        case TransitionInterruptionSource::Source: fired = fromSource(); break;
        case TransitionInterruptionSource::Destination:
          fired = fromNext();
          fromDestination = fired != nullptr;
          break;
        case TransitionInterruptionSource::SourceThenDestination:
          fired = fromSource();
          if (!fired) fromDestination = (fired = fromNext()) != nullptr;
          break;
        case TransitionInterruptionSource::DestinationThenSource:
          fromDestination = (fired = fromNext()) != nullptr;
          if (!fired) fired = fromSource();
          break;
      }
    }
  }
  if (fired) StartTransition(layerIndex, *fired, anyState, fromDestination);

  // Time.
  l.currentPrev = l.currentTime;
  // Worked out again and not taken from currentNow, because an interruption may have put another
  // state into the slot.
  l.currentTime = Advance(l.currentTime, dt, Rate(def.states[l.current], l.currentLength));
  if (l.inTransition) {
    l.nextPrev = l.nextTime;
    l.nextTime = Advance(l.nextTime, dt, Rate(def.states[l.next], l.nextLength));
    const float before = Mathf::Clamp01(l.progress);
    // A fade of 0.2 s gains 0.25 in a step of 0.05 s. A duration of 0 goes straight to 1 and
    // completes in this step.
    l.progress = l.duration > 0 ? l.progress + dt / l.duration : 1.0f;
    if (l.progress >= 1) {
      // The state given up still played this step: its events and root motion count.
      l.left = l.current;
      l.leftPrev = l.currentPrev;
      l.leftTime = l.currentTime;
      l.leftLength = l.currentLength;
      l.leftFresh = l.currentFresh;
      // Weighed with the progress before this step, since at the end of the fade nothing would be
      // left. For a fade that starts and ends in one step that is 1 less the held share. It has to
      // be saved before CompleteTransition overwrites the slot.
      l.leftWeight = (1 - before) * (1 - l.heldWeight);
      CompleteTransition(layerIndex);
    }
  }
}

// Delivers the queued callbacks in a fixed order over all layers: exits, then enters, then
// updates. A state entered in this evaluation therefore gets its first update right after its
// enter.
void Animator::RunCallbacks() {
  const AnimatorController& c = *controller_;
  auto call = [&](const Callback& cb, void (StateMachineBehaviour::*hook)(Animator&, const StateSnapshot&, int)) {
    // A slot is null where the behaviour could not be created; it is passed over.
    for (int index : c.layers[cb.layer].states[cb.state].behaviourIndices)
      if (StateMachineBehaviour* b = behaviours_[index].get()) (b->*hook)(*this, cb.snapshot, cb.layer);
  };
  // Snapshots of states still in place show this evaluation's time.
  // A state entered as a transition's destination reads the next slot while the transition
  // runs: with a fade to the current state both slots hold the same state at other times.
  auto refresh = [&](Callback& cb) {
    const Layer& l = layers_[cb.layer];
    if (l.inTransition && cb.state == l.next && (cb.next || cb.state != l.current))
      cb.snapshot = Snapshot(cb.layer, l.next, l.nextTime, l.nextLength);
    else if (cb.state == l.current)
      cb.snapshot = Snapshot(cb.layer, l.current, l.currentTime, l.currentLength);
  };
  // Exits keep the snapshot from when they were queued, because the slot may hold another state by
  // now.
  for (std::size_t i = 0; i < exits_.size(); ++i) call(exits_[i], &StateMachineBehaviour::OnStateExit);
  for (std::size_t i = 0; i < enters_.size(); ++i) {
    refresh(enters_[i]);
    call(enters_[i], &StateMachineBehaviour::OnStateEnter);
  }
  for (int li = 0; li < layerCount(); ++li) {
    if (c.layers[li].syncedLayerIndex >= 0) continue;
    const Layer& l = layers_[li];
    Callback cb{li, l.current, Snapshot(li, l.current, l.currentTime, l.currentLength), false};
    call(cb, &StateMachineBehaviour::OnStateUpdate);
    // During a transition both states are updated, the current one first.
    if (l.inTransition) {
      Callback nb{li, l.next, Snapshot(li, l.next, l.nextTime, l.nextLength), true};
      call(nb, &StateMachineBehaviour::OnStateUpdate);
    }
  }
}

// Sends out the clip events that the layers' states passed in this step. Synced layers and layers
// without weight send none, and held poses send none because their time stands still.
void Animator::RunEvents() {
  for (int li = 0; li < layerCount(); ++li) {
    if (controller_->layers[li].syncedLayerIndex >= 0 || GetLayerWeight(li) <= 0) continue;
    const Layer& l = layers_[li];
    const float p = l.inTransition ? Mathf::Clamp01(l.progress) : 0.0f;
    // The state that has just faded out goes first, so its last events come ahead of those of its
    // successor.
    if (l.left >= 0) EmitEvents(li, l.left, l.leftPrev, l.leftTime, l.leftLength, l.leftFresh, l.leftWeight);
    EmitEvents(li, l.current, l.currentPrev, l.currentTime, l.currentLength, l.currentFresh, (1 - p) * (1 - l.heldWeight));
    if (l.inTransition) EmitEvents(li, l.next, l.nextPrev, l.nextTime, l.nextLength, l.nextFresh, p);
  }
}

void Animator::EmitEvents(int layerIndex, int state, float prev, float now, float length, bool fresh, float weight) {
  // Without movement no event is passed, except in a state's first evaluation, where one may lie
  // exactly on the start.
  if (now == prev && !fresh) return;
  const AnimatorStateDef& def = controller_->layers[layerIndex].states[state];
  const bool forward = now >= prev;
  // Worked in double: at large normalized times a float step of one loop can vanish.
  const double from = forward ? prev : now, to = forward ? now : prev;
  ForEachClip(def.motion, weight, [&](const AnimationClip& clip, float w, int) {
    if (clip.events.empty()) return;
    // An event at ne fires at each pass of the state's time over k + ne, in the order they
    // are passed: forward over (prev, now], backward over [now, prev), the end the state
    // starts from included on its first evaluation. A clip that does not loop has k = 0.
    double kFirst = 0, kLast = 0;
    if (clip.loop) {
      // Starts one loop early because an event at the very end of a clip has ne = 1, so the one
      // met at time 2 belongs to k = 1.
      kFirst = std::floor(from) - 1;
      kLast = std::floor(to);
      if (from >= 0) kFirst = std::max(kFirst, 0.0);  // no loop before the first one
    }
    // A step over many loops delivers the events of the first few it passes.
    if (forward) kLast = std::min(kLast, kFirst + 5);
    else kFirst = std::max(kFirst, kLast - 5);
    const std::size_t n = clip.events.size();
    const int passes = static_cast<int>(kLast - kFirst);
    for (int j = 0; j <= passes; ++j) {
      const double k = forward ? kFirst + j : kLast - j;
      for (std::size_t i = 0; i < n; ++i) {
        const AnimationEvent& e = clip.events[forward ? i : n - 1 - i];
        const double x = k + static_cast<double>(e.time) / clip.length;
        // The range is open at the start and closed at the end, so an event exactly where one step
        // ends fires there and not again in the next. From 0.9 to 1.3, an event at 0.25 fires
        // once, at 1.25.
        const bool passed = forward ? (x > from || (fresh && x == from)) && x <= to
                                    : (x < to || (fresh && x == to)) && x >= from;
        if (!passed) continue;
        AnimationEventContext context{this, &clip, Snapshot(layerIndex, state, now, length), layerIndex, w};
        Dispatch(e, context);
      }
    }
  });
}

void Animator::Dispatch(const AnimationEvent& event, const AnimationEventContext& context) {
  bool handled = false;
  if (GameObject* go = gameObject()) {
    for (int i = 0; i < go->componentCount(); ++i)
      if (auto* h = dynamic_cast<IAnimationEventHandler*>(go->GetComponentAt(i)))
        handled = h->OnAnimationEvent(event, context) || handled;
  }
  if (!handled) {
    Warn(warnedEvents_, event.functionHash,
         [&] { return "no handler for the animation event '" + event.functionName + "'"; });
  }
}

// Sums how far the base layer's clips moved the root in this step, weighted like the pose, and
// offers the result as deltaPosition_ and deltaRotation_. Other layers do not move the root.
void Animator::RunRootMotion() {
  Vector3 local = Vector3::zero;
  float yaw = 0;
  if (layerCount() > 0 && controller_->layers[0].syncedLayerIndex < 0) {
    const Layer& l = layers_[0];
    const float p = l.inTransition ? Mathf::Clamp01(l.progress) : 0.0f;
    auto accumulate = [&](int state, float prev, float now, float weight) {
      ForEachClip(controller_->layers[0].states[state].motion, weight, [&](const AnimationClip& clip, float w, int) {
        const RootMotionTrack& rm = clip.rootMotion;
        if (rm.empty()) return;
        auto at = [&](float n) { return clip.loop ? (n - std::floor(n)) * clip.length : Mathf::Clamp01(n) * clip.length; };
        Vector3 d = rm.Position(at(now)) - rm.Position(at(prev));
        float dy = rm.Yaw(at(now)) - rm.Yaw(at(prev));
        if (clip.loop) {
          // Adds a full clip's travel per loop crossed. For a steady 4 m clip going from 0.9 to
          // 1.2, the wrapped positions give 0.8 - 3.6 = -2.8, and one loop brings that to 1.2 m.
          const float loops = std::floor(now) - std::floor(prev);
          if (loops != 0) {
            d = d + (rm.Position(clip.length) - rm.Position(0)) * loops;
            dy += (rm.Yaw(clip.length) - rm.Yaw(0)) * loops;
          }
        }
        local = local + d * w;
        yaw += dy * w;
      });
    };
    if (l.left >= 0) accumulate(l.left, l.leftPrev, l.leftTime, l.leftWeight);
    accumulate(l.current, l.currentPrev, l.currentTime, (1 - p) * (1 - l.heldWeight));
    if (l.inTransition) accumulate(l.next, l.nextPrev, l.nextTime, p);
  }
  Transform* t = transform();
  // The clip's motion is in the character's frame; the present rotation turns it into world space.
  deltaPosition_ = t ? t->rotation() * local : local;
  deltaRotation_ = Quaternion::Euler(0, yaw, 0);
  bool handled = false;
  if (GameObject* go = gameObject()) {
    // A handler may add or remove components: the list is checked again before each one.
    for (int i = 0; i < go->componentCount(); ++i) {
      // The casts are kept between frames and redone only when the object or its component list
      // has changed. The entries stay parallel to the components, with null for those that are no
      // handlers.
      if (moveHandlersOf_ != go || moveHandlersVersion_ != go->componentsVersion() ||
          moveHandlers_.size() != static_cast<std::size_t>(go->componentCount())) {
        moveHandlers_.clear();
        for (int j = 0; j < go->componentCount(); ++j)
          moveHandlers_.push_back(dynamic_cast<IAnimatorMoveHandler*>(go->GetComponentAt(j)));
        moveHandlersOf_ = go;
        moveHandlersVersion_ = go->componentsVersion();
      }
      if (IAnimatorMoveHandler* h = moveHandlers_[i]) {
        h->OnAnimatorMove();
        handled = true;
      }
    }
  }
  // A move handler takes over completely: once one has been called, the transform is left to it. A
  // zero motion is not written either.
  if (!handled && applyRootMotion && t && (local.x != 0 || local.y != 0 || local.z != 0 || yaw != 0))
    t->SetPositionAndRotation(t->position() + deltaPosition_, t->rotation() * deltaRotation_);
}

// Lists the clips a layer plays now, each with its weight and its time in seconds. The curves flag
// selects clips with parameter curves, otherwise those with bone tracks count; clips left out make
// the weights sum to less than 1.
void Animator::CollectClips(int layerIndex, std::vector<ActiveClip>& out, bool curves) const {
  out.clear();
  const int src = SourceLayer(layerIndex);
  const Layer& l = layers_[src];
  if (l.current < 0) return;
  const auto& states = controller_->layers[src].states;
  const auto& own = controller_->layers[layerIndex].stateMotions;
  const float p = l.inTransition ? Mathf::Clamp01(l.progress) : 0.0f;
  auto add = [&](int state, float n, float weight) {
    // A synced layer uses its own motion for the same state index, at the source layer's time and
    // weight.
    const Motion& motion = src != layerIndex ? own[state] : states[state].motion;
    ForEachClip(motion, weight, [&](const AnimationClip& clip, float w, int index) {
      if (curves ? clip.parameterCurves.empty() : clip.boneTracks.empty()) return;
      const float t = clip.loop ? (n - std::floor(n)) * clip.length : Mathf::Clamp01(n) * clip.length;
      out.push_back({&clip, w, t, index});
    });
  };
  // The shares add up to 1: with p = 0.25 and 0.4 held, the current state has 0.45, the held poses
  // 0.3 and the next state 0.25.
  add(l.current, l.currentTime, (1 - p) * (1 - l.heldWeight));
  for (int i = 0; i < l.heldCount; ++i) add(l.held[i].state, l.held[i].time, (1 - p) * l.held[i].weight);
  if (l.inTransition) add(l.next, l.nextTime, p);
}

void Animator::WeighSyncedTrees(int layerIndex) {
  // The source layer weighed its own trees while stepping; a synced layer's own trees are
  // weighed here, for the states its source plays.
  const AnimatorControllerLayer& def = controller_->layers[layerIndex];
  const AnimatorControllerLayer& source = controller_->layers[def.syncedLayerIndex];
  const Layer& l = layers_[def.syncedLayerIndex];
  auto weigh = [&](int state) {
    const Motion& own = def.stateMotions[state];
    // Called for the weights it writes, not for the length. A tree shared with the source state
    // has been weighed already.
    if (own.tree >= 0 && own.tree != source.states[state].motion.tree) MotionLength(own);
  };
  if (l.current < 0) return;
  weigh(l.current);
  if (l.inTransition) weigh(l.next);
  for (int i = 0; i < l.heldCount; ++i) weigh(l.held[i].state);
}

void Animator::RunParameterCurves() {
  const AnimatorController& c = *controller_;
  // Driven parameters start from their default in each evaluation, so one that no clip drives
  // falls back to it, and a value set from outside does not last.
  for (int p : c.curveParameters) values_[p].f = c.parameters[p].defaultFloat;
  for (int li = 0; li < layerCount(); ++li) {
    const float lw = GetLayerWeight(li);
    if (lw <= 0) continue;
    CollectClips(li, clipScratch_, true);
    if (clipScratch_.empty()) continue;
    for (int p : c.curveParameters) curveSums_[p] = curveTotals_[p] = 0;
    for (const ActiveClip& a : clipScratch_) {
      const std::vector<int>& bound = c.clipCurveParameters[a.index];
      for (std::size_t k = 0; k < bound.size(); ++k) {
        // Negative marks a curve that is bound to no parameter of this controller.
        if (bound[k] < 0) continue;
        curveSums_[bound[k]] += a.weight * a.clip->parameterCurves[k].curve.Evaluate(a.clipTime);
        curveTotals_[bound[k]] += a.weight;
      }
    }
    for (int p : c.curveParameters) {
      const float total = curveTotals_[p];
      if (total <= 0) continue;
      const float value = curveSums_[p] / total;
      // Blends from the layers below towards this layer's mean. If only half the weight has the
      // curve, a mean of 1 over a default of 0 gives 0.5 at full layer weight.
      values_[p].f += (value - values_[p].f) * lw * std::min(1.0f, total);
    }
  }
}

// Builds the pose of every bound bone from the rest pose upwards, layer by layer in index order,
// and writes the transforms once at the end. Starting from the rest pose keeps additive layers
// from piling up over the frames.
void Animator::RunBones() {
  Transform* bones[kHumanBoneCount];
  bool any = false;
  for (int b = 0; b < kHumanBoneCount; ++b) any = (bones[b] = bones_[b].Get()) != nullptr || any;
  if (!any) return;
  Vector3 position[kHumanBoneCount];
  Quaternion rotation[kHumanBoneCount];
  bool touched[kHumanBoneCount] = {};
  for (int b = 0; b < kHumanBoneCount; ++b) {
    position[b] = bindPositions_[b];
    rotation[b] = bindRotations_[b];
  }
  for (int li = 0; li < layerCount(); ++li) {
    const float lw = GetLayerWeight(li);
    if (lw <= 0) continue;
    CollectClips(li, clipScratch_, false);
    if (clipScratch_.empty()) continue;
    const AnimatorControllerLayer& def = controller_->layers[li];
    for (int b = 0; b < kHumanBoneCount; ++b) {
      if (!bones[b]) continue;
      // An empty mask lets the layer affect all bones.
      if (!def.mask.empty() && std::find(def.mask.begin(), def.mask.end(), static_cast<HumanBodyBones>(b)) == def.mask.end())
        continue;
      Vector3 accP = Vector3::zero;
      Quaternion accQ{0, 0, 0, 0};
      float total = 0;
      for (const ActiveClip& a : clipScratch_) {
        const BoneTrack* track = a.clip->TrackOf(static_cast<HumanBodyBones>(b));
        if (!track) continue;
        Vector3 p;
        Quaternion q;
        track->Sample(a.clipTime, p, q);
        // q and -q are the same rotation. Summing two of opposite sign would cancel them out, so
        // each is flipped to the side of the sum so far.
        if (total > 0 && Quaternion::Dot(accQ, q) < 0) q = Quaternion{-q.x, -q.y, -q.z, -q.w};
        accP = accP + p * a.weight;
        accQ = Quaternion{accQ.x + q.x * a.weight, accQ.y + q.y * a.weight, accQ.z + q.z * a.weight, accQ.w + q.w * a.weight};
        total += a.weight;
      }
      if (total <= 0) continue;
      const Vector3 lp = accP * (1 / total);
      const Quaternion lq = PoseNormalize(accQ);
      // Where the clips with a track for this bone cover only part of the weight, the rest stays
      // with the pose from the layers below.
      const float w = lw * std::min(1.0f, total);
      if (def.blending == AnimatorLayerBlendingMode::Override) {
        position[b] = Vector3::LerpUnclamped(position[b], lp, w);
        rotation[b] = PoseLerp(rotation[b], lq, w);
      } else {
        // An additive layer contributes its difference from the rest pose: a rest value of 1.0 and
        // a clip value of 1.2 at weight 0.5 add 0.1.
        position[b] = position[b] + (lp - bindPositions_[b]) * w;
        rotation[b] = rotation[b] * PoseLerp(Quaternion::identity, Quaternion::Inverse(bindRotations_[b]) * lq, w);
      }
      touched[b] = true;
    }
  }
  for (int b = 0; b < kHumanBoneCount; ++b) {
    // Bones that no clip drives keep the pose they have; they are not put back to rest, so other
    // code may place them.
    if (!touched[b]) continue;
    // A bone already holding this pose (a still pose, frame after frame) is not written: the
    // write would change nothing but mark its whole subtree moved. The rotation is compared
    // as the transform would store it.
    const Vector3 p = bones[b]->localPosition();
    const Quaternion q = bones[b]->localRotation(), stored = rotation[b].normalized();
    if (p.x == position[b].x && p.y == position[b].y && p.z == position[b].z && q.x == stored.x && q.y == stored.y &&
        q.z == stored.z && q.w == stored.w)
      continue;
    bones[b]->SetLocalPositionAndRotation(position[b], rotation[b]);
  }
}

}  // namespace engine

KORVANE_DEFINE_TYPE(engine::StateMachineBehaviour)
KORVANE_DEFINE_TYPE(engine::Animator)
