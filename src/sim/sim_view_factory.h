#pragma once

#include <memory>
#include <vector>

#include "platform/main_queue.h"
#include "platform/view_factory.h"
#include "sim/sim_button.h"
#include "sim/sim_web_view.h"

namespace sim {

// Makes simulated buttons and web views and keeps track of them for tests.
class SimViewFactory final : public platform::ViewFactory {
public:
    explicit SimViewFactory(platform::MainQueue& mainQueue) : mainQueue_(mainQueue) {}

    std::shared_ptr<platform::Button> makeButton(platform::ButtonType type) override;
    // The view shares the configuration it is given, which must be a simulated one.
    std::shared_ptr<platform::WebView> makeWebView(
        const platform::Rect& frame, const std::shared_ptr<platform::WebViewConfiguration>& configuration) override;

    // Everything made, while something still holds it.
    std::vector<std::shared_ptr<SimButton>> buttons() const { return alive(buttons_); }
    std::vector<std::shared_ptr<SimWebView>> webViews() const { return alive(webViews_); }
    std::size_t webViewsMade() const { return webViews_.size(); }

private:
    template <class T>
    static std::vector<std::shared_ptr<T>> alive(const std::vector<std::weak_ptr<T>>& made) {
        std::vector<std::shared_ptr<T>> out;
        for (const auto& weak : made) {
            if (auto strong = weak.lock()) out.push_back(std::move(strong));
        }
        return out;
    }

    platform::MainQueue& mainQueue_;
    std::vector<std::weak_ptr<SimButton>> buttons_;
    std::vector<std::weak_ptr<SimWebView>> webViews_;
};

}  // namespace sim
