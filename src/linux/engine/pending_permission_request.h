#pragma once

#include <webkit/webkit.h>

#include <vector>

#include "linux/base/gobject_ptr.h"
#include "policy/permission_rule.h"

namespace linuxrt {

// What an engine permission request asks for, in the system's kinds. Empty
// for what the app never grants (a screen capture) and for request types it
// does not know; `known` tells the two apart.
struct RequestedKinds {
    bool known = false;
    std::vector<PermissionKind> kinds;
    // Names the request in a diagnostic line ("notifications", "camera and microphone").
    const char* description = "an unknown permission";
};
RequestedKinds requestedKinds(WebKitPermissionRequest* request);

// A permission request the engine waits for, answered exactly once: the
// first answer goes to the engine, and one dropped unanswered is denied (the
// page learns "denied" rather than waiting forever).
class PendingPermissionRequest {
public:
    explicit PendingPermissionRequest(WebKitPermissionRequest* request)
        : request_(GObjectPtr<WebKitPermissionRequest>::retain(request)) {}
    ~PendingPermissionRequest() { answer(false); }
    PendingPermissionRequest(const PendingPermissionRequest&) = delete;
    PendingPermissionRequest& operator=(const PendingPermissionRequest&) = delete;

    void answer(bool allowed) {
        if (!request_) return;
        auto request = std::move(request_);
        if (allowed) {
            webkit_permission_request_allow(request.get());
        } else {
            webkit_permission_request_deny(request.get());
        }
    }

private:
    GObjectPtr<WebKitPermissionRequest> request_;
};

}  // namespace linuxrt
