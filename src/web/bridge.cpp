/*
 * Carries out the requests a page posts by name. kEntries ties each name to the kind of body it
 * takes and to its handler; entries() gives out the whole table and entryNamed() finds the row for
 * one message. The handlers do not check the body's kind themselves, so the caller has to compare
 * it with `accepts` before calling `handle`.
 */
#include "web/bridge.h"

#include <array>

#include "policy/push_topic.h"
#include "web/bridge_values.h"
#include "web/hand_off.h"
#include "web/login_info.h"
#include "web/push_token_report.h"
#include "web/view_controller.h"

namespace bridge {
namespace {

// The body must be a string: get_ref throws a type error for any other kind. The reference points
// into `body` and lives no longer than it.
const std::string& text(const nlohmann::json& body) { return body.get_ref<const std::string&>(); }

// Asks the operating system to open `urlText`, as a dial or as a page outside
// the app; never a file location, whatever the page sends.
void openOutside(platform::Context& context, const std::string& urlText, const char* what) {
    const auto url = platform::URL::fromString(urlText);
    if (!url) {
        context.log.write(std::string(what) + " not opened: not a URL");
        return;
    }
    hand_off::openURL(context, *url, {}, nullptr);
}

// The page sends the bare number and the scheme is added here: "123" becomes "tel:123".
void call(const Scope& scope, const nlohmann::json& body) {
    scope.context.log.write("tel:" + text(body));
    openOutside(scope.context, "tel:" + text(body), "call");
}

// Unlike `call`, the body must be a complete URL with its own scheme, since nothing is put before
// it.
void pop(const Scope& scope, const nlohmann::json& body) {
    scope.context.log.write(text(body));
    openOutside(scope.context, text(body), "pop");
}

// The body is not used, though the table still lists this name as taking a text.
void getFcmInfo(const Scope& scope, const nlohmann::json&) {
    schedulePushTokenReport(scope.context, scope.webview, scope.baseURL);
}

void downloadFile(const Scope& scope, const nlohmann::json& body) {
    scope.context.log.write("body " + text(body));
    if (const auto request = splitDownloadRequest(text(body))) {
        scope.controller.downloadNamedFile(request->name, request->url);
    } else {
        scope.context.log.write("DownloadFile not started: no file name or no URL in the body");
    }
}

// Picks the overload of save by the body's kind: a text is passed on as a string, a map as JSON
// for its values to be read there.
void saveLoginInfo(const Scope& scope, const nlohmann::json& body) {
    if (body.is_string()) {
        login_info::save(scope.context, text(body));
    } else {
        login_info::save(scope.context, body);
    }
}

void getLoginInfo(const Scope& scope, const nlohmann::json&) {
    login_info::answer(scope.context, scope.webview, scope.baseURL);
}

// The topic itself is not written: it is the page's text, of any length.
void fcmSubscribe(const Scope& scope, const nlohmann::json& body) {
    platform::Log& log = scope.context.log;
    if (const auto why = push_topic::refusal(text(body))) {
        log.write("fcmSubscribe refused: " + std::string(*why) + "; nothing subscribed");
        return;
    }
    // The callback holds the log by reference, so the log must still exist when the push client
    // calls back.
    scope.context.pushClient.subscribeToTopic(
        text(body), [&log](const std::optional<platform::Error>&) { log.write("Subscribed to weather topic"); });
}

void rewardCall(const Scope& scope, const nlohmann::json&) { scope.context.log.write("rewardCall"); }

// The order of the rows is the order of registration, and a new message needs a row here. The
// array has static storage, so the span and the pointers given out below stay valid.
constexpr std::array kEntries{
    Entry{"call", Accepts::text, call},
    Entry{"pop", Accepts::text, pop},
    Entry{"getFcmInfo", Accepts::text, getFcmInfo},
    Entry{"DownloadFile", Accepts::text, downloadFile},
    Entry{"saveLoginInfo", Accepts::textOrMap, saveLoginInfo},
    Entry{"getLoginInfo", Accepts::text, getLoginInfo},
    Entry{"fcmSubscribe", Accepts::text, fcmSubscribe},
    Entry{"rewardCall", Accepts::text, rewardCall},
};

}  // namespace

std::span<const Entry> entries() { return kEntries; }

const Entry* entryNamed(std::string_view name) {
    for (const auto& entry : kEntries) {
        if (entry.name == name) return &entry;
    }
    return nullptr;
}

}  // namespace bridge
