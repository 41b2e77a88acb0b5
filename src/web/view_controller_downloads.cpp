/*
 * Passes named downloads on to downloads_ and tells the page in the main view, by running a script
 * in it, how a download is going.
 */
#include "web/page_scripts.h"
#include "web/view_controller.h"

namespace {

const char* pageScript(DownloadScreen::PageNews news) {
    switch (news) {
        case DownloadScreen::PageNews::started: return page_scripts::kDownloadStart;
        case DownloadScreen::PageNews::completed: return page_scripts::kDownloadComplete;
        case DownloadScreen::PageNews::failed: return page_scripts::kDownloadFail;
    }
    // Reached only by a value outside the enumerators, which is reported as a failure.
    return page_scripts::kDownloadFail;
}

}  // namespace

void ViewController::downloadNamedFile(const std::string& name, const std::string& url) {
    downloads_->downloadNamedFile(name, url);
}

// What the downloads report reaches the page the main view shows, if any.
void ViewController::tellPage(PageNews news, platform::JavaScriptCompletion completion) {
    // Without a view the completion is not called.
    if (auto wv = webview_.lock()) wv->evaluateJavaScript(pageScript(news), std::move(completion));
}
