#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <set>
#include <string>

#include "platform/interface_loader.h"
#include "platform/linux/load_error_recovery.h"
#include "platform/linux/webkit_website_data_store.h"

namespace linuxrt {

class WebPermissions;

// Builds the views of an interface file: the GtkBuilder file NAME.ui compiled
// into the app's resources, with the object "root" as the root view and the
// named outlets. A web view in a file is created by the builder itself, on
// the run's network session and with a user content manager of its own,
// both exposed to the file under "network_session" and "user_content_manager".
// Such a web view sits in an overlay, where its error view goes.
class GtkBuilderInterfaceLoader final : public platform::InterfaceLoader {
public:
    using LoadObserver = std::function<void(const std::string& name, const platform::LoadedInterface& loaded)>;

    GtkBuilderInterfaceLoader(WebKitWebsiteDataStore& dataStore, std::optional<LoadErrorSettings> loadErrors);

    platform::LoadedInterface loadInterface(const std::string& name) override;

    // Told about every interface built, after its views are wrapped.
    void setLoadObserver(LoadObserver observer) { observer_ = std::move(observer); }
    // Who answers the web views' permission requests; it outlives them.
    void setWebPermissions(WebPermissions* permissions) { permissions_ = permissions; }

private:
    void addStyleOnce(const std::string& name);

    WebKitWebsiteDataStore& dataStore_;
    const std::optional<LoadErrorSettings> loadErrors_;
    LoadObserver observer_;
    WebPermissions* permissions_ = nullptr;
    std::set<std::string> styledInterfaces_;
};

}  // namespace linuxrt
