#pragma once

namespace lumadrop::PreferenceKeys {

// Every persisted key of the application, with its type and its default when absent. Keys marked
// "removed" are only ever deleted.

// ---- preferences store ----

// text: user interface language code ("en", "de", "zh_TW", …)
inline constexpr char kLanguage[] = "lumadrop_language";
inline constexpr char kLanguageDefault[] = "en";
// text: "light", "system" or "dark"; nothing writes it
inline constexpr char kThemeMode[] = "lumadrop_theme_mode";
inline constexpr char kThemeModeDefault[] = "dark";
// text: a name of the accent palette
inline constexpr char kAccentColor[] = "accentColor";
inline constexpr char kAccentColorDefault[] = "Blue";
// text: "Compact", "Comfortable" or "Spacious"; nothing writes it
inline constexpr char kDensity[] = "density";
inline constexpr char kDensityDefault[] = "Comfortable";
// text: kept from earlier versions, migrated at load, otherwise unused
inline constexpr char kDefaultTransferMode[] = "defaultTransferMode";
inline constexpr char kDefaultTransferModeDefault[] = "Auto-detect";
// text: large-file warning threshold ("Off", "100 MB", "500 MB", "1 GB", "5 GB")
inline constexpr char kFileSizeWarning[] = "fileSizeWarning";
inline constexpr char kFileSizeWarningDefault[] = "500 MB";
// bool: start at login
inline constexpr char kLaunchAtStartup[] = "launchAtStartup";
inline constexpr bool kLaunchAtStartupDefault = false;
// bool: open the received item's folder after a receive
inline constexpr char kOpenOnComplete[] = "openOnComplete";
inline constexpr bool kOpenOnCompleteDefault = true;
// bool: closing the window hides it to the tray
inline constexpr char kCloseToTray[] = "win_close_to_tray";
inline constexpr bool kCloseToTrayDefault = true;
// bool: animated background
inline constexpr char kLiveBackground[] = "win_live_background";
inline constexpr bool kLiveBackgroundDefault = true;
// text: "subtle", "balanced" or "vivid"
inline constexpr char kMotionStrength[] = "win_motion_strength";
inline constexpr char kMotionStrengthDefault[] = "balanced";
// bool or absent: the user's reduced-motion override; absent follows the system
inline constexpr char kReduceMotion[] = "win_reduce_motion";
// bool, absent = false: the close-to-tray explanation was shown
inline constexpr char kTrayHintShown[] = "win_tray_hint_shown";
inline constexpr bool kTrayHintShownDefault = false;
// bool: transfer sounds
inline constexpr char kNotificationSound[] = "win_notification_sound";
inline constexpr bool kNotificationSoundDefault = true;
// bool, absent = false: first-launch sound set-up done
inline constexpr char kSoundFirstLaunchDone[] = "sound_first_launch_done";
inline constexpr bool kSoundFirstLaunchDoneDefault = false;
// bool: sound effects; false until the first launch turns it on
inline constexpr char kSoundEffectsEnabled[] = "sound_effects_enabled";
inline constexpr bool kSoundEffectsEnabledDefault = false;
// "notif_fileReceived" … "notif_quietHoursTo": notification preferences, bool / text, owned by the
// notification settings.
inline constexpr char kNotificationPrefix[] = "notif_";
// text, generated at first start: this device's name
inline constexpr char kDeviceName[] = "lumadrop_device_name";
// integer, generated at first start: this device's colour index
inline constexpr char kDeviceColor[] = "lumadrop_device_color";
// text, absent = the Downloads folder: where received items go
inline constexpr char kSavePath[] = "win_save_path";
// bool: accept transfers from trusted devices without asking
inline constexpr char kAutoAcceptKnown[] = "autoAcceptKnown";
inline constexpr bool kAutoAcceptKnownDefault = false;
// removed whenever the trusted list is cleared
inline constexpr char kLegacyKnownDevices[] = "lumadrop_known_devices";
// removed at every start
inline constexpr char kLegacyLocalHistory[] = "win_local_history";
inline constexpr char kLegacyHideHistory[] = "win_hide_history";

// ---- encrypted store ----

// text (JSON), absent = none: trusted devices
inline constexpr char kKnownDevicesSecure[] = "lumadrop_known_devices_secure_v1";
// text, generated at first start: this device's TLS certificate, its private key and fingerprint
inline constexpr char kTlsCertPem[] = "tls_cert_pem";
inline constexpr char kTlsPrivateKeyPem[] = "tls_private_key_pem";
inline constexpr char kTlsCertFingerprint[] = "tls_cert_fingerprint";
// removed at every start
inline constexpr char kLegacyLocalHistorySecure[] = "win_local_history_secure_v1";

} // namespace lumadrop::PreferenceKeys
