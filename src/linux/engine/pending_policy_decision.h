#pragma once

#include <webkit/webkit.h>

#include "linux/base/gobject_ptr.h"

namespace linuxrt {

// A policy decision WebKit waits for, answered exactly once: the first answer
// goes to the engine, later ones are dropped, and a decision dropped without
// an answer is ignored (the navigation or response does not proceed).
class PendingPolicyDecision {
public:
    enum class Answer { use, ignore, download };

    explicit PendingPolicyDecision(WebKitPolicyDecision* decision)
        : decision_(GObjectPtr<WebKitPolicyDecision>::retain(decision)) {}
    ~PendingPolicyDecision() { answer(Answer::ignore); }
    PendingPolicyDecision(const PendingPolicyDecision&) = delete;
    PendingPolicyDecision& operator=(const PendingPolicyDecision&) = delete;

    // False when the decision was already answered.
    bool answer(Answer answer) {
        if (!decision_) return false;
        auto decision = std::move(decision_);
        switch (answer) {
            case Answer::use: webkit_policy_decision_use(decision.get()); break;
            case Answer::ignore: webkit_policy_decision_ignore(decision.get()); break;
            case Answer::download: webkit_policy_decision_download(decision.get()); break;
        }
        return true;
    }
    bool isAnswered() const { return !decision_; }

private:
    GObjectPtr<WebKitPolicyDecision> decision_;
};

}  // namespace linuxrt
