#pragma once

#include <memory>
#include <string>
#include <vector>

namespace sim {

// The calls a simulated web view received, one entry each, in order, written as
// "operation" or "operation(argument)". Shared by the view and its parts
// (configuration, content controller, scroll view) so that one list shows the
// order of everything done to the view.
using SimJournal = std::vector<std::string>;
using SimJournalPtr = std::shared_ptr<SimJournal>;

}  // namespace sim
