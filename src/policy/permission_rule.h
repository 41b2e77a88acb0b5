#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/log.h"
#include "platform/url.h"

// What a page may ask the member for through the engine.
enum class PermissionKind { notifications, location, camera, microphone, clipboard };

inline constexpr PermissionKind kPermissionKinds[] = {PermissionKind::notifications, PermissionKind::location,
                                                      PermissionKind::camera, PermissionKind::microphone,
                                                      PermissionKind::clipboard};

// The member's remembered answer for a kind, and what a request gets.
enum class PermissionAnswer { ask, allow, deny };

// The kind as diagnostic lines and the defaults name it ("notifications").
std::string_view permissionKindName(PermissionKind kind);
// The defaults key that keeps the member's answer for a kind, one per kind.
std::string permissionDefaultsKey(PermissionKind kind);

// The word the defaults keep for an answer ("ask", "allow", "deny"), and back.
std::string_view permissionAnswerWord(PermissionAnswer answer);
std::optional<PermissionAnswer> permissionAnswerFromWord(std::string_view word);

// The remembered answer for a kind from what the defaults hold under its key:
// nothing kept means ask; anything but a known word means ask too, after one
// line that names the key (never what it held).
PermissionAnswer rememberedPermissionAnswer(PermissionKind kind, const std::optional<std::string>& stored,
                                            platform::Log& log);

struct PermissionVerdict {
    PermissionAnswer answer = PermissionAnswer::deny;
    // When the answer is ask: the kinds the member has not answered yet, which
    // the question is about and whose answer is remembered.
    std::vector<PermissionKind> toAsk;
};

// What a request for `kinds` (a camera and microphone request names both)
// made by a page of `origin` gets. Only the service's own pages (see
// isServiceURL) are ever allowed or asked about; any other origin is denied.
// For the service, one kind the member denied denies the request, kinds not
// yet answered are asked about, and a request whose kinds are all allowed is
// allowed. A request naming no kind is denied.
PermissionVerdict decidePermission(const std::optional<platform::URL>& origin, std::span<const PermissionKind> kinds,
                                   const std::function<PermissionAnswer(PermissionKind)>& remembered,
                                   std::string_view baseURL, std::string_view cookieDomain);
