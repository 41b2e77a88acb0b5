#include "linux/engine/posted_action_downloads.h"

#include <algorithm>

#include "platform/download.h"

namespace linuxrt {
namespace {

// The download a failed load was to become: it never began, so it only
// carries its delegate to the failure.
class DownloadThatNeverBegan final : public platform::Download {
public:
    void setDelegate(std::weak_ptr<platform::DownloadDelegate> delegate) override { delegate_ = std::move(delegate); }
    // Nothing arrives.
    void setKeepFreeBytes(std::uint64_t) override {}
    std::shared_ptr<platform::DownloadDelegate> delegate() const { return delegate_.lock(); }

private:
    std::weak_ptr<platform::DownloadDelegate> delegate_;
};

}  // namespace

bool PostedActionDownloads::needed(const platform::NavigationAction& action) {
    // The comparison is exact and case-sensitive: "POST" and "PUT" need the detour, "GET" and
    // "HEAD" do not.
    const std::string& method = action.request.httpMethod;
    return method != "GET" && method != "HEAD";
}

void PostedActionDownloads::expect(const platform::NavigationAction& action) {
    expected_.push_back(action);
    // With kKept at 16, a seventeenth action pushes out the oldest, whose later take finds
    // nothing.
    if (expected_.size() > kKept) expected_.pop_front();
}

std::optional<platform::NavigationAction> PostedActionDownloads::take(const std::optional<platform::URL>& url) {
    if (!url) return std::nullopt;
    // The search runs from the oldest, so two posts to one URL are taken in the order they were
    // expected.
    const auto found = std::find_if(expected_.begin(), expected_.end(), [&](const platform::NavigationAction& action) {
        return action.request.url == url;
    });
    if (found == expected_.end()) return std::nullopt;
    platform::NavigationAction action = std::move(*found);
    expected_.erase(found);
    return action;
}

void PostedActionDownloads::reportFailure(platform::NavigationDelegate& delegate,
                                          const std::shared_ptr<platform::WebView>& webView,
                                          const platform::NavigationAction& action, const platform::Error& error) {
    auto download = std::make_shared<DownloadThatNeverBegan>();
    delegate.navigationActionDidBecomeDownload(webView, action, download);
    // The delegate must have been set during the call above and be owned elsewhere, since only a
    // weak reference is kept; otherwise the failure goes unreported.
    if (auto downloadDelegate = download->delegate()) downloadDelegate->didFailWithError(download, error, std::nullopt);
}

}  // namespace linuxrt
