#include "web/view_controller.h"

#include "app/props.h"

ViewController::ViewController(platform::Context& context, const std::string& interfaceName)
    : platform::ViewControllerBase(context.interfaceLoader, context.presenter, interfaceName),
      context_(context),
      BASE_URL_(context.settings.baseURL),
      USER_AGENT_(Props::APP_USER_AGENT()) {}

std::shared_ptr<ViewController> ViewController::initWithCoder(platform::Context& context,
                                                              const std::string& interfaceName) {
    return std::shared_ptr<ViewController>(new ViewController(context, interfaceName));
}

std::shared_ptr<ViewController> ViewController::initWithNibName(platform::Context& context,
                                                                const std::optional<std::string>& nibName) {
    return std::shared_ptr<ViewController>(new ViewController(context, nibName.value_or("Main")));
}

void ViewController::setOutlet(const std::string& name, const std::shared_ptr<platform::View>& view) {
    if (name == "splash") {
        setSplash(view);
    } else if (name == "webview") {
        setWebview(std::dynamic_pointer_cast<platform::WebView>(view));
    }
}

void ViewController::loadView() {
    platform::ViewControllerBase::loadView();
    auto wv = webview_.lock();
    if (!wv) {
        context_.log.write("the main interface has no web view connected as webview");
        return;
    }
    wv->setUIDelegate(weak_from_this());
    wv->setNavigationDelegate(weak_from_this());
}
