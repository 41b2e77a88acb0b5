/*
 * Answers what a page asks of the app's interface. Each panel method first lets foreignDialogs_
 * judge the asking frame: a stopped panel is answered at once as cancelled, and otherwise an alert
 * is presented whose buttons carry the engine's completion handler. The page's script waits for
 * that handler, so every way out of a panel must call it exactly once. New windows share
 * popupSlot_: opening one occupies it, the "Close" button hides what it holds, and a window that
 * closes itself is released from it.
 */
#include <memory>
#include <optional>
#include <string>

#include "platform/alert_controller.h"
#include "platform/button.h"
#include "platform/string_table.h"
#include "policy/service_origin.h"
#include "web/view_controller.h"

// The page's JavaScript panels, shown as native alerts, and its new windows,
// shown as full-screen pop-ups with a "Close" button.
namespace {

constexpr const char* kAlertCall = "ALERT CALL";
constexpr const char* kConfirmCall = "CONFriM CALL";
constexpr const char* kInputCall = "INPUT CALL";
constexpr const char* kNewPopupCall = "New POPUP Call";

// Also the key under which the alert panel looks up its button title in kStringTable, so changing
// the text changes that lookup too.
constexpr const char* kConfirmTitle = "확인";
constexpr const char* kCancelTitle = "취소";
constexpr const char* kStringTable = "Localizable";

constexpr const char* kStopDialogsTitle = platform::translatable("Don't allow more dialogs from this page");

constexpr const char* kCloseTitle = "Close";
// In the pop-up's own coordinates: from 0 to 60 across and from 40 to 70 down, which leaves the
// top 40 points free.
constexpr platform::Rect kCloseButtonFrame{0, 40, 60, 30};

using platform::AlertAction;
using platform::AlertActionStyle;
using platform::AlertController;
using platform::AlertControllerStyle;

// The title a panel starts with: the service's stay as they always were.
std::optional<std::string> titleFor(const ForeignDialogs::Admission& admission,
                                    std::optional<std::string> serviceTitle) {
    // Callers have already returned on a stopped verdict, so what is left is a foreign panel,
    // titled by the admission, or one that keeps the caller's title: an empty string for alerts,
    // none for confirm and input panels.
    if (admission.verdict == ForeignDialogs::Verdict::foreign) return admission.title;
    return serviceTitle;
}

}  // namespace

// Builds the extra button a panel gets when its admission has offerStop set. The caller passes as
// cancel the same answer its own panel gives for a stopped dialog, so the page cannot tell the two
// apart.
platform::AlertAction ViewController::stopForeignDialogsAction(const std::shared_ptr<platform::WebView>& webView,
                                                               const std::string& page, std::function<void()> cancel) {
    // The alert holds its actions, and the web view may go first: both are
    // reached weakly.
    return AlertAction::actionWithTitle(
        context_.stringTable.localizedString(kStopDialogsTitle, kStringTable), AlertActionStyle::destructive,
        [weakSelf = weak_from_this(), weakView = std::weak_ptr<platform::WebView>(webView), page, cancel] {
            auto self = weakSelf.lock();
            auto view = weakView.lock();
            // The page recorded at admission goes along with the view, and the line is written
            // only if stop() reports that it took effect.
            if (self && view && self->foreignDialogs_.stop(view, page)) {
                self->context_.log.write("dialogs: further dialogs from other sites on " +
                                         originDescription(view->url()) +
                                         " are answered at once as cancelled, until another page is shown");
            }
            // Outside the condition on purpose: the page's script is still waiting, so it gets its
            // answer even when the controller or the view has gone.
            cancel();
        });
}

void ViewController::runJavaScriptAlertPanelWithMessage(const std::shared_ptr<platform::WebView>& webView,
                                                        const std::string& message, const platform::FrameInfo& frame,
                                                        std::function<void()> completionHandler) {
    const auto admission =
        foreignDialogs_.admit(webView, frame, BASE_URL_, context_.settings.cookieDomain, context_.stringTable);
    // An alert has no result, so calling the handler is the whole answer; nothing is logged or
    // presented.
    if (admission.verdict == ForeignDialogs::Verdict::stopped) return completionHandler();
    context_.log.write(kAlertCall);
    auto alert = AlertController::alertControllerWithTitle(titleFor(admission, std::string()), message,
                                                           AlertControllerStyle::alert);
    alert->addAction(AlertAction::actionWithTitle(context_.stringTable.localizedString(kConfirmTitle, kStringTable),
                                                  AlertActionStyle::defaultStyle, completionHandler));
    if (admission.offerStop) alert->addAction(stopForeignDialogsAction(webView, admission.page, completionHandler));
    presentViewController(alert, true, nullptr);
}

void ViewController::runJavaScriptConfirmPanelWithMessage(const std::shared_ptr<platform::WebView>& webView,
                                                          const std::string& message, const platform::FrameInfo& frame,
                                                          std::function<void(bool)> completionHandler) {
    const auto admission =
        foreignDialogs_.admit(webView, frame, BASE_URL_, context_.settings.cookieDomain, context_.stringTable);
    // False is what the page's confirm() returns for a cancelled panel; the cancel and stop
    // buttons below answer the same.
    if (admission.verdict == ForeignDialogs::Verdict::stopped) return completionHandler(false);
    context_.log.write(kConfirmCall);
    auto alert = AlertController::alertControllerWithTitle(titleFor(admission, std::nullopt), message,
                                                           AlertControllerStyle::alert);
    // Only one button's handler ever runs: the alert closes on the first tap.
    alert->addAction(AlertAction::actionWithTitle(kConfirmTitle, AlertActionStyle::defaultStyle,
                                                  [completionHandler] { completionHandler(true); }));
    alert->addAction(AlertAction::actionWithTitle(kCancelTitle, AlertActionStyle::defaultStyle,
                                                  [completionHandler] { completionHandler(false); }));
    if (admission.offerStop) {
        alert->addAction(
            stopForeignDialogsAction(webView, admission.page, [completionHandler] { completionHandler(false); }));
    }
    presentViewController(alert, true, nullptr);
}

void ViewController::runJavaScriptTextInputPanelWithPrompt(
    const std::shared_ptr<platform::WebView>& webView, const std::string& prompt,
    const std::optional<std::string>& defaultText, const platform::FrameInfo& frame,
    std::function<void(std::optional<std::string>)> completionHandler) {
    const auto admission =
        foreignDialogs_.admit(webView, frame, BASE_URL_, context_.settings.cookieDomain, context_.stringTable);
    // No value reaches the page as null, the result of a cancelled prompt(), which differs from an
    // empty string.
    if (admission.verdict == ForeignDialogs::Verdict::stopped) return completionHandler(std::nullopt);
    context_.log.write(kInputCall);
    auto alert = AlertController::alertControllerWithTitle(titleFor(admission, std::nullopt), prompt,
                                                           AlertControllerStyle::alert);
    // The reference to defaultText is good only while this method runs; the button handlers below
    // run after it has returned and so take copies.
    alert->addTextFieldWithConfigurationHandler([&defaultText](platform::TextField& field) {
        if (defaultText) field.setText(*defaultText);
    });
    // The alert holds its actions: they reach it weakly.
    std::weak_ptr<AlertController> weakAlert = alert;
    alert->addAction(AlertAction::actionWithTitle(
        kConfirmTitle, AlertActionStyle::defaultStyle, [weakAlert, defaultText, completionHandler] {
            const auto shown = weakAlert.lock();
            // Text that is present but empty counts as an answer: with a default of "a", a field
            // holding "" answers "". The default is used only if the alert has gone, it has no
            // field or the field has no text at all, and it may itself be absent, which the page
            // sees as a cancel.
            if (shown && !shown->textFields().empty() && shown->textFields().front()->text()) {
                completionHandler(shown->textFields().front()->text());
            } else {
                completionHandler(defaultText);
            }
        }));
    alert->addAction(AlertAction::actionWithTitle(kCancelTitle, AlertActionStyle::defaultStyle,
                                                  [completionHandler] { completionHandler(std::nullopt); }));
    if (admission.offerStop) {
        alert->addAction(stopForeignDialogsAction(webView, admission.page,
                                                  [completionHandler] { completionHandler(std::nullopt); }));
    }
    presentViewController(alert, true, nullptr);
}

// Returning null tells the engine that no window was opened. Otherwise the engine itself loads the
// requested page into the returned view, so nothing is loaded here.
std::shared_ptr<platform::WebView> ViewController::createWebViewWithConfiguration(
    const std::shared_ptr<platform::WebView>&, const std::shared_ptr<platform::WebViewConfiguration>& configuration,
    const platform::NavigationAction&, const platform::WindowFeatures&) {
    context_.log.write(kNewPopupCall);
    const std::shared_ptr<platform::View> root = view();
    if (!root) {
        context_.log.write("the controller has no root view to show a pop-up in; the window is not opened");
        return nullptr;
    }
    // The engine requires the new view to be made with the very configuration it passed in; a view
    // built from another one is rejected with an exception.
    auto popup = context_.viewFactory.makeWebView(root->bounds(), configuration);
    if (!popup) return nullptr;
    popupSlot_.occupy(popup);
    popup->setScalesLargeContentImage(true);
    popup->scrollView().setDelegate(weak_from_this());
    popup->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    // With this controller as both delegates, the pop-up's navigations pass through the same
    // policy methods as the main view's, and its panels and further windows come back to the
    // methods above.
    popup->setNavigationDelegate(weak_from_this());
    popup->setUIDelegate(weak_from_this());
    root->addSubview(popup);

    auto closeButton = context_.viewFactory.makeButton(platform::ButtonType::system);
    closeButton->setTitle(kCloseTitle, platform::ControlState::normal);
    // The pop-up owns its button: the action must not own the controller.
    closeButton->addTarget(
        [weakSelf = weak_from_this()] {
            if (auto self = weakSelf.lock()) self->closeButtonTapped();
        },
        platform::ControlEvent::touchUpInside);
    // A subview of the pop-up and not of the root, so the button moves, hides and goes away
    // together with the window it closes.
    popup->addSubview(closeButton);
    closeButton->setFrame(kCloseButtonFrame);
    popup->bringSubviewToFront(closeButton);
    return popup;
}

// The button names no view and acts on whatever the slot holds; a page that calls window.close()
// arrives at webViewDidClose instead, which passes on the view that closed.
void ViewController::closeButtonTapped() { popupSlot_.hide(); }

void ViewController::webViewDidClose(const std::shared_ptr<platform::WebView>& webView) { popupSlot_.release(webView); }
