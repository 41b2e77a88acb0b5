#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/context.h"
#include "platform/presentation.h"
#include "platform/url.h"

// Whether a link a page navigates to may leave the app for another
// application. Any frame of a page can navigate, a foreign one (an
// advertisement, an embedded player) as well as the service's own, and the
// engine does not always say which one did; a link handed off starts another
// program with what the page chose. So only the service's pages hand links off
// freely; the rest need the member behind them.
namespace hand_off {

// Who asked for a navigation, as far as the engine names the document.
enum class Requester { service, foreign, unknown };

// The service's (see isServiceURL) when the address is one of its pages,
// foreign when it is any other, unknown when absent.
Requester requesterOf(const std::optional<platform::URL>& requester, std::string_view baseURL,
                      std::string_view cookieDomain);

// Links the app routes by a rule of its own (mail, SMS, the chat app, the
// store), and every other link some application on the device claims.
enum class LinkKind { routedByRule, other };

enum class Verdict { handOff, ask, refuse };

// The service's pages hand off as they always have. Any other frame needs the
// member's click or key press behind the link, and even then a link outside
// the app's own rules is put to the member first, as browsers do. Without a
// gesture, a link from a frame known to be foreign is refused, and one whose
// frame the engine does not name is put to the member: it may be the
// service's own scripted link as well as a foreign frame's.
Verdict verdict(Requester requester, bool userGesture, LinkKind kind);

// The member's answers to "Open in ...?", one per scheme for the rest of the
// run, and the one question that may be up at a time.
class Questions {
public:
    using Present = std::function<void(std::shared_ptr<platform::PresentableController>)>;

    // Runs `handOff` once the member agrees to links of url's scheme: at once
    // when the member answered Open before, after the question when not asked
    // yet. Does not run it, after one line, when the member answered Cancel or
    // while a question is up (questions are never stacked).
    void put(platform::Context& context, const platform::URL& url, const Present& present,
             std::function<void()> handOff);

    // The member's answer for a scheme (lower case), once given.
    std::optional<bool> answerFor(const std::string& scheme) const;
    bool isAsking() const { return state_->asking.has_value(); }

private:
    struct State {
        std::map<std::string, bool> answers;
        std::optional<std::string> asking;
    };
    // Reached weakly by the question's buttons, which may outlive the owner.
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace hand_off
