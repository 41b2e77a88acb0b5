#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app_fixture.h"
#include "support/phone_session.h"

namespace e2e {

const char* nameOf(PhoneSession::Orientation orientation);

// A case of the app on the phone's screen. The phone session is the
// program's, started once before its first case (a global environment), and
// every case's app speaks Wayland to it; each case leaves the phone upright.
// The acts a person does there fail the case when they cannot be done.
class PhoneAppTest : public AppTest {
public:
    PhoneSession& phone();
    using AppTest::service;

    void person(const std::string& script, const std::vector<std::string>& arguments);
    void keys(const std::vector<std::string>& keys);
    void type(const std::string& text);
    // Waits for the page to report `text` on `topic`.
    void report(std::string_view topic, std::string_view text);
    // Waits for a line of the app's output that starts with `start`.
    void appSays(ChildProcess& app, std::string_view start);

protected:
    void SetUp() override;
    void TearDown() override;
};

}  // namespace e2e
