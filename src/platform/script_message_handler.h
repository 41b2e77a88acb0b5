/*
 * Declares the receiving side of script messages; an implementer gets each message together with
 * the controller passed along with it.
 */
#pragma once

#include "platform/script_message.h"
#include "platform/web_view.h"

namespace platform {

class ScriptMessageHandler {
public:
    virtual ~ScriptMessageHandler() = default;
    virtual void didReceiveScriptMessage(UserContentController& userContentController,
                                         const ScriptMessage& message) = 0;
};

}  // namespace platform
