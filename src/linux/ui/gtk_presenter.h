#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <vector>

#include "platform/log.h"
#include "platform/presentation.h"

namespace linuxrt {

// Shows presented controllers as native GTK windows over the app's window.
// Each kind of controller (alert, share sheet, image picker) registers a
// handler that recognises its kind and builds the native counterpart; the
// first handler that accepts a controller shows it.
class GtkPresenter final : public platform::Presenter {
public:
    // Returns false when the controller is not of the handler's kind.
    using Handler = std::function<bool(const std::shared_ptr<platform::PresentableController>&, GtkWindow* parent)>;

    GtkPresenter(GtkApplication* application, platform::Log& log) : application_(application), log_(log) {}

    void addHandler(Handler handler) { handlers_.push_back(std::move(handler)); }

    void presentViewController(const std::shared_ptr<platform::PresentableController>& controller, bool animated,
                               std::function<void()> completion) override;

private:
    GtkApplication* application_;
    platform::Log& log_;
    std::vector<Handler> handlers_;
};

}  // namespace linuxrt
