#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <set>
#include <string>

#include "linux/engine/webkit_website_data_store.h"
#include "linux/ui/load_error_recovery.h"
#include "platform/interface_loader.h"

namespace linuxrt {

class WebPermissions;

// Builds the views of an interface file: the GtkBuilder file NAME.ui compiled
// into the app's resources, with the object "root" as the root view and the
// named outlets. A web view in a file is created by the builder itself, on
// the run's engine context and network session and with a user content
// manager of its own, exposed to the file under "web_context",
// "network_session" and "user_content_manager".
// Such a web view sits in an overlay, where its error view goes.
class GtkBuilderInterfaceLoader final : public platform::InterfaceLoader {
public:
    using LoadObserver = std::function<void(const std::string& name, const platform::LoadedInterface& loaded)>;

    // `webContext` must outlive the loader.
    GtkBuilderInterfaceLoader(WebKitWebsiteDataStore& dataStore, WebKitWebContext* webContext,
                              std::optional<LoadErrorSettings> loadErrors);

    platform::LoadedInterface loadInterface(const std::string& name) override;

    // Told about every interface built, after its views are wrapped.
    void setLoadObserver(LoadObserver observer) { observer_ = std::move(observer); }
    // Who answers the web views' permission requests; it outlives them.
    void setWebPermissions(WebPermissions* permissions) { permissions_ = permissions; }

private:
    void addStyleOnce(const std::string& name);

    WebKitWebsiteDataStore& dataStore_;
    WebKitWebContext* const webContext_;
    const std::optional<LoadErrorSettings> loadErrors_;
    LoadObserver observer_;
    WebPermissions* permissions_ = nullptr;
    std::set<std::string> styledInterfaces_;
};

}  // namespace linuxrt
