/*
 * Turns the JSON text of a clip into an AnimationClip and samples its bone tracks; the bone name
 * table lives here too. Load parses the text and ReadClip checks it field by field, stopping at
 * the first failure, whose message the reader keeps and Load returns in place of an asset. The
 * clip's length is read early because event and key times are bounded by it. The checks set up
 * what Sample relies on without testing: at least one key in a track and strictly ascending times.
 */
#include "engine/anim/animation_clip.h"

#include <algorithm>

#include "engine/anim/asset_reader_internal.h"
#include "engine/anim/clip_reader_internal.h"
#include "engine/core/debug.h"

namespace engine {

namespace {
// The order must match HumanBodyBones, since both lookups convert between index and enumerator:
// Hips is 0, Spine 7, Head 10. A name left out would still compile, shifting those after it and
// leaving an empty one at the end.
constexpr std::array<std::string_view, kHumanBoneCount> kBoneNames = {
    "Hips",          "LeftUpperLeg", "RightUpperLeg", "LeftLowerLeg",  "RightLowerLeg",
    "LeftFoot",      "RightFoot",    "Spine",         "Chest",         "Neck",
    "Head",          "LeftShoulder", "RightShoulder", "LeftUpperArm",  "RightUpperArm",
    "LeftLowerArm",  "RightLowerArm", "LeftHand",     "RightHand"};
}

std::string_view HumanBoneName(HumanBodyBones bone) {
  const int i = static_cast<int>(bone);
  return i >= 0 && i < kHumanBoneCount ? kBoneNames[i] : std::string_view();
}

HumanBodyBones HumanBoneFromName(std::string_view name) {
  for (int i = 0; i < kHumanBoneCount; ++i)
    if (kBoneNames[i] == name) return static_cast<HumanBodyBones>(i);
  return HumanBodyBones::LastBone;
}

// Needs at least one key. Times outside the keys hold the nearest end pose; nothing is
// extrapolated or looped here, so the caller must wrap the time of a looping clip.
void BoneTrack::Sample(float time, Vector3& position, Quaternion& rotation) const {
  // Written so that a NaN time takes the first key: the search below needs a time strictly
  // inside the keys.
  if (!(time > keys.front().time)) {
    position = keys.front().position;
    rotation = keys.front().rotation;
    return;
  }
  // Besides holding the last pose, this guarantees that the search below finds a key and never
  // returns end().
  if (time >= keys.back().time) {
    position = keys.back().position;
    rotation = keys.back().rotation;
    return;
  }
  // Finds the first key later than time; the one before it is at or before time. With keys at 0, 1
  // and 3 s and a time of 1.5, b is the key at 3, a the key at 1, and s is 0.5 / 2 = 0.25. A time
  // of exactly 1 picks the same pair with s = 0.
  auto upper = std::upper_bound(keys.begin(), keys.end(), time, [](float t, const BoneKey& k) { return t < k.time; });
  const BoneKey& b = *upper;
  const BoneKey& a = *(upper - 1);
  const float s = b.time > a.time ? (time - a.time) / (b.time - a.time) : 1.0f;
  position = Vector3::LerpUnclamped(a.position, b.position, s);
  rotation = PoseLerp(a.rotation, b.rotation, s);
}

namespace anim_detail {

namespace {
// Demands exactly n elements, so a rotation of three numbers is refused, not read short. On
// failure out may be partly filled; the callers give up the whole clip then.
bool ReadVector(AssetReader& r, const JsonValue& v, const std::string& path, float* out, std::size_t n) {
  if (!v.is_array() || v.size() != n) return r.Fail(path, "must be an array of " + std::to_string(n) + " numbers");
  for (std::size_t i = 0; i < n; ++i) {
    if (!v[i].is_number()) return r.Fail(AssetReader::At(path, i), "must be a number");
    const double d = v[i].get<double>();
    if (!std::isfinite(d)) return r.Fail(AssetReader::At(path, i), "must be finite");
    out[i] = static_cast<float>(d);
  }
  return true;
}

// A tangent is a number, or "Infinity" / "-Infinity" for a stepped key (JSON has no
// infinite numbers).
bool ReadTangent(AssetReader& r, const JsonValue& key, std::string_view name, const std::string& path, float& out) {
  // Only strings are handled here. A number, an absent key or a value of another type goes to the
  // reader's Float, which decides.
  auto it = key.find(name);
  if (it != key.end() && it->is_string()) {
    const std::string& text = it->get_ref<const std::string&>();
    if (text != "Infinity" && text != "-Infinity")
      return r.Fail(AssetReader::Join(path, name), "must be a number, \"Infinity\" or \"-Infinity\"");
    out = text == "Infinity" ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    return true;
  }
  return r.Float(key, name, path, out);
}

bool ReadCurve(AssetReader& r, const JsonValue& object, std::string_view key, const std::string& path,
               float length, AnimationCurve& out) {
  const JsonValue* keys = r.Array(object, key, path);
  // A null array has two meanings, told apart by failed(): an absent curve is accepted and leaves
  // out untouched, while a malformed one has recorded an error. The events, curves and bones lists
  // in ReadClip use the same test.
  if (!keys) return !r.failed();
  const std::string here = AssetReader::Join(path, key);
  std::vector<CurveKey> parsed;
  for (std::size_t i = 0; i < keys->size(); ++i) {
    const JsonValue& k = (*keys)[i];
    const std::string kp = AssetReader::At(here, i);
    if (!r.Object(k, kp)) return false;
    CurveKey ck;
    if (!r.Float(k, "time", kp, ck.time, 0, length, true) || !r.Float(k, "value", kp, ck.value) ||
        !ReadTangent(r, k, "inTangent", kp, ck.inTangent) || !ReadTangent(r, k, "outTangent", kp, ck.outTangent))
      return false;
    // Equal times are refused too: 0, 0.5, 0.5 fails at the third key. A jump in value is written
    // with an infinite tangent instead.
    if (!parsed.empty() && ck.time <= parsed.back().time) return r.Fail(kp + ".time", "keys must be in ascending time");
    parsed.push_back(ck);
  }
  // Assigned only once all keys have passed, so a failure never leaves a partial curve in out.
  out = AnimationCurve(std::move(parsed));
  return true;
}
}  // namespace

// Fills the clip in place as it goes. After a false return the clip is only partly read and must
// be dropped, as Load does.
bool ReadClip(AssetReader& r, const JsonValue& doc, const std::string& path, AnimationClip& clip) {
  if (!r.Object(doc, path)) return false;
  if (!r.String(doc, "name", path, clip.name, true)) return false;
  // Bounded so that rates (speed / length) and normalized times stay finite.
  if (!r.Float(doc, "length", path, clip.length, 0, AnimationClip::kMaxLength, true)) return false;
  if (clip.length < AnimationClip::kMinLength)
    return r.Fail(AssetReader::Join(path, "length"), "must be at least 0.001 s");
  if (!r.Bool(doc, "loop", path, clip.loop)) return false;

  if (const JsonValue* events = r.Array(doc, "events", path)) {
    const std::string ep = AssetReader::Join(path, "events");
    for (std::size_t i = 0; i < events->size(); ++i) {
      const JsonValue& e = (*events)[i];
      const std::string p = AssetReader::At(ep, i);
      if (!r.Object(e, p)) return false;
      AnimationEvent ev;
      if (!r.Float(e, "time", p, ev.time, 0, clip.length, true) || !r.String(e, "function", p, ev.functionName, true) ||
          !r.Float(e, "floatParameter", p, ev.floatParameter) || !r.Int(e, "intParameter", p, ev.intParameter) ||
          !r.String(e, "stringParameter", p, ev.stringParameter) ||
          !r.String(e, "objectReferenceParameter", p, ev.objectReferenceParameter))
        return false;
      // Derived from the name, so code that changes functionName must renew the hash as well.
      ev.functionHash = StringHash(ev.functionName);
      clip.events.push_back(std::move(ev));
    }
    // Events, unlike keys, may be listed in any order. The stable sort keeps document order at
    // equal times: A at 0.5, B at 0.2 and C at 0.5 become B, A, C.
    std::stable_sort(clip.events.begin(), clip.events.end(),
                     [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
  } else if (r.failed()) {
    return false;
  }

  // The whole block is optional, and so is each of its four curves; one that is left out stays as
  // the clip was constructed.
  if (auto it = doc.find("rootMotion"); it != doc.end()) {
    const std::string rp = AssetReader::Join(path, "rootMotion");
    if (!r.Object(*it, rp)) return false;
    if (!ReadCurve(r, *it, "positionX", rp, clip.length, clip.rootMotion.positionX) ||
        !ReadCurve(r, *it, "positionY", rp, clip.length, clip.rootMotion.positionY) ||
        !ReadCurve(r, *it, "positionZ", rp, clip.length, clip.rootMotion.positionZ) ||
        !ReadCurve(r, *it, "rotationY", rp, clip.length, clip.rootMotion.rotationY))
      return false;
  }

  if (const JsonValue* curves = r.Array(doc, "curves", path)) {
    const std::string cp = AssetReader::Join(path, "curves");
    for (std::size_t i = 0; i < curves->size(); ++i) {
      const JsonValue& c = (*curves)[i];
      const std::string p = AssetReader::At(cp, i);
      if (!r.Object(c, p)) return false;
      ParameterCurve pc;
      if (!r.String(c, "parameter", p, pc.parameter, true)) return false;
      // A parameter may have one curve only, so two curves can't compete for the same value.
      for (const ParameterCurve& other : clip.parameterCurves)
        if (other.parameter == pc.parameter) return r.Fail(p + ".parameter", "parameter '" + pc.parameter + "' has a curve already");
      if (!ReadCurve(r, c, "keys", p, clip.length, pc.curve)) return false;
      // ReadCurve accepts absent or empty keys, which suits root motion; a parameter curve without
      // keys has to be caught here.
      if (pc.curve.empty()) return r.Fail(p + ".keys", "must hold at least one key");
      clip.parameterCurves.push_back(std::move(pc));
    }
  } else if (r.failed()) {
    return false;
  }

  // -1 marks a bone without a track. This must come before the loop, whose duplicate test treats 0
  // and above as taken; a slot left at 0 would read as the first track.
  clip.boneTrackIndex.fill(-1);
  if (const JsonValue* bones = r.Array(doc, "bones", path)) {
    const std::string bp = AssetReader::Join(path, "bones");
    for (std::size_t i = 0; i < bones->size(); ++i) {
      const JsonValue& b = (*bones)[i];
      const std::string p = AssetReader::At(bp, i);
      if (!r.Object(b, p)) return false;
      std::string boneName;
      if (!r.String(b, "bone", p, boneName, true)) return false;
      BoneTrack track;
      track.bone = HumanBoneFromName(boneName);
      if (track.bone == HumanBodyBones::LastBone) return r.Fail(p + ".bone", "unknown bone '" + boneName + "'");
      if (clip.boneTrackIndex[static_cast<int>(track.bone)] >= 0)
        return r.Fail(p + ".bone", "bone '" + boneName + "' has a track already");
      const JsonValue* keys = r.Array(b, "keys", p);
      // Sample reads the first and last key unchecked, so a track without keys must not get
      // through.
      if (!keys || keys->empty()) return r.Fail(p + ".keys", "must hold at least one key");
      for (std::size_t k = 0; k < keys->size(); ++k) {
        const JsonValue& key = (*keys)[k];
        const std::string kp = AssetReader::At(p + ".keys", k);
        if (!r.Object(key, kp)) return false;
        BoneKey bk;
        if (!r.Float(key, "time", kp, bk.time, 0, clip.length, true)) return false;
        // The binary search in Sample depends on this order, and strict ascent keeps the span it
        // divides by above zero.
        if (!track.keys.empty() && bk.time <= track.keys.back().time)
          return r.Fail(kp + ".time", "keys must be in ascending time");
        // Position and rotation are each optional. Since bk is new for each key, an omitted one
        // takes BoneKey's default, not the previous key's value.
        if (auto pos = key.find("position"); pos != key.end()) {
          float v[3];
          if (!ReadVector(r, *pos, kp + ".position", v, 3)) return false;
          bk.position = {v[0], v[1], v[2]};
        }
        if (auto rot = key.find("rotation"); rot != key.end()) {
          float v[4];
          if (!ReadVector(r, *rot, kp + ".rotation", v, 4)) return false;
          // Rotations are scaled to unit length, so 0, 0, 0, 2 is stored as 0, 0, 0, 1. One that
          // is nearly zero has no usable direction, and dividing by its length would blow up
          // rounding noise.
          const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2] + v[3] * v[3]);
          if (len < 1e-4f) return r.Fail(kp + ".rotation", "must not be a zero quaternion");
          bk.rotation = Quaternion{v[0] / len, v[1] / len, v[2] / len, v[3] / len};
        }
        track.keys.push_back(bk);
      }
      // Taken before the push, so the size is the index the track is about to get: 0 for the
      // first. Duplicates are refused above, so there are at most kHumanBoneCount tracks and the
      // index fits int16_t.
      clip.boneTrackIndex[static_cast<int>(track.bone)] = static_cast<int16_t>(clip.boneTracks.size());
      clip.boneTracks.push_back(std::move(track));
    }
  } else if (r.failed()) {
    return false;
  }
  return true;
}

}  // namespace anim_detail

// Exactly one outcome is filled in: a finished clip that is read-only from here on, or an error
// with a null asset. The partly read clip is freed on return.
AssetLoad<AnimationClip> AnimationClip::Load(std::string_view text, std::string_view file) {
  anim_detail::AssetReader reader(file);
  anim_detail::JsonValue doc;
  auto clip = std::make_shared<AnimationClip>();
  AssetLoad<AnimationClip> result;
  if (reader.Parse(text, doc) && anim_detail::ReadClip(reader, doc, "", *clip)) {
    result.asset = std::move(clip);
  } else {
    result.error = reader.error();
    Debug::LogError("Animation clip refused: " + result.error);
  }
  return result;
}

}  // namespace engine
