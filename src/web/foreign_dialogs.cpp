/*
 * Decides how a frame's JavaScript panel is treated: as the service's own, as a foreign one with a
 * title naming its origin, or as stopped. admit() gives the verdict along with the page it applies
 * to, and the caller hands that page back to stop() if the member asks for it. Both work on one
 * entry per live web view, holding its page, count and stopped flag; a change of page replaces the
 * entry with a fresh one.
 */
#include "web/foreign_dialogs.h"

#include <algorithm>

#include "platform/ascii.h"
#include "policy/service_origin.h"

namespace {

constexpr const char* kStringTable = "Localizable";
constexpr const char* kNamedTitle = platform::translatable("{origin} says");
constexpr const char* kUnnamedTitle = platform::translatable("Another page says");
constexpr const char* kOriginPlaceholder = "{origin}";

// The page a web view shows, as far as the panels' count goes: a change of
// its fragment (which any frame may make) is still the same page.
std::string pageOf(const platform::WebView& webView) {
    const auto url = webView.url();
    // A view without a URL counts as a page with an empty name.
    if (!url) return std::string();
    std::string page = url->absoluteString();
    if (const auto hash = page.find('#'); hash != std::string::npos) page.erase(hash);
    return page;
}

}  // namespace

std::string foreignDialogTitle(const std::optional<platform::URL>& frameURL, platform::StringTable& strings) {
    // A URL such as about:blank has no host, so there is no origin to name.
    if (!frameURL || !frameURL->scheme() || !frameURL->host() || frameURL->host()->empty()) {
        return strings.localizedString(kUnnamedTitle, kStringTable);
    }
    std::string host = platform::asciiLowercased(*frameURL->host());
    // A colon inside the host means an IPv6 address; the brackets keep it apart from the port, so
    // "::1" with port 8080 reads "[::1]:8080".
    if (host.find(':') != std::string::npos && host.front() != '[') host = "[" + host + "]";
    std::string origin = platform::asciiLowercased(*frameURL->scheme()) + "://" + host;
    if (const auto& port = frameURL->port(); port && !port->empty()) origin += ":" + *port;
    std::string title = strings.localizedString(kNamedTitle, kStringTable);
    if (const auto at = title.find(kOriginPlaceholder); at != std::string::npos) {
        title.replace(at, std::string_view(kOriginPlaceholder).size(), origin);
    }
    return title;
}

// `webView` must not be null, because a new entry reads its URL. Entries of views that are gone
// are erased first, which keeps the list from growing. The returned reference holds only until the
// next call, since erasing or adding can move the entries.
ForeignDialogs::Entry& ForeignDialogs::entryFor(const std::shared_ptr<platform::WebView>& webView) {
    std::erase_if(entries_, [](const Entry& entry) { return entry.webView.expired(); });
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [&webView](const Entry& entry) { return entry.webView.lock() == webView; });
    if (found != entries_.end()) return *found;
    return entries_.emplace_back(Entry{webView, pageOf(*webView)});
}

ForeignDialogs::Admission ForeignDialogs::admit(const std::shared_ptr<platform::WebView>& webView,
                                                const platform::FrameInfo& frame, std::string_view baseURL,
                                                std::string_view cookieDomain, platform::StringTable& strings) {
    // The default Admission already carries Verdict::service; returning here keeps the service's
    // panels out of the count.
    if (isServiceURL(frame.url, baseURL, cookieDomain)) return {};
    Admission admission{Verdict::foreign, foreignDialogTitle(frame.url, strings), false, std::string()};
    // Without a view there is nothing to count against, so the panel gets its title but no offer
    // to stop.
    if (!webView) return admission;
    Entry& entry = entryFor(webView);
    admission.page = pageOf(*webView);
    if (entry.page != admission.page) entry = Entry{webView, admission.page};
    if (entry.stopped) {
        admission.verdict = Verdict::stopped;
        return admission;
    }
    // Counted before comparing: the first two panels give 1 and 2 and no offer, the third gives 3
    // > 2 and offers to stop.
    admission.offerStop = ++entry.shown > kShownBeforeOffer;
    return admission;
}

bool ForeignDialogs::stop(const std::shared_ptr<platform::WebView>& webView, const std::string& page) {
    // The member may answer after the view has moved on; comparing pages keeps the choice from
    // silencing a page it was not made for.
    if (!webView || pageOf(*webView) != page) return false;
    Entry& entry = entryFor(webView);
    // The entry can hold another page, for instance when a panel came up elsewhere and the view
    // then returned to `page`; it is replaced so that the flag lands on the right one.
    if (entry.page != page) entry = Entry{webView, page};
    entry.stopped = true;
    return true;
}
