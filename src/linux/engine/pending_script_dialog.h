#pragma once

#include <webkit/webkit.h>

#include <optional>
#include <string>

namespace linuxrt {

// A JavaScript alert, confirm or prompt that the page waits on, answered
// exactly once. An answer given while the script-dialog signal is still
// running is simply left on the dialog for the engine to read; a dialog still
// open when the signal returns is referenced and later closed. Dropped
// without an answer, it closes like its cancel button: confirm false, prompt null.
class PendingScriptDialog {
public:
    explicit PendingScriptDialog(WebKitScriptDialog* dialog) : dialog_(dialog) {}
    ~PendingScriptDialog() {
        if (answered_ || !held_) return;
        // Dropped unanswered, perhaps while the signal still runs: close it
        // from the main loop, where the engine is not in the middle of it.
        g_idle_add_full(
            G_PRIORITY_DEFAULT,
            [](gpointer dialog) -> gboolean {
                webkit_script_dialog_close(static_cast<WebKitScriptDialog*>(dialog));
                webkit_script_dialog_unref(static_cast<WebKitScriptDialog*>(dialog));
                return G_SOURCE_REMOVE;
            },
            dialog_, nullptr);
    }
    PendingScriptDialog(const PendingScriptDialog&) = delete;
    PendingScriptDialog& operator=(const PendingScriptDialog&) = delete;

    // Called as the signal handler returns: from here on the dialog is answered asynchronously.
    void signalHandlerReturning() {
        if (answered_ || held_) return;
        webkit_script_dialog_ref(dialog_);
        held_ = true;
    }

    void close() {
        if (answered_) return;
        answered_ = true;
        // Closing inside the signal would end the dialog under the engine's feet.
        if (held_) {
            webkit_script_dialog_close(dialog_);
            webkit_script_dialog_unref(dialog_);
        }
    }
    void confirm(bool confirmed) {
        if (answered_) return;
        webkit_script_dialog_confirm_set_confirmed(dialog_, confirmed);
        close();
    }
    void answerPrompt(const std::optional<std::string>& text) {
        if (answered_) return;
        // A prompt closed without text returns null to the page.
        if (text) webkit_script_dialog_prompt_set_text(dialog_, text->c_str());
        close();
    }

private:
    WebKitScriptDialog* dialog_;
    bool held_ = false;
    bool answered_ = false;
};

}  // namespace linuxrt
