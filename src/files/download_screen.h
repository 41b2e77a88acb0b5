#pragma once

#include <functional>
#include <memory>

#include "platform/presentation.h"
#include "platform/web_view.h"

// The screen the downloads belong to, as they need it: the page that hears
// how a download goes, and the presentation that shows the share sheet. The
// screen owns its downloads, which hold it weakly.
class DownloadScreen {
public:
    // What the page hears of a download.
    enum class PageNews { started, completed, failed };

    virtual ~DownloadScreen() = default;

    // Tells the page, when the screen shows one; `completion` gets the script's outcome.
    virtual void tellPage(PageNews news, platform::JavaScriptCompletion completion) = 0;
    virtual void presentViewController(std::shared_ptr<platform::PresentableController> controller, bool animated,
                                       std::function<void()> completion) = 0;
};
