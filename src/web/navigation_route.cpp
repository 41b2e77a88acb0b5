#include "web/navigation_route.h"

#include <array>
#include <string>

namespace navigation_route {
namespace {

constexpr std::string_view kFileDownloadWord = "fileDownload";
constexpr std::array<std::string_view, 3> kAppLinkPrefixes = {"mailto:", "sms:", "kakaolink:"};

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// An unset host name matches nothing, not every URL.
bool namesHost(std::string_view text, std::string_view host) { return !host.empty() && contains(text, host); }

bool isAppLink(std::string_view text) {
    for (const auto prefix : kAppLinkPrefixes) {
        if (text.starts_with(prefix)) return true;
    }
    return false;
}

}  // namespace

bool engineSendsLinkedFile(const platform::NavigationAction& action, hand_off::Requester requester) {
    return requester == hand_off::Requester::service && !action.shouldPerformDownload && action.request.url &&
           contains(action.request.url->absoluteString(), kFileDownloadWord) && action.request.httpMethod != "GET";
}

// The first rule that matches decides. Only the service's pages have a linked
// file fetched by the app: for any other frame that would be a request the
// engine refuses to make on its behalf.
Decision decide(const platform::NavigationAction& action, bool systemOpens, hand_off::Requester requester,
                StoreHosts storeHosts) {
    if (action.shouldPerformDownload) return {Route::download};
    const auto& url = action.request.url;
    if (!url || !systemOpens) return {Route::load};

    const std::string& text = url->absoluteString();
    const bool linksAFile = contains(text, kFileDownloadWord);
    if (linksAFile && requester == hand_off::Requester::service) {
        return {engineSendsLinkedFile(action, requester) ? Route::engineLinkedFile : Route::fetchLinkedFile};
    }
    Decision decision{Route::load, linksAFile};
    if (isAppLink(text)) {
        decision.route = Route::handOffAppLink;
    } else if (namesHost(text, storeHosts.primary) || namesHost(text, storeHosts.secondary)) {
        decision.route = Route::handOffStoreLink;
    } else if (url->scheme() == "http" || url->scheme() == "https") {
        decision.route = Route::load;
    } else {
        decision.route = Route::handOffOtherLink;
    }
    return decision;
}

}  // namespace navigation_route
