#include "web/view_controller.h"

void ViewController::didReceiveScriptMessage(platform::UserContentController& /*userContentController*/,
                                             const platform::ScriptMessage& message) {
    context_.log.write(" call message " + message.name);
}
