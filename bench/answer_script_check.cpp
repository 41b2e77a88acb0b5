/*
 * Builds the scripts a simulated app evaluates to hand a text to its page, runs them in a
 * JavaScriptCore context and compares the recorded calls with the expected ones. answerScriptsFor
 * drives one device through consecutive stages and cuts its list of evaluated scripts at the point
 * where each stage began, so a stage must be created before the action it observes.
 * AnswerScriptChecker::check passes a stage's single script to Page, whose native callbacks append
 * to one shared Outcome while the script runs. The first deviation becomes a Failure and costs the
 * page its life; a clean run leaves it in place for the next script.
 */
#include "answer_script_check.h"

#include <jsc/jsc.h>

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>

#include "hostile_text.h"
#include "linux/base/gobject_ptr.h"
#include "platform/script_message.h"
#include "sim/sim_device.h"
#include "web/page_scripts.h"

namespace script_fuzz {
namespace {

// The service as the bridge's unit tests see it.
constexpr const char* kBaseURL = "https://m.vantorell.kr/";
// Given to the app's settings and also used to build the expected member cookie, so both sides of
// that comparison change together.
constexpr const char* kCookieDomain = ".vantorell.kr";
constexpr const char* kServicePage = "https://m.vantorell.kr/main";

// Stands in for a function name when the cookie is assigned: Page records it and the expected
// calls carry it, and the two are compared as strings.
constexpr const char* kCookieAssignment = "document.cookie";

constexpr int kAnswersPerPage = 20'000;

// Run once on a new page, given the native recorders. The traps answer both a
// read and a call (an injected `alert(1)` touches twice); freezing the global
// object's shape makes an injected declaration throw as well.
constexpr const char* kPageSetup = R"js(
(function (touch, assignCookie) {
    'use strict';
    const names = ['canary', 'alert', 'prompt', 'confirm', 'eval', 'Function', 'fetch', 'XMLHttpRequest',
                   'WebSocket', 'Image', 'location', 'window', 'self', 'top', 'parent', 'frames', 'opener',
                   'setTimeout', 'setInterval', 'console', 'navigator', 'localStorage', 'sessionStorage',
                   'postMessage', 'webkit', 'globalThis', 'require', 'process'];
    const page = globalThis;
    for (const name of names) {
        const trap = function () { touch(name); return trap; };
        Object.defineProperty(page, name, { get: trap, set: trap, configurable: false });
    }
    const document = {};
    Object.defineProperty(document, 'cookie', { get() { return ''; }, set: assignCookie, configurable: false });
    Object.defineProperty(page, 'document', { value: Object.freeze(document), writable: false, configurable: false });
    for (const name of ['onReceivedLoginInfo', 'onFcmInfoSuccess'])
        Object.defineProperty(page, name, { writable: false, configurable: false });
    Object.preventExtensions(page);
})
)js";

using linuxrt::GObjectPtr;

// Reads the string with its length rather than as a C string, so a NUL inside it survives: 'a',
// NUL, 'b' comes back as three bytes, not one.
std::string bytesOf(JSCValue* value) {
    linuxrt::GUniquePtr<GBytes> bytes(jsc_value_to_string_as_bytes(value));
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
    // GLib may return a null pointer for empty bytes, and a std::string must not be built from
    // null.
    return data ? std::string(data, size) : std::string();
}

// Copies the arguments out in their positions and takes no reference to the values, which still
// belong to the array.
std::vector<std::optional<std::string>> argumentsOf(GPtrArray* arguments) {
    std::vector<std::optional<std::string>> out;
    for (guint i = 0; i < arguments->len; ++i) {
        auto* value = static_cast<JSCValue*>(g_ptr_array_index(arguments, i));
        if (jsc_value_is_string(value)) {
            out.emplace_back(bytesOf(value));
        } else {
            // Keeps the slot of a non-string, so f('a', 1) gives two entries and the count still
            // matches the call. It also stays distinct from an empty string.
            out.emplace_back(std::nullopt);
        }
    }
    return out;
}

// Hex keeps line ends and control characters in the text from breaking up the one-line problem
// report.
std::string shown(const std::optional<std::string>& text) {
    return text ? "\"" + hexDump(*text) + "\" (hex)" : std::string("a value that is no string");
}

}  // namespace

// The script's completion value, reduced to what the checks compare.
struct Completion {
    // Equality compares kind, number and text together, so a kind that does not use number or text
    // must leave them at 0 and empty, or two equal completions would differ.
    enum class Kind { undefined, number, string, other };
    Kind kind = Kind::undefined;
    double number = 0;
    std::string text;
    bool operator==(const Completion&) const = default;

    std::string description() const {
        switch (kind) {
            case Kind::undefined: return "undefined";
            case Kind::number: return "the number " + std::to_string(number);
            case Kind::string: return "the string \"" + hexDump(text) + "\" (hex)";
            case Kind::other: return "a value that is neither undefined, a number nor a string";
        }
        // None of the listed kinds gets here; it gives the function a value to return after the
        // switch.
        return {};
    }
};

// The bindings hold this object's address, so a Page must not be moved once built. The checker
// keeps it behind a unique_ptr and replaces it whole.
class AnswerScriptChecker::Page {
public:
    struct Outcome {
        // Grows in step with callCompletions: entry i of one describes the same call as entry i of
        // the other.
        std::vector<PageCall> calls;
        // What each call leaves as the completion value when it comes last.
        std::vector<Completion> callCompletions;
        std::vector<std::string> touched;
        std::optional<std::string> exception;
        Completion completion;
    };

    // The answer functions go in before the setup script runs, because that script makes them
    // read-only and then closes the global object to new properties. Installed later, they would
    // be refused.
    Page() : context_(GObjectPtr<JSCContext>::adopt(jsc_context_new())) {
        for (const char* name : {page_scripts::kLoginInfoOpen, page_scripts::kFcmInfoOpen}) {
            // Cuts the script opening at its parenthesis to get the bare function name; without a
            // parenthesis the whole text would be kept.
            const std::string function = std::string(name).substr(0, std::string(name).find('('));
            auto value = nativeFunction(function, G_CALLBACK(&Page::answer), G_TYPE_INT);
            jsc_context_set_value(context_.get(), function.c_str(), value.get());
        }
        auto assign = nativeFunction(kCookieAssignment, G_CALLBACK(&Page::assign), G_TYPE_NONE);
        auto touch = nativeFunction("touch", G_CALLBACK(&Page::touch), G_TYPE_NONE);
        auto setup = GObjectPtr<JSCValue>::adopt(jsc_context_evaluate(context_.get(), kPageSetup, -1));
        // The two recorders are passed as arguments instead of being set as globals, so a script
        // under test has no name by which to reach them.
        auto setupResult = GObjectPtr<JSCValue>::adopt(jsc_value_function_call(
            setup.get(), JSC_TYPE_VALUE, touch.get(), JSC_TYPE_VALUE, assign.get(), G_TYPE_NONE));
        // The engine leaves a script error in the context instead of throwing in C++, so it is
        // fetched here and keeps a half-built page from being used.
        if (auto problem = takeException()) throw std::runtime_error("the stand-in page did not set up: " + *problem);
    }

    Outcome evaluate(const std::string& script) {
        // The callbacks append, and the previous run moved its record out, so each run must start
        // from an empty one.
        outcome_ = Outcome{};
        // With its length, as the runtime hands a script to the engine: a NUL is a character like any other.
        auto result = GObjectPtr<JSCValue>::adopt(
            jsc_context_evaluate(context_.get(), script.data(), static_cast<gssize>(script.size())));
        // Also clears the exception from the context, so that it is not reported again for the
        // next script.
        outcome_.exception = takeException();
        if (!result || jsc_value_is_undefined(result.get())) {
            outcome_.completion = {};
        } else if (jsc_value_is_number(result.get())) {
            outcome_.completion = {Completion::Kind::number, jsc_value_to_double(result.get()), {}};
        } else if (jsc_value_is_string(result.get())) {
            outcome_.completion = {Completion::Kind::string, 0, bytesOf(result.get())};
        } else {
            // Booleans, null and objects all land here and compare equal to one another.
            outcome_.completion = {Completion::Kind::other, 0, {}};
        }
        return std::move(outcome_);
    }

private:
    // The user data of a native function. One callback serves both answer functions, and the name
    // held here tells their calls apart.
    struct Binding {
        Page* page;
        std::string function;
    };

    // The engine receives the binding's raw address with no destroy notification, so bindings_
    // owns it. Each binding is allocated separately because its address must hold while the vector
    // grows.
    GObjectPtr<JSCValue> nativeFunction(const std::string& function, GCallback callback, GType returnType) {
        bindings_.push_back(std::make_unique<Binding>(Binding{this, function}));
        return GObjectPtr<JSCValue>::adopt(jsc_value_new_function_variadic(
            context_.get(), nullptr, callback, bindings_.back().get(), nullptr, returnType));
    }

    std::optional<std::string> takeException() {
        JSCException* exception = jsc_context_get_exception(context_.get());
        if (!exception) return std::nullopt;
        // The context owns the exception, so its text is copied before the context lets go of it.
        linuxrt::GCharPtr text(jsc_exception_to_string(exception));
        jsc_context_clear_exception(context_.get());
        return std::string(text ? text.get() : "an exception");
    }

    // The trampolines: no C++ exception crosses into the engine; one becomes a
    // script exception, which the check reports.
    static gint answer(GPtrArray* arguments, gpointer data) {
        auto* binding = static_cast<Binding*>(data);
        try {
            auto& outcome = binding->page->outcome_;
            // Rises by one per call for the life of the page, so two calls in one script return
            // different numbers, first 727641345 and then 727641346, and the completion shows
            // which came last.
            const gint ticket = ++binding->page->lastTicket_;
            outcome.calls.push_back({binding->function, argumentsOf(arguments)});
            outcome.callCompletions.push_back({Completion::Kind::number, static_cast<double>(ticket), {}});
            return ticket;
        } catch (const std::exception& e) {
            jsc_context_throw(jsc_context_get_current(), e.what());
            return 0;
        }
    }
    static void assign(GPtrArray* arguments, gpointer data) {
        auto* binding = static_cast<Binding*>(data);
        try {
            auto& outcome = binding->page->outcome_;
            outcome.calls.push_back({binding->function, argumentsOf(arguments)});
            // An assignment's completion is the value assigned, whatever the setter does.
            const auto& value = outcome.calls.back().arguments;
            outcome.callCompletions.push_back(value.size() == 1 && value[0]
                                                  ? Completion{Completion::Kind::string, 0, *value[0]}
                                                  : Completion{Completion::Kind::other, 0, {}});
        } catch (const std::exception& e) {
            jsc_context_throw(jsc_context_get_current(), e.what());
        }
    }
    static void touch(GPtrArray* arguments, gpointer data) {
        auto* binding = static_cast<Binding*>(data);
        try {
            const auto names = argumentsOf(arguments);
            // A touch without a readable name is still recorded, as "?", because check fails on a
            // non-empty list.
            binding->page->outcome_.touched.push_back(names.empty() || !names[0] ? "?" : *names[0]);
        } catch (const std::exception& e) {
            jsc_context_throw(jsc_context_get_current(), e.what());
        }
    }

    // Filled by the callbacks through Binding::page while evaluate is still waiting for the
    // engine.
    Outcome outcome_;
    // Far from any number a script would write, so that a completion a script
    // makes up cannot pass for a call's answer.
    gint lastTicket_ = 0x2B5EED00;
    std::vector<std::unique_ptr<Binding>> bindings_;
    // Last, so that it goes first: nothing of the page calls a binding after.
    GObjectPtr<JSCContext> context_;
};

namespace {

struct Stage {
    sim::SimDevice& device;
    sim::SimWebView& web;
    // Read from web when the stage is created, so it must stay declared after web. With three
    // scripts already evaluated it is 3, and sources() begins at the fourth.
    std::size_t from = web.evaluatedScripts().size();

    // What the app evaluated since the stage began, the cookie read-backs it
    // makes after every member-cookie refresh left out.
    std::vector<std::string> sources() const {
        std::vector<std::string> out;
        const auto& scripts = web.evaluatedScripts();
        for (std::size_t i = from; i < scripts.size(); ++i) {
            if (scripts[i].source != page_scripts::kCookieReadBack) out.push_back(scripts[i].source);
        }
        return out;
    }
};

// Hands the message straight to the controller, with no page script taking part in the delivery.
void post(sim::SimDevice& device, sim::SimWebView& web, const std::string& name, const nlohmann::json& body) {
    platform::ScriptMessage message;
    message.name = name;
    message.body = body;
    device.controller()->didReceiveScriptMessage(web.simUserContentController(), message);
}

// Splits at single spaces and drops empty pieces, one expected assignment per piece. For "a=1
// b=2" the pieces end at 3, 4 and 8; the second is empty, leaving "a=1" and "b=2". An empty
// snapshot yields no assignments.
std::vector<PageCall> restoredCookies(const std::string& snapshot) {
    std::vector<PageCall> out;
    std::size_t start = 0;
    while (start <= snapshot.size()) {
        const std::size_t end = std::min(snapshot.find(' ', start), snapshot.size());
        if (end > start) out.push_back({kCookieAssignment, {snapshot.substr(start, end - start)}});
        // When the last piece ends at the snapshot's size, this steps one past it and ends the
        // loop.
        start = end + 1;
    }
    return out;
}

}  // namespace

std::vector<AnswerScript> answerScriptsFor(const std::string& text) {
    sim::SimPersistentState state;
    // The snapshot must be in the keychain before the state is moved into the device and the app
    // launches.
    state.keychain["COOKIE"] = text;
    sim::SimDevice device(std::move(state));
    device.settings().baseURL = kBaseURL;
    device.settings().cookieDomain = kCookieDomain;
    if (!device.launch()) throw std::runtime_error("the simulated app did not launch");
    auto web = device.webView();
    web->setCurrentURL(platform::URL::fromString(kServicePage));
    // Scripts evaluated during launch and this advance come before the first stage's starting
    // point, so no stage counts them.
    device.mainQueue().advance(2.0);

    std::vector<AnswerScript> out;

    Stage restore{device, *web};
    web->finishNavigation();
    device.mainQueue().runUntilIdle();
    out.push_back({"document.cookie (snapshot restored)", restore.sources(), restoredCookies(text)});

    Stage member{device, *web};
    device.keychain().write("MemberID", text);
    device.controller()->refreshMemberCookie();
    device.mainQueue().runUntilIdle();
    // Unlike the snapshot, the text is expected whole here: "a b" must arrive as one assignment
    // starting "MemberID=a b;", not as two.
    out.push_back({"document.cookie (member cookie)",
                   member.sources(),
                   {{kCookieAssignment, {"MemberID=" + text + ";path=/;domain=" + kCookieDomain + ";"}}}});

    // Covers both posts, so a script evaluated while saving would count too and break the rule of
    // one script per answer.
    Stage login{device, *web};
    post(device, *web, "saveLoginInfo", nlohmann::json{{"loginToken", text}, {"refreshToken", text}});
    post(device, *web, "getLoginInfo", "");
    device.mainQueue().runUntilIdle();
    out.push_back({"onReceivedLoginInfo", login.sources(), {{"onReceivedLoginInfo", {text, text, "ios"}}}});

    Stage push{device, *web};
    device.pushClient().setToken(text);
    post(device, *web, "getFcmInfo", "");
    device.mainQueue().advance(1.0);
    out.push_back({"onFcmInfoSuccess", push.sources(), {{"onFcmInfoSuccess", {text}}}});
    return out;
}

std::string describe(const Failure& failure) {
    std::string out = failure.answer + ": " + failure.problem + "\n";
    out += "  input  (" + std::to_string(failure.input.size()) + " bytes): " + hexDump(failure.input) + "\n";
    out += "  script (" + std::to_string(failure.script.size()) + " bytes): " + hexDump(failure.script) + "\n";
    return out;
}

AnswerScriptChecker::AnswerScriptChecker() : page_(std::make_unique<Page>()) {}
// Defined here, where Page is a complete type, because destroying the unique_ptr needs its full
// definition.
AnswerScriptChecker::~AnswerScriptChecker() = default;

std::vector<Failure> AnswerScriptChecker::check(const std::string& text) {
    std::vector<Failure> out;
    for (const auto& script : answerScriptsFor(text)) {
        // A failure does not stop the loop, so one text can return up to four failures, one per
        // answer.
        if (auto failure = check(text, script)) out.push_back(std::move(*failure));
    }
    return out;
}

std::optional<Failure> AnswerScriptChecker::check(const std::string& text, const AnswerScript& script) {
    // Filled in ahead of the tests, so that each failing path has only the problem to add. With no
    // sources, front() would be invalid, hence the empty script.
    Failure failure{script.answer, text, script.sources.empty() ? std::string() : script.sources.front(), {}};
    if (script.sources.size() != 1) {
        failure.problem = "the app evaluated " + std::to_string(script.sources.size()) + " scripts, not one";
        // Nothing has run yet, so the page and its count are left as they are.
        return failure;
    }

    // A context keeps what it compiled for every distinct script it ran (a
    // million texts would hold gigabytes); a page in the app is reloaded long
    // before it has answered this many.
    if (++answersOnPage_ > kAnswersPerPage) {
        page_ = std::make_unique<Page>();
        // The script about to run is already counted: runs 1 to 20,000 share a page and the next
        // one is run 1 of a new page.
        answersOnPage_ = 1;
    }
    const Page::Outcome outcome = page_->evaluate(script.sources.front());
    // The tests run in a fixed order and the first problem is the one reported, so a script that
    // throws after touching a trap is reported as having thrown.
    if (outcome.exception) {
        failure.problem = "the script threw " + *outcome.exception;
    } else if (!outcome.touched.empty()) {
        failure.problem = "the script touched the page's " + outcome.touched.front();
    } else if (outcome.calls.size() != script.expected.size()) {
        failure.problem = "the page received " + std::to_string(outcome.calls.size()) + " calls, not " +
                          std::to_string(script.expected.size());
    } else {
        // The sizes are known to be equal here, which makes expected[i] valid. An empty problem
        // doubles as the signal to go on, so the loops stop at the first mismatch.
        for (std::size_t i = 0; i < outcome.calls.size() && failure.problem.empty(); ++i) {
            const PageCall& got = outcome.calls[i];
            const PageCall& want = script.expected[i];
            if (got.function != want.function) {
                failure.problem = "call " + std::to_string(i) + " went to " + got.function + ", not " + want.function;
            } else if (got.arguments.size() != want.arguments.size()) {
                failure.problem = "call " + std::to_string(i) + " had " + std::to_string(got.arguments.size()) +
                                  " arguments, not " + std::to_string(want.arguments.size());
            } else {
                for (std::size_t a = 0; a < got.arguments.size() && failure.problem.empty(); ++a) {
                    if (got.arguments[a] != want.arguments[a]) {
                        failure.problem = "call " + std::to_string(i) + " argument " + std::to_string(a) + " was " +
                                          shown(got.arguments[a]) + ", not " + shown(want.arguments[a]);
                    }
                }
            }
        }
        // Catches code that runs around a correct call: onFcmInfoSuccess('x');0 records the right
        // call but completes with 0 instead of that call's number. With no calls, undefined is
        // expected.
        const Completion expected = outcome.callCompletions.empty() ? Completion{} : outcome.callCompletions.back();
        if (failure.problem.empty() && outcome.completion != expected) {
            failure.problem = "the script's completion was " + outcome.completion.description() + ", not " +
                              expected.description() + " from its last call";
        }
    }
    if (failure.problem.empty()) return std::nullopt;
    // Whatever the script did to the page stays out of the next text's run.
    page_ = std::make_unique<Page>();
    // Zero rather than one, since no script has run on this new page yet.
    answersOnPage_ = 0;
    return failure;
}

}  // namespace script_fuzz
