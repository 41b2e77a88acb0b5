#pragma once

// Every script text the application evaluates in, or adds to, the page.
namespace page_scripts {

inline constexpr const char* kViewport =
    "var meta = document.createElement('meta');meta.name = 'viewport';"
    "meta.content = 'width=device-width, initial-scale=1.0, maximum-scale=1.0, user-scalable=no';"
    "var head = document.getElementsByTagName('head')[0];head.appendChild(meta);";

inline constexpr const char* kUserAgent = "navigator.userAgent";

inline constexpr const char* kMemberCookieOpen = "document.cookie='MemberID=";
inline constexpr const char* kMemberCookieDomain = ";path=/;domain=";
inline constexpr const char* kMemberCookieClose = ";'";
inline constexpr const char* kCookieReadBack = "document.cookie;";

inline constexpr const char* kCookieRestoreOpen = "document.cookie='";
inline constexpr const char* kCookieRestoreClose = "';";
inline constexpr const char* kCookieCapture = "document.cookie";

// Answers to the bridge; each value goes between the single quotes escaped.
inline constexpr const char* kFcmInfoOpen = "onFcmInfoSuccess('";
inline constexpr const char* kFcmInfoClose = "')";
inline constexpr const char* kLoginInfoOpen = "onReceivedLoginInfo('";
inline constexpr const char* kLoginInfoSeparator = "','";
inline constexpr const char* kLoginInfoClose = "','ios')";

// How a download started by the page or by a link went.
inline constexpr const char* kDownloadStart = "onDownloadStart();";
inline constexpr const char* kDownloadComplete = "onDownloadComplete();";
inline constexpr const char* kDownloadFail = "onDownloadFail();";

}  // namespace page_scripts
