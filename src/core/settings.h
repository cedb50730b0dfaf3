// The store's settings: compile-time values from CMake, plus the two environment
// variables that the demo and the tests use to point the store elsewhere.
#pragma once

#include "settings_values.h"

#include <chrono>
#include <string>
#include <string_view>

namespace quenvo::settings {

inline constexpr std::string_view kStoreDownloadUrl = QUENVO_SETTING_STORE_DOWNLOAD_URL;
inline constexpr std::string_view kHomeUrl = QUENVO_SETTING_HOME_URL;
inline constexpr std::string_view kCommunityBannerUrl = QUENVO_SETTING_COMMUNITY_BANNER_URL;
inline constexpr std::string_view kCommunityGroupUrl = QUENVO_SETTING_COMMUNITY_GROUP_URL;
inline constexpr std::string_view kAboutSocialUrl = QUENVO_SETTING_ABOUT_SOCIAL_URL;
inline constexpr std::string_view kAboutMicroblogUrl = QUENVO_SETTING_ABOUT_MICROBLOG_URL;
inline constexpr std::string_view kAboutDonationUrl = QUENVO_SETTING_ABOUT_DONATION_URL;
inline constexpr std::string_view kAboutChatUrl = QUENVO_SETTING_ABOUT_CHAT_URL;
inline constexpr std::string_view kAboutPhoneChatUrl = QUENVO_SETTING_ABOUT_PHONE_CHAT_URL;
inline constexpr std::string_view kAboutEmail1 = QUENVO_SETTING_ABOUT_EMAIL1;
inline constexpr std::string_view kAboutEmail2 = QUENVO_SETTING_ABOUT_EMAIL2;
inline constexpr std::string_view kAboutVideoUrl = QUENVO_SETTING_ABOUT_VIDEO_URL;
inline constexpr std::string_view kAboutGroupUrl = QUENVO_SETTING_ABOUT_GROUP_URL;
inline constexpr std::string_view kAboutShortVideoUrl = QUENVO_SETTING_ABOUT_SHORTVIDEO_URL;
inline constexpr std::string_view kAboutCredits = QUENVO_SETTING_ABOUT_CREDITS;

// The maker's web address as shown to the user: the home page without its scheme.
std::string homeHost();

// The catalogue address: QUENVO_CATALOG_URL when set and not empty, else the built-in one.
std::string catalogUrl();

// Where installers are tried first, before the catalogue's addresses: an organisation's
// mirror (QUENVO_SOURCE: a folder, a share path or an HTTP(S) address), or the empty text.
std::string installerSource();

// How long a setup program may run (QUENVO_INSTALLER_TIMEOUT, whole seconds; 0: no
// limit). `problem` names a value that is not a whole number, in Spanish; `limit` is then
// the default.
struct InstallerLimitSetting {
    std::chrono::seconds limit;
    std::string problem;
};
InstallerLimitSetting installerLimit(std::chrono::seconds fallback);

// A file of extra CA certificates trusted for TLS besides the system's (QUENVO_CA_BUNDLE),
// or the empty text.
std::string extraCaBundle();

} // namespace quenvo::settings
