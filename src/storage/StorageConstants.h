#pragma once

#include <QtGlobal>

#include <chrono>

namespace lumadrop {

// File names inside a profile folder.
inline constexpr char kPreferencesFileName[] = "preferences.json";
inline constexpr char kSecretsFileName[] = "secrets.bin";
inline constexpr char kKeyFileName[] = "secrets.key";
inline constexpr char kDpapiKeyFileName[] = "secrets.key.dpapi";
// Held while a process sets the profile up, so that processes starting together create one identity.
inline constexpr char kProfileLockFileName[] = "profile.lock";
// A preferences file that could not be read is kept under this suffix before it is first replaced.
inline constexpr char kCorruptCopySuffix[] = ".corrupt";

inline constexpr char kProfileDirEnvVar[] = "LUMADROP_PROFILE_DIR";
inline constexpr char kProfileDirName[] = "Lumadrop";

inline constexpr char kKeyringService[] = "Lumadrop";
inline constexpr char kKeyringItemPrefix[] = "data-key:";
// Hex digits of the profile path's SHA-256 that name its keyring item.
inline constexpr int kKeyringItemHashDigits = 16;
// A locked keyring may prompt and wait forever; past this the open fails instead of hanging.
inline constexpr std::chrono::milliseconds kKeyringTimeout = std::chrono::seconds(15);

// How often a process that finds the profile being set up looks again, and how long it waits in all
// (the first start generates an RSA key and may wait for the keyring).
inline constexpr std::chrono::milliseconds kProfileLockRetry = std::chrono::milliseconds(50);
inline constexpr std::chrono::milliseconds kProfileLockWaitLimit = std::chrono::seconds(60);

inline constexpr int kDataKeyBytes = 32;
inline constexpr int kGcmNonceBytes = 12;
inline constexpr int kGcmTagBytes = 16;

// Anything larger is not a file this program wrote; it is refused rather than read into memory.
inline constexpr qint64 kMaxPreferencesFileBytes = 4 * 1024 * 1024;
inline constexpr qint64 kMaxSecretsFileBytes = 16 * 1024 * 1024;
inline constexpr qint64 kMaxKeyFileBytes = 4096;

} // namespace lumadrop
