/*
 * Decides whether a page's link may leave the app, and asks the member when the page alone cannot
 * settle it. requesterOf sorts the asking document, verdict weighs that with the gesture and the
 * kind of link, and put does the asking. The answers and the open question live in one shared
 * State, which put reads first and the alert's buttons change later.
 */
#include "web/hand_off_consent.h"

#include <utility>

#include "platform/alert_controller.h"
#include "platform/ascii.h"
#include "platform/string_table.h"
#include "policy/service_origin.h"

namespace hand_off {
namespace {

constexpr const char* kStringTable = "Localizable";
constexpr const char* kTitleNamed = platform::translatable("Open in {app}?");
constexpr const char* kTitleUnnamed = platform::translatable("Open in another application?");
constexpr const char* kMessage = platform::translatable(
    "A page asks to open a \xE2\x80\x9C{scheme}:\xE2\x80\x9D link outside the app. "
    "Your answer holds for every {scheme}: link until the app is closed.");
constexpr const char* kCancel = platform::translatable("Cancel");
constexpr const char* kOpen = platform::translatable("Open");

// The search resumes behind the inserted value, so a value that itself contains the placeholder is
// not expanded again: with "{app}" found at 8 and a five-letter name, it goes on at 13.
std::string replaced(std::string text, std::string_view placeholder, const std::string& value) {
    for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size())) {
        text.replace(at, placeholder.size(), value);
    }
    return text;
}

std::string localized(platform::Context& context, const char* key) {
    return context.stringTable.localizedString(key, kStringTable);
}

}  // namespace

Requester requesterOf(const std::optional<platform::URL>& requester, std::string_view baseURL,
                      std::string_view cookieDomain) {
    if (!requester) return Requester::unknown;
    return isServiceURL(*requester, baseURL, cookieDomain) ? Requester::service : Requester::foreign;
}

Verdict verdict(Requester requester, bool userGesture, LinkKind kind) {
    if (requester == Requester::service) return Verdict::handOff;
    // Without a gesture the kind plays no part: a mailto: link from an unnamed frame is asked
    // about, though a click behind it would have let it go at once.
    if (!userGesture) return requester == Requester::unknown ? Verdict::ask : Verdict::refuse;
    return kind == LinkKind::routedByRule ? Verdict::handOff : Verdict::ask;
}

std::optional<bool> Questions::answerFor(const std::string& scheme) const {
    const auto found = state_->answers.find(scheme);
    if (found == state_->answers.end()) return std::nullopt;
    return found->second;
}

void Questions::put(platform::Context& context, const platform::URL& url, const Present& present,
                    std::function<void()> handOff) {
    const std::string scheme = platform::asciiLowercased(url.scheme().value_or(""));
    // Looked up before the check for an open question, so a scheme already answered is settled
    // even while another scheme's question is up.
    if (const auto answer = answerFor(scheme)) {
        if (*answer) {
            handOff();
        } else {
            context.log.write("not handed off: " + scheme + ": the member said Cancel");
        }
        return;
    }
    if (state_->asking) {
        context.log.write("not handed off: " + scheme + ": a question is already open");
        return;
    }
    // Set before the alert is presented, so a link that arrives from then on finds the question
    // open. Either button clears it.
    state_->asking = scheme;
    context.log.write("asking the member before handing off " + scheme + ":");

    const auto name = context.application.defaultApplicationName(scheme);
    const std::string title =
        name ? replaced(localized(context, kTitleNamed), "{app}", *name) : localized(context, kTitleUnnamed);
    auto alert = platform::AlertController::alertControllerWithTitle(
        title, replaced(localized(context, kMessage), "{scheme}", scheme), platform::AlertControllerStyle::alert);
    std::weak_ptr<State> weakState = state_;
    // Stores the answer before the hand-off runs. Once the Questions object is gone, lock gives
    // null, nothing is stored, and the false result keeps the Open button from handing off. The
    // context is held by reference and must outlive the alert.
    auto answered = [weakState, scheme, &context](bool open) {
        const auto state = weakState.lock();
        if (!state) return false;
        state->answers[scheme] = open;
        state->asking.reset();
        context.log.write("the member said " + std::string(open ? kOpen : kCancel) + " to " + scheme + ": links");
        return true;
    };
    // First, so that a toolkit that defaults to its first button defaults to not opening.
    alert->addAction(platform::AlertAction::actionWithTitle(
        localized(context, kCancel), platform::AlertActionStyle::cancel, [answered] { answered(false); }));
    alert->addAction(platform::AlertAction::actionWithTitle(
        localized(context, kOpen), platform::AlertActionStyle::defaultStyle, [answered, handOff = std::move(handOff)] {
            if (answered(true)) handOff();
        }));
    present(alert);
}

}  // namespace hand_off
