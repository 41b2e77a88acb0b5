#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

// Whether the app's answers hand a text to the page as exactly that text and
// nothing else: each answer script is built by the app's own code on a
// simulated device, then run in JavaScriptCore, the engine's own script
// library, on a stand-in page that records what the script does.
namespace script_fuzz {

// A call the page received: the function (or "document.cookie" for an
// assignment to it) and each argument's UTF-8 text, absent when it was not a
// string.
struct PageCall {
    std::string function;
    std::vector<std::optional<std::string>> arguments;
    bool operator==(const PageCall&) const = default;
};

// One answer that carries a text to the page, as the app built it.
struct AnswerScript {
    // The page function or property the answer is for.
    std::string answer;
    // What the app evaluated for it; exactly one script is expected.
    std::vector<std::string> sources;
    // What the page must receive, in order; the script's completion value is
    // what the last of them yields.
    std::vector<PageCall> expected;
};

// Every answer the app builds from `text`, each through the path the app takes
// on a freshly launched simulated device showing the service's page: the
// cookie snapshot restored on the first finished navigation, the kept member
// cookie set, both login tokens sent back after "saveLoginInfo" kept them, and
// the push token reported on "getFcmInfo".
std::vector<AnswerScript> answerScriptsFor(const std::string& text);

// A text whose answer did not reach the page as it should.
struct Failure {
    std::string answer;
    std::string input;
    std::string script;
    std::string problem;
};

// The problem, the input and the script, the last two also as hex, over lines.
std::string describe(const Failure& failure);

// Runs the answers in one JavaScriptCore context dressed as the service's
// page: the answer functions and document.cookie record what they receive,
// and the globals an injected script would reach for (canary, alert, eval,
// Function, fetch, location, ...) record any touch. The page is made anew
// after a failure, so that one text's damage does not spill into the next,
// and after every twenty thousand answers.
class AnswerScriptChecker {
public:
    AnswerScriptChecker();
    ~AnswerScriptChecker();
    AnswerScriptChecker(const AnswerScriptChecker&) = delete;
    AnswerScriptChecker& operator=(const AnswerScriptChecker&) = delete;

    // What went wrong with `text` across every answer (empty: nothing).
    std::vector<Failure> check(const std::string& text);
    // What went wrong with one answer script of `text`, when anything did.
    std::optional<Failure> check(const std::string& text, const AnswerScript& script);

private:
    class Page;
    std::unique_ptr<Page> page_;
    int answersOnPage_ = 0;
};

}  // namespace script_fuzz
