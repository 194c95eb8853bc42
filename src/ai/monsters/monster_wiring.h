#pragma once
// The monsters' ties to the roles: the skill sets their commanders name and the boss
// templates, read from the monsters' bundles once those are open.

#include <string>

namespace Korvane {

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

// The bosses' bundle and the giant boss's template there, registered under its asset name
// (the name its spawner asks for).
inline constexpr const char* BossBundle = "monsters/bosses";
inline constexpr const char* GiantBossAsset = "GiantBoss";

// Once per game server, with the bosses' bundle open and before the first stage scene loads:
// reads the giant boss's template from the bundle through the boss checks and registers it.
// False, with `error` naming the template, when it is missing or refused (the log says why);
// nothing is registered then.
bool InstallBossTemplates(std::string& error);

// Once per phone world: a phone makes the copies of the bosses a game server spawns, so their
// templates are read (checked) when the first scene loads with the bosses' bundle open; a
// refused one is logged at each such load.
void InstallPhoneBossTemplates();

}  // namespace Korvane
