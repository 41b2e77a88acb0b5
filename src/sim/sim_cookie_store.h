#pragma once

#include <utility>
#include <vector>

#include "platform/cookie_store.h"
#include "platform/main_queue.h"

namespace sim {

// The web engine's cookie store: a list a test sets.
class SimHTTPCookieStore final : public platform::HTTPCookieStore {
public:
    explicit SimHTTPCookieStore(platform::MainQueue& mainQueue) : mainQueue_(mainQueue) {}

    // The completion gets the list as it was when asked, on the main queue.
    void getAllCookies(std::function<void(std::vector<platform::Cookie>)> completionHandler) override;

    void setCookies(std::vector<platform::Cookie> cookies) { cookies_ = std::move(cookies); }
    const std::vector<platform::Cookie>& cookies() const { return cookies_; }
    int getAllCookiesCount() const { return getAllCount_; }

private:
    platform::MainQueue& mainQueue_;
    std::vector<platform::Cookie> cookies_;
    int getAllCount_ = 0;
};

class SimWebsiteDataStore final : public platform::WebsiteDataStore {
public:
    explicit SimWebsiteDataStore(platform::MainQueue& mainQueue) : cookieStore_(mainQueue) {}

    platform::HTTPCookieStore& httpCookieStore() override { return cookieStore_; }
    SimHTTPCookieStore& simCookieStore() { return cookieStore_; }
    const SimHTTPCookieStore& simCookieStore() const { return cookieStore_; }

private:
    SimHTTPCookieStore cookieStore_;
};

// The HTTP client's shared cookie storage; only its policy matters here.
class SimHTTPCookieStorage final : public platform::HTTPCookieStorage {
public:
    void setCookieAcceptPolicy(platform::HTTPCookieAcceptPolicy policy) override { policies_.push_back(policy); }
    // Each policy set, in order.
    const std::vector<platform::HTTPCookieAcceptPolicy>& policiesSet() const { return policies_; }

private:
    std::vector<platform::HTTPCookieAcceptPolicy> policies_;
};

}  // namespace sim
