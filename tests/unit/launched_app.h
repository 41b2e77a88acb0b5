#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/activity_view_controller.h"
#include "sim/sim_device.h"

namespace app_test {

using Lines = std::vector<std::string>;
using Writes = std::vector<std::pair<std::string, std::string>>;

// The names a page may post to, in the order they are registered. Spelled out
// here rather than read from the app's own table, so that a renamed or
// reordered name fails a test.
inline const std::vector<std::string> kBridgeNames{"call",          "pop",          "getFcmInfo",   "DownloadFile",
                                                   "saveLoginInfo", "getLoginInfo", "fcmSubscribe", "rewardCall"};

inline constexpr const char* kServicePage = "https://m.vantorell.kr/main";

inline platform::URL url(const std::string& text) {
    auto parsed = platform::URL::fromString(text);
    if (!parsed) ADD_FAILURE() << "not a URL: " << text;
    return parsed ? *parsed : *platform::URL::fromString("about:blank");
}

// A concern's own lines: presenting a controller is logged by the presentation itself.
inline Lines ownLines(Lines lines) {
    std::erase_if(lines, [](const std::string& line) { return line.starts_with("present! "); });
    return lines;
}

inline Lines sourcesFrom(const sim::SimWebView& webView, std::size_t from) {
    Lines out;
    const auto& scripts = webView.evaluatedScripts();
    for (std::size_t i = from; i < scripts.size(); ++i) out.push_back(scripts[i].source);
    return out;
}

// Runs every queued task, delayed ones included, until none is left, so that
// an absence checked afterwards does not depend on how long a test waited.
inline void runUntilEmpty(sim::SimMainQueue& queue) {
    for (int round = 0; round < 1000 && queue.nextDeadline(); ++round) {
        queue.advance(*queue.nextDeadline() - queue.now());
    }
    EXPECT_EQ(queue.pendingCount(), 0u) << "the main queue keeps queueing work";
}

// How much of its launch-time work the app has done when a test begins.
enum class Settle {
    // What was due at once has run; the launch-time evaluations and the timed steps still wait.
    queue,
    // Every launch-time evaluation answered, with no result; the timed steps still wait.
    scripts,
    // The timed steps (1 s and 2 s) done too, the evaluations they made left waiting.
    timedSteps,
};

struct Launch {
    Settle settle = Settle::queue;
    sim::SimPersistentState state = {};
    // Settings given before launch; those the app was built with otherwise.
    std::optional<std::string> baseURL = std::nullopt;
    std::optional<std::string> cookieDomain = std::nullopt;
    std::optional<std::string> appStorePrimaryHost = std::nullopt;
    std::optional<std::string> appStoreSecondaryHost = std::nullopt;
    // The page the main web view shows from launch on, as the engine would report it.
    std::optional<std::string> page = std::nullopt;
};

// A launched app, settled as asked; what it does from then on (or from the
// latest mark()) is what a test reads.
struct LaunchedApp {
    explicit LaunchedApp(Launch launch = {}) : device(std::move(launch.state)) {
        auto& settings = device.settings();
        if (launch.baseURL) settings.baseURL = *launch.baseURL;
        if (launch.cookieDomain) settings.cookieDomain = *launch.cookieDomain;
        if (launch.appStorePrimaryHost) settings.appStorePrimaryHost = *launch.appStorePrimaryHost;
        if (launch.appStoreSecondaryHost) settings.appStoreSecondaryHost = *launch.appStoreSecondaryHost;
        EXPECT_TRUE(device.launch());
        web = device.webView();
        controller = device.controller();
        if (launch.page) web->setCurrentURL(url(*launch.page));
        switch (launch.settle) {
            case Settle::queue: device.mainQueue().runUntilIdle(); break;
            case Settle::scripts: device.resolvePendingScripts(); break;
            case Settle::timedSteps: device.mainQueue().advance(2.0); break;
        }
        mark();
    }

    // From here on only what comes later is read.
    void mark() {
        logFrom = device.log().lines().size();
        scriptsFrom = web->evaluatedScripts().size();
        readsFrom = device.keychain().reads().size();
        writesFrom = device.keychain().writes().size();
        loadsFrom = web->loadedRequests().size();
    }

    // The engine delivers a message to the controller, from a sub-frame at
    // `frame` when given (an address that is no URL, such as "", stands for
    // one the engine sent but that cannot be read).
    void post(const std::string& name, const nlohmann::json& body,
              const std::optional<std::string>& frame = std::nullopt) {
        platform::ScriptMessage message;
        message.name = name;
        message.body = body;
        if (frame) message.frameInfo = platform::FrameInfo{false, platform::URL::fromWebURLString(*frame)};
        device.controller()->didReceiveScriptMessage(web->simUserContentController(), message);
    }

    Lines lines() { return device.log().linesFrom(logFrom); }
    Lines ownLines() { return app_test::ownLines(lines()); }
    Lines scripts() { return sourcesFrom(*web, scriptsFrom); }
    // Index of the first evaluation since the mark with exactly this text.
    std::optional<std::size_t> script(const std::string& source) {
        const auto& all = web->evaluatedScripts();
        for (std::size_t i = scriptsFrom; i < all.size(); ++i) {
            if (all[i].source == source) return i;
        }
        return std::nullopt;
    }
    Lines reads() {
        const auto& all = device.keychain().reads();
        return {all.begin() + static_cast<std::ptrdiff_t>(readsFrom), all.end()};
    }
    Writes writes() {
        const auto& all = device.keychain().writes();
        return {all.begin() + static_cast<std::ptrdiff_t>(writesFrom), all.end()};
    }
    // The main web view's loads since the mark.
    Lines loaded() {
        Lines out;
        const auto& requests = web->loadedRequests();
        for (std::size_t i = loadsFrom; i < requests.size(); ++i) {
            out.push_back(requests[i].url ? requests[i].url->absoluteString() : "<no url>");
        }
        return out;
    }
    // Handed to the operating system, since launch.
    Lines opened() {
        Lines out;
        for (const auto& opening : device.application().openedURLs()) out.push_back(opening.url.absoluteString());
        return out;
    }
    Lines topics() {
        Lines out;
        for (const auto& subscription : device.pushClient().subscriptions()) out.push_back(subscription.topic);
        return out;
    }
    // What the HTTP client was asked to fetch, since launch.
    Lines downloads() {
        Lines out;
        for (const auto& request : device.httpClient().requests()) out.push_back(request.urlText.value_or("<request>"));
        return out;
    }
    std::vector<std::shared_ptr<platform::ActivityViewController>> shareSheets() {
        std::vector<std::shared_ptr<platform::ActivityViewController>> out;
        for (const auto& presentation : device.presenter().presentations()) {
            if (auto sheet = std::dynamic_pointer_cast<platform::ActivityViewController>(presentation.controller)) {
                out.push_back(sheet);
            }
        }
        return out;
    }

    sim::SimDevice device;
    std::shared_ptr<sim::SimWebView> web;
    std::shared_ptr<ViewController> controller;
    std::size_t logFrom = 0, scriptsFrom = 0, readsFrom = 0, writesFrom = 0, loadsFrom = 0;
};

// The bridge's tests: the service at its usual address showing one of its
// pages, the timed steps done.
struct Bridge : LaunchedApp {
    explicit Bridge(sim::SimPersistentState state = {}, std::string cookieDomain = ".vantorell.kr")
        : LaunchedApp({.settle = Settle::timedSteps,
                       .state = std::move(state),
                       .baseURL = "https://m.vantorell.kr/",
                       .cookieDomain = std::move(cookieDomain),
                       .page = kServicePage}) {}
};

}  // namespace app_test
