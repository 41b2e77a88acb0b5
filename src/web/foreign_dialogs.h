#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/frame_info.h"
#include "platform/string_table.h"
#include "platform/web_view.h"

// The JavaScript panels of frames that are not the service's. Such a panel
// says who asks ("https://example.com says"), so that it is never taken for
// the service's or the app's own; a frame the engine cannot name counts as
// one of them. From the third of them on one page, the member is offered to
// stop them; once stopped, that page's further panels from such frames are
// answered at once as if cancelled, until its web view shows another page.
// The service's own panels are neither titled, counted nor stopped.
class ForeignDialogs {
public:
    // Shown before the panels of a page offer to stop the rest.
    static constexpr int kShownBeforeOffer = 2;

    enum class Verdict { service, foreign, stopped };
    struct Admission {
        Verdict verdict = Verdict::service;
        // For a foreign panel: its title, and whether it offers to stop the rest.
        std::string title;
        bool offerStop = false;
        // The page the panel came up on, for stop().
        std::string page;
    };

    // Counts a panel that `frame` of `webView`'s page is about to raise.
    Admission admit(const std::shared_ptr<platform::WebView>& webView, const platform::FrameInfo& frame,
                    std::string_view baseURL, std::string_view cookieDomain, platform::StringTable& strings);
    // The member stopped the foreign panels of `page` (as admit gave it);
    // false when the web view has gone or shows another page by now.
    bool stop(const std::shared_ptr<platform::WebView>& webView, const std::string& page);

private:
    struct Entry {
        std::weak_ptr<platform::WebView> webView;
        std::string page;
        int shown = 0;
        bool stopped = false;
    };
    Entry& entryFor(const std::shared_ptr<platform::WebView>& webView);

    std::vector<Entry> entries_;
};

// "<scheme://host[:port]> says" for a frame at a URL with a host; a frame
// without one (or one the engine could not name) is "Another page says"; both
// in the member's language where `strings` has it.
std::string foreignDialogTitle(const std::optional<platform::URL>& frameURL, platform::StringTable& strings);
