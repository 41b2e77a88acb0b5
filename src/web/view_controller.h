#pragma once

#include <memory>
#include <optional>
#include <string>

#include "files/download_screen.h"
#include "files/file_downloads.h"
#include "files/photo_picking.h"
#include "platform/alert_controller.h"
#include "platform/context.h"
#include "platform/download.h"
#include "platform/http_client.h"
#include "platform/image_picker.h"
#include "platform/navigation_delegate.h"
#include "platform/script_message_handler.h"
#include "platform/ui_delegate.h"
#include "platform/url.h"
#include "platform/view_controller_base.h"
#include "platform/web_view.h"
#include "web/cookie_snapshot.h"
#include "web/foreign_dialogs.h"
#include "web/hand_off_consent.h"
#include "web/navigation_route.h"
#include "web/popup_slot.h"

// The application's only screen: the web view that shows the service, and a
// splash view over it. Declared once here; each concern is implemented in its
// own view_controller_*.cpp file, and the state a concern changes is an
// object of its own, below.
class ViewController : public platform::ViewControllerBase,
                       public platform::UIDelegate,
                       public platform::NavigationDelegate,
                       public platform::ScriptMessageHandler,
                       public platform::ScrollViewDelegate,
                       public platform::ImagePickerControllerDelegate,
                       public DownloadScreen {
public:
    // The base shares this controller; these give it back as its own type.
    std::shared_ptr<ViewController> shared_from_this() {
        return std::static_pointer_cast<ViewController>(platform::ViewControllerBase::shared_from_this());
    }
    std::weak_ptr<ViewController> weak_from_this() {
        return std::static_pointer_cast<ViewController>(platform::ViewControllerBase::weak_from_this().lock());
    }

    // Built by the platform from the main interface file.
    static std::shared_ptr<ViewController> initWithCoder(platform::Context& context, const std::string& interfaceName);
    // Built directly by code (nothing in the system does).
    static std::shared_ptr<ViewController> initWithNibName(platform::Context& context,
                                                           const std::optional<std::string>& nibName);

    // What the screen shows and what it was built with.
    std::shared_ptr<platform::View> splash() const { return splash_.lock(); }
    std::shared_ptr<platform::WebView> webview() const { return webview_.lock(); }
    void setSplash(const std::shared_ptr<platform::View>& view) { splash_ = view; }
    void setWebview(const std::shared_ptr<platform::WebView>& view) { webview_ = view; }
    const std::string& BASE_URL() const { return BASE_URL_; }
    const std::string& USER_AGENT() const { return USER_AGENT_; }
    // Set when the screen is built; no behaviour changes them.
    const std::optional<std::string>& action() const { return action_; }
    bool isInit() const { return isInit_; }
    bool isNewsPage() const { return isNewsPage_; }

    // State of the concerns below, read-only.
    bool isFirstLoad() const { return cookieSnapshot_.isFirstLoad(); }
    const std::optional<platform::URL>& fileDestinationURL() const { return downloads_->fileDestinationURL(); }
    const std::shared_ptr<platform::WebView>& popupWebView() const { return popupSlot_.popupWebView(); }
    const std::shared_ptr<platform::ImagePickerController>& imagePickerController() const {
        return photoPicking_.handOver().imagePickerController();
    }
    const std::shared_ptr<platform::ImagePickerControllerDelegate>& previmagePickerController() const {
        return photoPicking_.handOver().previmagePickerController();
    }

    // Construction and configuration.
    void loadView() override;
    void viewDidLoad() override;
    void onPause();
    void onResume();

    // Member-cookie refresh.
    void refreshMemberCookie();

    // Page lifecycle and foreground events.
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void ActionOnForeground(const platform::Notification& notification);
    void openLink(const std::string& link);
    void didFailNavigation(const std::shared_ptr<platform::WebView>& webView, const platform::Navigation& navigation,
                           const platform::Error& error) override;
    void webViewWebContentProcessDidTerminate(const std::shared_ptr<platform::WebView>& webView) override;

    void didFinishNavigation(const std::shared_ptr<platform::WebView>& webView,
                             const platform::Navigation& navigation) override;

    // Script message bridge.
    void didReceiveScriptMessage(platform::UserContentController& userContentController,
                                 const platform::ScriptMessage& message) override;

    // Navigation policy.
    void decidePolicyForNavigationAction(const std::shared_ptr<platform::WebView>& webView,
                                         const platform::NavigationAction& navigationAction,
                                         const platform::WebpagePreferences& preferences,
                                         platform::NavigationActionDecisionHandler decisionHandler) override;
    void decidePolicyForNavigationResponse(const std::shared_ptr<platform::WebView>& webView,
                                           const platform::NavigationResponse& navigationResponse,
                                           platform::NavigationResponseDecisionHandler decisionHandler) override;
    void navigationActionDidBecomeDownload(const std::shared_ptr<platform::WebView>& webView,
                                           const platform::NavigationAction& navigationAction,
                                           const std::shared_ptr<platform::Download>& download) override;
    void navigationResponseDidBecomeDownload(const std::shared_ptr<platform::WebView>& webView,
                                             const platform::NavigationResponse& navigationResponse,
                                             const std::shared_ptr<platform::Download>& download) override;

    // File download: the downloads are an object of their own, which the
    // bridge reaches through this and the engine's downloads report to as
    // their delegate; what they tell the page goes through tellPage.
    void downloadNamedFile(const std::string& name, const std::string& url);
    void tellPage(PageNews news, platform::JavaScriptCompletion completion) override;
    // The web-view download delegate of the engine's downloads.
    std::shared_ptr<platform::DownloadDelegate> downloadDelegate() const { return downloads_; }

    // JavaScript dialogs and pop-up windows.
    void runJavaScriptAlertPanelWithMessage(const std::shared_ptr<platform::WebView>& webView,
                                            const std::string& message, const platform::FrameInfo& frame,
                                            std::function<void()> completionHandler) override;
    void runJavaScriptConfirmPanelWithMessage(const std::shared_ptr<platform::WebView>& webView,
                                              const std::string& message, const platform::FrameInfo& frame,
                                              std::function<void(bool)> completionHandler) override;
    void runJavaScriptTextInputPanelWithPrompt(
        const std::shared_ptr<platform::WebView>& webView, const std::string& prompt,
        const std::optional<std::string>& defaultText, const platform::FrameInfo& frame,
        std::function<void(std::optional<std::string>)> completionHandler) override;
    std::shared_ptr<platform::WebView> createWebViewWithConfiguration(
        const std::shared_ptr<platform::WebView>& webView,
        const std::shared_ptr<platform::WebViewConfiguration>& configuration,
        const platform::NavigationAction& navigationAction, const platform::WindowFeatures& windowFeatures) override;
    void webViewDidClose(const std::shared_ptr<platform::WebView>& webView) override;
    void closeButtonTapped();
    void scrollViewWillBeginZooming(platform::ScrollView& scrollView,
                                    const std::shared_ptr<platform::View>& view) override;

    // Photo picking for uploads.
    void presentViewController(std::shared_ptr<platform::PresentableController> controller, bool animated,
                               std::function<void()> completion) override;
    void imagePickerControllerDidFinishPickingMediaWithInfo(
        const std::shared_ptr<platform::ImagePickerController>& picker, const platform::PickerInfo& info) override;
    void imagePickerControllerDidCancel(const std::shared_ptr<platform::ImagePickerController>& picker) override;

protected:
    void setOutlet(const std::string& name, const std::shared_ptr<platform::View>& view) override;

private:
    ViewController(platform::Context& context, const std::string& interfaceName);
    // The downloads hold their screen weakly, which only a shared controller can give.
    static std::shared_ptr<ViewController> withDownloads(std::shared_ptr<ViewController> controller);

    void composeUserAgent(const platform::ScriptResult& result);
    // A foreign panel's button that stops the rest of its page's, answering
    // this one with `cancel`.
    platform::AlertAction stopForeignDialogsAction(const std::shared_ptr<platform::WebView>& webView,
                                                   const std::string& page, std::function<void()> cancel);
    // `requester`: hand_off::requesterOf the action's requester.
    void handOffLink(const platform::NavigationAction& navigationAction, hand_off::Requester requester,
                     hand_off::LinkKind kind, std::function<void()> handOff);
    // The routes of navigation_route that the controller carries out beyond
    // answering the engine.
    void fetchLinkedFile(const platform::NavigationAction& navigationAction);
    void handOffRoutedLink(const std::shared_ptr<platform::WebView>& webView,
                           const platform::NavigationAction& navigationAction, hand_off::Requester requester,
                           navigation_route::Route route);

    platform::Context& context_;
    std::weak_ptr<platform::View> splash_;
    std::weak_ptr<platform::WebView> webview_;
    const std::string BASE_URL_;
    const std::string USER_AGENT_;
    std::optional<std::string> action_;
    bool isInit_ = true;
    bool isNewsPage_ = false;

    CookieSnapshot cookieSnapshot_;
    // Never null: both ways of building the controller give it its downloads.
    std::shared_ptr<FileDownloads> downloads_;
    PopupSlot popupSlot_;
    ForeignDialogs foreignDialogs_;
    PhotoPicking photoPicking_;
    hand_off::Questions handOffQuestions_;
    // Set while the main view's page was brought back after its process
    // ended less than a minute ago: a page that ends it again is not reloaded.
    bool reloadedAfterProcessEnd_ = false;
};
