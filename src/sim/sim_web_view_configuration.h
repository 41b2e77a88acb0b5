#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/script_message_handler.h"
#include "platform/web_view.h"
#include "sim/sim_journal.h"

namespace sim {

struct SimHandlerRegistration {
    std::string name;
    std::shared_ptr<platform::ScriptMessageHandler> handler;
};

// Holds its message handlers strongly, as the engine does.
class SimUserContentController final : public platform::UserContentController {
public:
    explicit SimUserContentController(SimJournalPtr journal) : journal_(std::move(journal)) {}

    void addUserScript(const platform::UserScript& script) override;
    void addScriptMessageHandler(std::shared_ptr<platform::ScriptMessageHandler> handler,
                                 const std::string& name) override;

    bool identifiesPostingFrames() const override { return identifiesPostingFrames_; }
    // A device whose engine does not say which frame posted (the default), or one that does.
    void setIdentifiesPostingFrames(bool identifies) { identifiesPostingFrames_ = identifies; }

    const std::vector<platform::UserScript>& userScripts() const { return userScripts_; }
    // Every registration in order, repeated names included.
    const std::vector<SimHandlerRegistration>& handlerRegistrations() const { return registrations_; }
    // Releases every handler, as the engine does when its view goes away.
    void removeAllScriptMessageHandlers() { registrations_.clear(); }

private:
    SimJournalPtr journal_;
    std::vector<platform::UserScript> userScripts_;
    std::vector<SimHandlerRegistration> registrations_;
    bool identifiesPostingFrames_ = false;
};

class SimWebViewConfiguration final : public platform::WebViewConfiguration {
public:
    explicit SimWebViewConfiguration(SimJournalPtr journal)
        : journal_(journal), userContentController_(std::move(journal)) {}

    platform::UserContentController& userContentController() override { return userContentController_; }
    void setPreferences(const platform::Preferences& preferences) override;
    platform::WebpagePreferences& defaultWebpagePreferences() override { return defaultWebpagePreferences_; }

    SimUserContentController& simUserContentController() { return userContentController_; }
    // Each preferences object set, in order.
    const std::vector<platform::Preferences>& preferencesSet() const { return preferencesSet_; }

private:
    SimJournalPtr journal_;
    SimUserContentController userContentController_;
    std::vector<platform::Preferences> preferencesSet_;
    platform::WebpagePreferences defaultWebpagePreferences_;
};

}  // namespace sim
