#pragma once

#include <cstddef>
#include <vector>

#include "platform/navigation_delegate.h"

namespace sim {

// Every answer a decision or completion handler gave, in order. The engine
// waits for exactly one; a test checks callCount() to see it got that.
template <class Answer>
struct SimDecision {
    std::vector<Answer> answers;

    std::size_t callCount() const { return answers.size(); }
    bool answeredOnce() const { return answers.size() == 1; }
};

struct SimActionAnswer {
    platform::NavigationActionPolicy policy;
    platform::WebpagePreferences preferences;
};

}  // namespace sim
