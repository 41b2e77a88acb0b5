// The push agent starts the window again, for a notification's link, with the
// command the window gave it: that command must bring back the run it came
// from, whatever options the run had.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "main/agent_command.h"
#include "main/command_line.h"

namespace {

using linuxrt::CommandLine;
using linuxrt::RunOptions;

RunOptions built() {
    RunOptions options;
    options.settings = {"https://built.example.kr/", ".built.example.kr", "apps.example.com", "itunes.example.com"};
    options.pushBroker = "mqtts://push.built.example.kr";
    return options;
}

RunOptions parsed(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "vantorell-app");
    const CommandLine line = linuxrt::parseCommandLine(arguments, built());
    EXPECT_EQ(line.action, CommandLine::Action::run) << line.text;
    return line.options;
}

TEST(AgentCommandTest, TheWindowsCommandBringsBackTheRunItCameFrom) {
    const std::vector<std::vector<std::string>> runs{
        {},
        {"--base-url", "http://127.0.0.1:8080/start?a=1&b=2", "--cookie-domain", "127.0.0.1"},
        {"--data-dir", "/tmp/member two", "--push-broker", "mqtt://127.0.0.1:1883,mqtt://127.0.0.1:1884"},
        {"--retry-after", "7.5", "--software-rendering", "--lean"},
        // What the window does not pass on: a one-off, and the link it was opened on.
        {"--screenshot", "/tmp/shot.png", "--background", "https://built.example.kr/page"},
    };
    for (const auto& arguments : runs) {
        const RunOptions run = parsed(arguments);
        auto command = linuxrt::windowCommand(run, "/opt/vantorell/bin");
        ASSERT_FALSE(command.empty());
        EXPECT_EQ(command.front(), "/opt/vantorell/bin/vantorell-app");
        command.erase(command.begin());
        const RunOptions again = parsed(command);
        const std::string context = "from " + testing::PrintToString(arguments);
        EXPECT_EQ(again.settings.baseURL, run.settings.baseURL) << context;
        EXPECT_EQ(again.settings.cookieDomain, run.settings.cookieDomain) << context;
        EXPECT_EQ(again.dataDir, run.dataDir) << context;
        EXPECT_EQ(again.pushBroker, run.pushBroker) << context;
        EXPECT_EQ(again.firstRetryDelay, run.firstRetryDelay) << context;
        EXPECT_EQ(again.softwareRendering, run.softwareRendering) << context;
        EXPECT_EQ(again.lean, run.lean) << context;
        EXPECT_FALSE(again.screenshotPath) << context;
        EXPECT_FALSE(again.background) << context;
        EXPECT_FALSE(again.link) << context;
    }
}

TEST(AgentCommandTest, TheAgentGetsTheRunsDataDirAndTheWindowsCommandAfterADoubleDashButNoBroker) {
    const RunOptions run = parsed({"--data-dir", "/tmp/d", "--push-broker", "mqtt://u:secret@127.0.0.1:1883"});
    const auto command = linuxrt::agentCommand(run, "/opt/bin");
    const auto dashes = std::find(command.begin(), command.end(), "--");
    ASSERT_NE(dashes, command.end());
    EXPECT_EQ(std::vector<std::string>(command.begin(), dashes),
              (std::vector<std::string>{"/opt/bin/vantorell-push-agent", "--data-dir", "/tmp/d"}));
    EXPECT_EQ(std::vector<std::string>(dashes + 1, command.end()), linuxrt::windowCommand(run, "/opt/bin"));
}

// Every user of the machine can read a command line: a broker list that may
// carry a user or password, usable or not, goes on none, neither the agent's
// nor the window's it starts, which get it in their environment.
TEST(AgentCommandTest, NoCommandCarriesABrokerListThatMayHoldAPassword) {
    const std::vector<std::string> lists = {
        "mqtt://dev:secret@127.0.0.1:1883",
        "mqtt://127.0.0.1:1883,mqtts://device:secret@push.example.kr",
        "mqtt://127.0.0.1:1883,mqtts://device:secret@push.example.kr:8883/mqtt",
        "mqtt://127.0.0.1:1883,mqtts://secret@push.example.kr",
    };
    for (const auto& list : lists) {
        const RunOptions run = parsed({"--data-dir", "/tmp/d", "--push-broker", list});
        bool leftOut = false;
        for (const auto& command : {linuxrt::windowCommand(run, "/opt/bin"), linuxrt::agentCommand(run, "/opt/bin"),
                                    linuxrt::loginCommand(run, "/opt/bin", leftOut)}) {
            ASSERT_FALSE(command.empty());
            for (const auto& part : command) EXPECT_EQ(part.find("secret"), std::string::npos) << list;
            EXPECT_EQ(std::find(command.begin(), command.end(), "--push-broker"), command.end()) << list;
        }
        EXPECT_TRUE(leftOut) << list;
    }
}

TEST(AgentCommandTest, TheLoginEntryStartsTheRunInTheBackgroundWithoutABrokerPassword) {
    struct Case {
        std::vector<std::string> arguments;
        bool passwordLeftOut;
        bool brokerKept;
    };
    const Case cases[] = {
        {{"--data-dir", "/tmp/d"}, false, true},
        {{"--push-broker", "mqtt://127.0.0.1:1883,mqtts://push.example.kr"}, false, true},
        {{"--push-broker", "mqtt://127.0.0.1:1883,mqtts://device:secret@push.example.kr"}, true, false},
        // Not usable (a path), and still a password.
        {{"--push-broker", "mqtt://127.0.0.1:1883,mqtts://device:secret@push.example.kr:8883/mqtt"}, true, false},
        {{"--push-broker", "mqtt://device@127.0.0.1:1883"}, true, false},
    };
    for (const auto& c : cases) {
        const RunOptions run = parsed(c.arguments);
        bool leftOut = !c.passwordLeftOut;
        const auto command = linuxrt::loginCommand(run, "/opt/bin", leftOut);
        const std::string context = testing::PrintToString(c.arguments);
        EXPECT_EQ(leftOut, c.passwordLeftOut) << context;
        EXPECT_EQ(command.back(), "--background") << context;
        for (const auto& part : command) EXPECT_EQ(part.find("secret"), std::string::npos) << context;
        const RunOptions again = parsed(std::vector<std::string>(command.begin() + 1, command.end()));
        EXPECT_TRUE(again.background) << context;
        EXPECT_EQ(again.dataDir, run.dataDir) << context;
        EXPECT_EQ(again.pushBroker == run.pushBroker, c.brokerKept) << context;
    }
}

}  // namespace
