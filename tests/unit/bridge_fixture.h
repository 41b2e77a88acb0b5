#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/sim/sim_device.h"

namespace bridge_test {

using Lines = std::vector<std::string>;
using Writes = std::vector<std::pair<std::string, std::string>>;

inline constexpr const char* kServicePage = "https://m.vantorell.kr/main";

inline platform::URL url(const std::string& text) {
    auto parsed = platform::URL::fromString(text);
    if (!parsed) ADD_FAILURE() << "not a URL: " << text;
    return parsed ? *parsed : *platform::URL::fromString("about:blank");
}

// A launched app showing one of the service's pages, its launch-time work
// (delayed steps included) done; what it does from then on is what a test reads.
struct Bridge {
    explicit Bridge(sim::SimPersistentState state = {}, std::string cookieDomain = ".vantorell.kr")
        : device(std::move(state)) {
        device.settings().baseURL = "https://m.vantorell.kr/";
        device.settings().cookieDomain = std::move(cookieDomain);
        EXPECT_TRUE(device.launch());
        webView().setCurrentURL(url(kServicePage));
        device.mainQueue().advance(2.0);
        logFrom = device.log().lines().size();
        scriptsFrom = webView().evaluatedScripts().size();
        readsFrom = device.keychain().reads().size();
        writesFrom = device.keychain().writes().size();
        loadsFrom = webView().loadedRequests().size();
    }

    sim::SimWebView& webView() { return *device.webView(); }

    // The engine delivers a message to the controller, from a sub-frame at
    // `frame` when given (an address that is no URL, such as "", stands for
    // one the engine sent but that cannot be read).
    void post(const std::string& name, const nlohmann::json& body,
              const std::optional<std::string>& frame = std::nullopt) {
        platform::ScriptMessage message;
        message.name = name;
        message.body = body;
        if (frame) message.frameInfo = platform::FrameInfo{false, platform::URL::fromWebURLString(*frame)};
        device.controller()->didReceiveScriptMessage(webView().simUserContentController(), message);
    }

    Lines lines() { return device.log().linesFrom(logFrom); }
    std::vector<std::string> scripts() {
        std::vector<std::string> out;
        const auto& all = webView().evaluatedScripts();
        for (std::size_t i = scriptsFrom; i < all.size(); ++i) out.push_back(all[i].source);
        return out;
    }
    std::vector<std::string> reads() {
        const auto& all = device.keychain().reads();
        return {all.begin() + static_cast<std::ptrdiff_t>(readsFrom), all.end()};
    }
    Writes writes() {
        const auto& all = device.keychain().writes();
        return {all.begin() + static_cast<std::ptrdiff_t>(writesFrom), all.end()};
    }
    std::vector<std::string> opened() {
        std::vector<std::string> out;
        for (const auto& opening : device.application().openedURLs()) out.push_back(opening.url.absoluteString());
        return out;
    }
    std::vector<std::string> topics() {
        std::vector<std::string> out;
        for (const auto& subscription : device.pushClient().subscriptions()) out.push_back(subscription.topic);
        return out;
    }
    std::vector<std::string> downloads() {
        std::vector<std::string> out;
        for (const auto& request : device.httpClient().requests()) out.push_back(request.urlText.value_or("<request>"));
        return out;
    }
    // Index of the first evaluation from this test with exactly this text.
    std::optional<std::size_t> script(const std::string& source) {
        const auto& all = webView().evaluatedScripts();
        for (std::size_t i = scriptsFrom; i < all.size(); ++i) {
            if (all[i].source == source) return i;
        }
        return std::nullopt;
    }

    sim::SimDevice device;
    std::size_t logFrom = 0, scriptsFrom = 0, readsFrom = 0, writesFrom = 0, loadsFrom = 0;
};

}  // namespace bridge_test
