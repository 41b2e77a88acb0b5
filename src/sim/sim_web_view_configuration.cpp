/*
 * Records what is done to the simulated configuration: each method here writes a line to the
 * journal, which both classes share, then appends its argument to a list, so a repeated name or
 * preferences value adds an entry and replaces nothing.
 */
#include "sim/sim_web_view_configuration.h"

namespace sim {

void SimUserContentController::addUserScript(const platform::UserScript& script) {
    journal_->push_back("addUserScript");
    userScripts_.push_back(script);
}

void SimUserContentController::addScriptMessageHandler(std::shared_ptr<platform::ScriptMessageHandler> handler,
                                                       const std::string& name) {
    journal_->push_back("addScriptMessageHandler(" + name + ")");
    registrations_.push_back({name, std::move(handler)});
}

void SimWebViewConfiguration::setPreferences(const platform::Preferences& preferences) {
    journal_->push_back("setPreferences");
    preferencesSet_.push_back(preferences);
}

}  // namespace sim
