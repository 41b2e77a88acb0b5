#pragma once

#include <gio/gio.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "linux/base/gobject_ptr.h"

namespace linuxrt {

// Links handed to the app from outside its pages: its own command line (the
// desktop's "open with"), or a later start for the same data dir, which
// passes its link to the running instance and leaves. Links that come before
// the window is there wait for it.
class LinkHandOver {
public:
    explicit LinkHandOver(GApplication* app);
    ~LinkHandOver();
    LinkHandOver(const LinkHandOver&) = delete;
    LinkHandOver& operator=(const LinkHandOver&) = delete;

    // How a link opens once the window is there; the waiting ones go first, in order.
    void setOpener(std::function<void(const std::string&)> open);
    void receive(const std::string& link);

    // In a later start, on a registered application that is remote: the
    // running instance opens `link`, or only comes forward when there is none.
    static void handToRunningInstance(GApplication* app, const std::optional<std::string>& link);

private:
    static void activated(GSimpleAction* action, GVariant* parameter, gpointer self);

    GApplication* app_;
    GObjectPtr<GSimpleAction> action_;
    std::vector<std::string> waiting_;
    std::function<void(const std::string&)> open_;
};

}  // namespace linuxrt
