/*
 * Packs the boss's aim and dead flag into a keyframe and unpacks them. The sender calls
 * SetLocalAim and then Serialize; the receiver calls Deserialize and then LocalAimPoint to get a
 * point back.
 */
#include "ai/monsters/giant_boss_keyframe.h"

#include <cmath>
#include <string>

#include "engine/math/mathf.h"
#include "engine/net/network_writer.h"
#include "foundation/math_utility.h"
#include "gameserver/replication/network_writer_reader_extensions.h"

namespace Korvane {
namespace {

constexpr std::uint32_t kMaxTheta = 180;
constexpr std::uint32_t kMaxPhiSteps = 124;  // 124 × 1.45 = 179.8

}  // namespace

void GiantBossKeyframe::SetLocalAim(engine::Vector3 local) {
  float r = 0, theta = 0, phi = 0;
  Utilities::MathUtility::CartesianToSpherical(local.x, local.y, local.z, r, theta, phi);
  localAimTheta = theta;
  localAimPhi = phi;
}

engine::Vector3 GiantBossKeyframe::LocalAimPoint() const {
  engine::Vector3 p;
  Utilities::MathUtility::SphericalToCartesian(kAimDistance, localAimTheta, localAimPhi, p.x, p.y, p.z);
  return p;
}

void GiantBossKeyframe::OnRelease() {
  isDead = false;
  // Keyframes are pooled, so the next user must not inherit an old aim. 90 and 90 mean straight
  // ahead: level, and a quarter turn from right toward forward.
  localAimTheta = 90;
  localAimPhi = 90;
  Keyframe::OnRelease();
}

void GiantBossKeyframe::Serialize(engine::NetworkWriter& w) {
  using Ext = NetworkWriterReaderExtensions;
  w.Write(EncodeStates(isDead));
  Ext::WriteImpreciseFloat(w, localAimTheta, 0, 1);
  // The angle travels as a count of steps: 90 / 1.45 = 62.07 is sent as 62 and read back as 89.9.
  Ext::WriteImpreciseFloat(w, localAimPhi / kPhiStep, 0, 1);
}

void GiantBossKeyframe::Deserialize(engine::NetworkReader& reader) {
  // The values stay in locals until each check has passed, which is what keeps the old contents
  // intact on failure.
  const std::uint8_t states = reader.ReadByte();
  const std::uint32_t theta = reader.ReadPackedUInt32();
  const std::uint32_t phiSteps = reader.ReadPackedUInt32();
  if (reader.Failed()) return;
  if (theta > kMaxTheta) {
    reader.Fail("giant boss keyframe: theta " + std::to_string(theta) + " is past 180");
    return;
  }
  if (phiSteps > kMaxPhiSteps) {
    reader.Fail("giant boss keyframe: phi steps " + std::to_string(phiSteps) + " are past 124");
    return;
  }
  isDead = DecodeStates(states);
  localAimTheta = static_cast<float>(theta);
  localAimPhi = static_cast<float>(phiSteps) * kPhiStep;
}

}  // namespace Korvane
