/*
 * Sorts an engine permission request by its GObject type into the kinds the app decides on, with a
 * short text for diagnostics. It only reads the request; the answer is given through
 * PendingPermissionRequest.
 */
#include "linux/engine/pending_permission_request.h"

namespace linuxrt {

RequestedKinds requestedKinds(WebKitPermissionRequest* request) {
    if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) {
        return {true, {PermissionKind::notifications}, "notifications"};
    }
    if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) return {true, {PermissionKind::location}, "location"};
    if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) return {true, {PermissionKind::clipboard}, "clipboard"};
    if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
        auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
        // Sharing the member's screen is nothing the service is offered.
        if (webkit_user_media_permission_is_for_display_device(media)) return {true, {}, "screen capture"};
        const bool camera = webkit_user_media_permission_is_for_video_device(media);
        const bool microphone = webkit_user_media_permission_is_for_audio_device(media);
        // Starts as a request for both devices and is narrowed below: a camera alone gives the one
        // kind camera and the text "camera".
        RequestedKinds requested{true, {}, "camera and microphone"};
        if (camera) requested.kinds.push_back(PermissionKind::camera);
        if (microphone) requested.kinds.push_back(PermissionKind::microphone);
        if (!microphone) requested.description = "camera";
        if (!camera) requested.description = "microphone";
        return requested;
    }
    // The defaults stand here: known is false and kinds is empty, unlike a screen capture, which
    // is known with no kinds.
    return {};
}

}  // namespace linuxrt
