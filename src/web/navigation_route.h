#pragma once

#include <string_view>

#include "platform/navigation_delegate.h"
#include "web/hand_off_consent.h"

// Where a navigation the engine asks about goes: the decision alone, with no
// side effect, so that every rule is read and tested as one table. The
// controller carries the route out (view_controller_navigation_policy.cpp).
namespace navigation_route {

enum class Route {
    // The engine downloads what the action would load.
    download,
    // The web view loads it.
    load,
    // A file a service page links, fetched by the app with the member's
    // cookies; the engine's load is cancelled.
    fetchLinkedFile,
    // A file a service page links whose request only the engine can send
    // (see engineSendsLinkedFile): the engine downloads it, as a linked file.
    engineLinkedFile,
    // Mail, SMS and the chat app's links, handed to the system, with the
    // store's page of the chat app when nothing opens them.
    handOffAppLink,
    // A page of the app store, handed to the system.
    handOffStoreLink,
    // Any other link some application of the system claims; a pop-up that
    // asks for one closes.
    handOffOtherLink,
};

struct Decision {
    Route route = Route::load;
    // The action links a file, but for a frame that is not the service's: the
    // engine fetches it like any navigation, and the rules after the linked
    // file's decide it.
    bool linkedFileLeftToEngine = false;
};

// The app store's web host names; an empty one matches nothing.
struct StoreHosts {
    std::string_view primary;
    std::string_view secondary;
};

// `systemOpens`: whether the system would open the action's URL (a file
// location never; see hand_off::canOpenURL). Asked only when the action is
// not a download, and false when it has no URL. `requester`:
// hand_off::requesterOf the action's requester.
Decision decide(const platform::NavigationAction& action, bool systemOpens, hand_off::Requester requester,
                StoreHosts storeHosts);

// A linked file whose request the HTTP client cannot repeat: the navigation
// action does not carry its body on every engine, so the engine sends it
// itself, once.
bool engineSendsLinkedFile(const platform::NavigationAction& action, hand_off::Requester requester);

}  // namespace navigation_route
