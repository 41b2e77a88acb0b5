/*
 * Shares one phone session among the cases of a test program and gives them the acts of a person
 * using it. The global environment starts the session before the first case and ends it after the
 * last. Each case's SetUp passes the session's environment to its app, and TearDown turns the
 * phone upright for the next.
 */
#include "phone/phone_fixture.h"

#include <iostream>

namespace e2e {
namespace {

class PhoneEnvironment final : public ::testing::Environment {
public:
    // A failed start is only recorded here; each case's SetUp then reports it.
    void SetUp() override { session = PhoneSession::start(error); }
    void TearDown() override { session.reset(); }

    std::unique_ptr<PhoneSession> session;
    std::string error;
};

// GoogleTest owns the environment and deletes it, so this pointer must not be freed.
PhoneEnvironment* const kPhone =
    static_cast<PhoneEnvironment*>(::testing::AddGlobalTestEnvironment(new PhoneEnvironment));

}  // namespace

const char* nameOf(PhoneSession::Orientation orientation) {
    return orientation == PhoneSession::Orientation::portrait ? "portrait" : "landscape";
}

PhoneSession& PhoneAppTest::phone() { return *kPhone->session; }

void PhoneAppTest::SetUp() {
    ASSERT_TRUE(kPhone->session) << kPhone->error;
    AppTest::SetUp();
    for (auto [name, value] : kPhone->session->environment()) setAppEnvironment(std::move(name), std::move(value));
    // GDK on Wayland reads the desktop's settings from the Settings portal,
    // which a phone's session runs and this bus has not; the web process's
    // GDK says so once and reads GSettings instead.
    expectWarning("Failed to read portal settings");
}

void PhoneAppTest::TearDown() {
    AppTest::TearDown();
    PhoneSession* session = kPhone->session.get();
    // TearDown runs even when SetUp failed, so the session may be null.
    if (!session) return;
    std::string error;
    if (session->orientation() != PhoneSession::Orientation::portrait) {
        EXPECT_TRUE(session->turn(PhoneSession::Orientation::portrait, error)) << error;
    }
    // Checked after the turn, so a failed turn prints the transcript too.
    if (HasFailure()) std::cout << session->transcript();
}

void PhoneAppTest::person(const std::string& script, const std::vector<std::string>& arguments) {
    std::string transcript;
    // A fatal failure returns from this helper only; the calling case goes on unless it checks
    // HasFatalFailure().
    ASSERT_TRUE(actAsPerson(script, arguments, transcript)) << script << ": " << transcript;
}

void PhoneAppTest::keys(const std::vector<std::string>& keys) {
    std::string error;
    ASSERT_TRUE(phone().pressKeys(keys, error)) << error;
}

void PhoneAppTest::type(const std::string& text) {
    std::string error;
    ASSERT_TRUE(phone().type(text, error)) << error;
}

void PhoneAppTest::report(std::string_view topic, std::string_view text) {
    ASSERT_TRUE(service().waitForReport(
        topic, [text](std::string_view seen) { return seen == text; }, kPageTimeout))
        << "the page never reported " << topic << " " << text;
}

void PhoneAppTest::appSays(ChildProcess& app, std::string_view start) {
    ASSERT_TRUE(app.waitForLine(
        Stream::out, [start](std::string_view line) { return line.starts_with(start); }, kPageTimeout))
        << "the app never said \"" << start << "\"";
}

}  // namespace e2e
