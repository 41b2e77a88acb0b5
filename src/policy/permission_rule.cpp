/*
 * Turns the member's stored answers into one verdict on a page's request. Stored words are matched
 * against the function that writes them, so both directions share one spelling. The verdict checks
 * the origin first, then lets a denial outweigh an open question, and an open question outweigh an
 * allowance.
 */
#include "policy/permission_rule.h"

#include "policy/service_origin.h"

std::string_view permissionKindName(PermissionKind kind) {
    switch (kind) {
        case PermissionKind::notifications: return "notifications";
        case PermissionKind::location: return "location";
        case PermissionKind::camera: return "camera";
        case PermissionKind::microphone: return "microphone";
        case PermissionKind::clipboard: return "clipboard";
    }
    return "unknown";
}

std::string permissionDefaultsKey(PermissionKind kind) { return "permission-" + std::string(permissionKindName(kind)); }

std::string_view permissionAnswerWord(PermissionAnswer answer) {
    switch (answer) {
        case PermissionAnswer::ask: return "ask";
        case PermissionAnswer::allow: return "allow";
        case PermissionAnswer::deny: return "deny";
    }
    return "ask";
}

std::optional<PermissionAnswer> permissionAnswerFromWord(std::string_view word) {
    for (const auto answer : {PermissionAnswer::ask, PermissionAnswer::allow, PermissionAnswer::deny}) {
        if (word == permissionAnswerWord(answer)) return answer;
    }
    return std::nullopt;
}

PermissionAnswer rememberedPermissionAnswer(PermissionKind kind, const std::optional<std::string>& stored,
                                            platform::Log& log) {
    if (!stored) return PermissionAnswer::ask;
    if (const auto answer = permissionAnswerFromWord(*stored)) return *answer;
    log.write("permissions: " + permissionDefaultsKey(kind) +
              " in the defaults is not ask, allow or deny; the member is asked again");
    return PermissionAnswer::ask;
}

PermissionVerdict decidePermission(const std::optional<platform::URL>& origin, std::span<const PermissionKind> kinds,
                                   const std::function<PermissionAnswer(PermissionKind)>& remembered,
                                   std::string_view baseURL, std::string_view cookieDomain) {
    // The empty verdict is a denial with nothing to ask. Returning it here means that a page of
    // another origin never causes a lookup through `remembered`.
    if (kinds.empty() || !isServiceURL(origin, baseURL, cookieDomain)) return {};
    PermissionVerdict verdict{PermissionAnswer::allow, {}};
    for (const auto kind : kinds) {
        switch (remembered(kind)) {
            // Discards any kinds gathered so far: camera on ask followed by microphone on deny
            // gives a denial with an empty toAsk.
            case PermissionAnswer::deny: return {};
            case PermissionAnswer::ask:
                verdict.answer = PermissionAnswer::ask;
                verdict.toAsk.push_back(kind);
                break;
            // Leaves the verdict as it is, so camera on ask followed by microphone on allow stays
            // ask, with only the camera in toAsk.
            case PermissionAnswer::allow: break;
        }
    }
    return verdict;
}
