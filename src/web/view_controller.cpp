/*
 * Builds the screen's controller and connects it to its web view. Both factories go through
 * withDownloads, since the downloads need a controller that is already shared; setOutlet then
 * records the views, and loadView makes the controller the web view's delegate.
 */
#include "web/view_controller.h"

#include "app/props.h"

ViewController::ViewController(platform::Context& context, const std::string& interfaceName)
    : platform::ViewControllerBase(context.interfaceLoader, context.presenter, interfaceName),
      context_(context),
      BASE_URL_(context.settings.baseURL),
      USER_AGENT_(Props::APP_USER_AGENT()),
      photoPicking_(context) {}

std::shared_ptr<ViewController> ViewController::initWithCoder(platform::Context& context,
                                                              const std::string& interfaceName) {
    // The constructor is private, so std::make_shared could not call it.
    return withDownloads(std::shared_ptr<ViewController>(new ViewController(context, interfaceName)));
}

std::shared_ptr<ViewController> ViewController::initWithNibName(platform::Context& context,
                                                                const std::optional<std::string>& nibName) {
    return withDownloads(std::shared_ptr<ViewController>(new ViewController(context, nibName.value_or("Main"))));
}

std::shared_ptr<ViewController> ViewController::withDownloads(std::shared_ptr<ViewController> controller) {
    controller->downloads_ = std::make_shared<FileDownloads>(controller->context_, controller);
    return controller;
}

void ViewController::setOutlet(const std::string& name, const std::shared_ptr<platform::View>& view) {
    if (name == "splash") {
        setSplash(view);
    } else if (name == "webview") {
        // A view of another type casts to null and leaves webview_ empty, which loadView reports.
        // The controller holds both views weakly and does not keep them alive.
        setWebview(std::dynamic_pointer_cast<platform::WebView>(view));
    }
}

void ViewController::loadView() {
    // The base goes first: the web view is looked up right after it, and setOutlet must have
    // filled webview_ by then.
    platform::ViewControllerBase::loadView();
    auto wv = webview_.lock();
    if (!wv) {
        context_.log.write("the main interface has no web view connected as webview");
        return;
    }
    wv->setUIDelegate(weak_from_this());
    wv->setNavigationDelegate(weak_from_this());
}
