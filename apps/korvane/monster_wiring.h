#pragma once
// The monsters' ties to the roles: the skill sets their commanders name, read from the
// monsters' bundles once those are open.

#include <string>

namespace korvane {

// The bundle and asset of the shipped zombies' skill document, and the name their template's
// commander asks for.
inline constexpr const char* ZombieBundle = "monsters/zombies";
inline constexpr const char* ZombieSkillsAsset = "ZombieSkills";
inline constexpr const char* ZombieSkillSetName = "Zombie";

// Once per game server, with the zombies' bundle open and before the first stage scene loads:
// registers the zombies' skill set. False, with `error` naming the file and field, when the
// document is missing or does not read; nothing is registered then.
bool InstallZombieSkills(std::string& error);

// Once per phone world: the phone's bundles open after start-up, and a phone commands its
// zombies only in a game it hosts, so the skill set is registered when the first scene loads
// with the zombies' bundle open (a document that does not read is logged at each such load).
void InstallPhoneZombieSkills();

}  // namespace korvane
