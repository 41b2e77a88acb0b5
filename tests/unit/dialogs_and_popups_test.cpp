#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "launched_app.h"
#include "platform/alert_controller.h"

namespace {

using app_test::LaunchedApp;
using app_test::Lines;
using platform::AlertActionStyle;
using platform::AlertController;
using sim::SimWebView;

std::shared_ptr<AlertController> shownAlert(LaunchedApp& app) { return app.device.presenter().last<AlertController>(); }

std::shared_ptr<sim::SimView> root(LaunchedApp& app) { return app.device.interfaceLoader().lastRoot(); }

bool onScreen(LaunchedApp& app, const std::shared_ptr<platform::View>& view) {
    for (const auto& subview : root(app)->subviews()) {
        if (subview == view) return true;
    }
    return false;
}

struct ButtonShape {
    std::string title;
    AlertActionStyle style;
    bool operator==(const ButtonShape&) const = default;
};

std::vector<ButtonShape> buttonsOf(const AlertController& alert) {
    std::vector<ButtonShape> out;
    for (const auto& action : alert.actions()) out.push_back({action.title(), action.style()});
    return out;
}

const std::vector<ButtonShape> kConfirmAndCancel{{"확인", AlertActionStyle::defaultStyle},
                                                 {"취소", AlertActionStyle::defaultStyle}};

// Every panel is presented once, animated, with no completion, after its own
// line and the presentation line.
void expectPresentedOnce(LaunchedApp& app, const std::string& callLine) {
    const auto alert = shownAlert(app);
    ASSERT_TRUE(alert);
    EXPECT_EQ(app.lines(), (Lines{callLine, "present! " + alert->description()}));
    ASSERT_EQ(app.device.presenter().presentations().size(), 1u);
    EXPECT_TRUE(app.device.presenter().presentations()[0].animated);
    EXPECT_FALSE(app.device.presenter().presentations()[0].hasCompletion);
    EXPECT_EQ(alert->preferredStyle(), platform::AlertControllerStyle::alert);
}

TEST(JavaScriptPanels, AlertHasAnEmptyTitleAndOneButtonFromTheStringTable) {
    struct Case {
        std::optional<std::string> tableEntry;
        std::string buttonTitle;
    };
    for (const Case& c : {Case{std::nullopt, "확인"}, Case{"OK", "OK"}}) {
        SCOPED_TRACE(c.buttonTitle);
        LaunchedApp app;
        if (c.tableEntry) app.device.stringTable().setEntry("Localizable", "확인", *c.tableEntry);
        auto answer = app.device.webView()->runJavaScriptAlertPanel("저장되었습니다");
        expectPresentedOnce(app, "ALERT CALL");
        const auto alert = shownAlert(app);
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), std::optional<std::string>(""));
        EXPECT_EQ(alert->message(), std::optional<std::string>("저장되었습니다"));
        EXPECT_EQ(buttonsOf(*alert), (std::vector<ButtonShape>{{c.buttonTitle, AlertActionStyle::defaultStyle}}));
        EXPECT_TRUE(alert->textFields().empty());

        // The script waits until the tap, then continues exactly once.
        EXPECT_EQ(answer->callCount(), 0u);
        EXPECT_TRUE(alert->tapActionAtIndex(0));
        EXPECT_TRUE(answer->answeredOnce());
        EXPECT_FALSE(alert->tapActionAtIndex(0));
        EXPECT_TRUE(answer->answeredOnce());
    }
}

TEST(JavaScriptPanels, ConfirmAnswersYesForTheFirstButtonAndNoForTheSecond) {
    for (const auto& [tapped, expected] : {std::pair{0u, true}, std::pair{1u, false}}) {
        SCOPED_TRACE(tapped);
        LaunchedApp app;
        // A confirm's buttons never come from the string table.
        app.device.stringTable().setEntry("Localizable", "확인", "OK");
        auto answer = app.device.webView()->runJavaScriptConfirmPanel("삭제할까요?");
        expectPresentedOnce(app, "CONFriM CALL");
        const auto alert = shownAlert(app);
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), std::nullopt);
        EXPECT_EQ(alert->message(), std::optional<std::string>("삭제할까요?"));
        EXPECT_EQ(buttonsOf(*alert), kConfirmAndCancel);
        EXPECT_EQ(answer->callCount(), 0u);

        EXPECT_TRUE(alert->tapActionAtIndex(tapped));
        EXPECT_FALSE(alert->tapActionAtIndex(1 - tapped));
        EXPECT_EQ(answer->answers, std::vector<bool>{expected});
    }
}

TEST(JavaScriptPanels, PromptAnswersWithTheFieldTextTheDefaultOrNothing) {
    struct Case {
        const char* name;
        std::optional<std::string> defaultText;
        bool edit;                            // whether the user changes the field
        std::optional<std::string> editedTo;  // what the field then holds (absent: no text at all)
        unsigned tapped;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"default kept", "홍길동", false, {}, 0, "홍길동"},
        {"typed over", "홍길동", true, "김철수", 0, "김철수"},
        {"cleared", "홍길동", true, "", 0, ""},
        {"no default", std::nullopt, false, {}, 0, ""},
        {"field without text", "홍길동", true, std::nullopt, 0, "홍길동"},
        {"field without text, no default", std::nullopt, true, std::nullopt, 0, std::nullopt},
        {"cancelled", "홍길동", false, {}, 1, std::nullopt},
        {"cancelled after typing", "홍길동", true, "김철수", 1, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LaunchedApp app;
        auto answer = app.device.webView()->runJavaScriptTextInputPanel("이름을 입력하세요", c.defaultText);
        expectPresentedOnce(app, "INPUT CALL");
        const auto alert = shownAlert(app);
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), std::nullopt);
        EXPECT_EQ(alert->message(), std::optional<std::string>("이름을 입력하세요"));
        EXPECT_EQ(buttonsOf(*alert), kConfirmAndCancel);
        ASSERT_EQ(alert->textFields().size(), 1u);
        EXPECT_EQ(alert->textFields()[0]->text(), std::optional<std::string>(c.defaultText.value_or("")));

        if (c.edit) alert->textFields()[0]->setText(c.editedTo);
        EXPECT_EQ(answer->callCount(), 0u);
        EXPECT_TRUE(alert->tapActionAtIndex(c.tapped));
        EXPECT_FALSE(alert->tapActionAtIndex(0));
        ASSERT_TRUE(answer->answeredOnce());
        EXPECT_EQ(answer->answers[0], c.expected);
    }
}

TEST(JavaScriptPanels, AnAlertLetsGoOfThePageCompletionOnceClosed) {
    LaunchedApp app;
    auto answer = app.device.webView()->runJavaScriptConfirmPanel("?");
    const auto alert = shownAlert(app);
    ASSERT_TRUE(alert);
    EXPECT_TRUE(alert->actions()[1].hasHandler());
    alert->tapActionAtIndex(0);
    EXPECT_TRUE(alert->isClosed());
    for (const auto& action : alert->actions()) EXPECT_FALSE(action.hasHandler());
}

// --- Pop-up windows --------------------------------------------------------

std::shared_ptr<SimWebView> openPopup(SimWebView& opener) {
    platform::NavigationAction action;
    action.request.url = platform::URL::fromString("https://m.vantorell.kr/popup");
    return std::dynamic_pointer_cast<SimWebView>(opener.createWebView(action));
}

std::shared_ptr<sim::SimButton> closeButtonOf(const SimWebView& popup) {
    if (popup.subviews().empty()) return nullptr;
    return std::dynamic_pointer_cast<sim::SimButton>(popup.subviews().back());
}

TEST(PopupWindows, ANewWindowCoversTheScreenWithACloseButton) {
    LaunchedApp app;
    auto main = app.device.webView();
    auto controller = app.device.controller();
    auto popup = openPopup(*main);
    ASSERT_TRUE(popup);
    EXPECT_EQ(app.lines(), Lines{"New POPUP Call"});
    EXPECT_EQ(controller->popupWebView(), popup);

    EXPECT_EQ(popup->frame(), controller->view()->bounds());
    EXPECT_EQ(popup->frame(), (platform::Rect{0, 0, 390, 844}));
    EXPECT_EQ(popup->autoresizingMask(), 18u);
    EXPECT_EQ(popup->scalesLargeContentImage(), std::optional<bool>(true));
    // The window is built with the configuration the engine handed over.
    EXPECT_EQ(&popup->configuration(), &main->configuration());
    EXPECT_EQ(popup->simScrollView().delegate(), controller);
    EXPECT_EQ(popup->navigationDelegate(), controller);
    EXPECT_EQ(popup->uiDelegate(), controller);
    EXPECT_EQ(popup->journal(), (sim::SimJournal{"setScalesLargeContentImage(true)", "scrollView.setDelegate",
                                                 "setNavigationDelegate", "setUIDelegate"}));
    ASSERT_FALSE(root(app)->subviews().empty());
    EXPECT_EQ(root(app)->subviews().back(), popup);

    const auto button = closeButtonOf(*popup);
    ASSERT_TRUE(button);
    EXPECT_EQ(popup->subviews().size(), 1u);
    EXPECT_EQ(button->buttonType(), platform::ButtonType::system);
    EXPECT_EQ(button->title(platform::ControlState::normal), std::optional<std::string>("Close"));
    EXPECT_EQ(button->frame(), (platform::Rect{0, 40, 60, 30}));
    EXPECT_EQ(button->targetCount(platform::ControlEvent::touchUpInside), 1u);
    // Nothing else of the main web view changes.
    EXPECT_NE(main->simScrollView().delegate(), controller);
}

TEST(PopupWindows, TheSlotFollowsCloseTapsAndCloseRequests) {
    LaunchedApp app;
    auto main = app.device.webView();
    auto controller = app.device.controller();
    const std::size_t mainViews = root(app)->subviews().size();

    // empty -> open
    auto first = openPopup(*main);
    ASSERT_TRUE(first);
    std::weak_ptr<SimWebView> firstWeak = first;
    EXPECT_TRUE(onScreen(app, first));

    // open -> hidden: off the screen, still in the slot
    closeButtonOf(*first)->touchUpInside();
    EXPECT_FALSE(onScreen(app, first));
    EXPECT_EQ(first->superview(), nullptr);
    EXPECT_EQ(controller->popupWebView(), first);

    // hidden -> hidden
    closeButtonOf(*first)->touchUpInside();
    EXPECT_EQ(controller->popupWebView(), first);
    EXPECT_EQ(root(app)->subviews().size(), mainViews);

    // hidden -> open: the hidden pop-up is let go
    auto second = openPopup(*main);
    ASSERT_TRUE(second);
    first.reset();
    EXPECT_TRUE(firstWeak.expired());
    EXPECT_EQ(controller->popupWebView(), second);
    EXPECT_TRUE(onScreen(app, second));

    // A close request from the main page is ignored.
    main->closeWebView();
    EXPECT_EQ(controller->popupWebView(), second);
    EXPECT_TRUE(onScreen(app, second));

    // open -> empty on the pop-up's own close request
    second->closeWebView();
    EXPECT_EQ(controller->popupWebView(), nullptr);
    EXPECT_FALSE(onScreen(app, second));
    EXPECT_EQ(root(app)->subviews().size(), mainViews);

    // hidden -> empty on the hidden pop-up's close request, with nothing seen
    auto third = openPopup(*main);
    ASSERT_TRUE(third);
    closeButtonOf(*third)->touchUpInside();
    third->closeWebView();
    EXPECT_EQ(controller->popupWebView(), nullptr);
    EXPECT_EQ(root(app)->subviews().size(), mainViews);
    // A close request from a pop-up no longer in the slot is ignored too.
    auto fourth = openPopup(*main);
    third->closeWebView();
    EXPECT_EQ(controller->popupWebView(), fourth);
    EXPECT_TRUE(onScreen(app, fourth));
}

TEST(PopupWindows, AWindowOpenedOverAnOpenPopupTakesTheSlotAndTheFirstStaysBeneath) {
    LaunchedApp app;
    auto controller = app.device.controller();
    auto first = openPopup(*app.device.webView());
    ASSERT_TRUE(first);
    auto second = openPopup(*first);
    ASSERT_TRUE(second);
    EXPECT_EQ(controller->popupWebView(), second);
    EXPECT_TRUE(onScreen(app, first));
    ASSERT_TRUE(onScreen(app, second));
    EXPECT_EQ(root(app)->subviews().back(), second);

    // Either "Close" button and the earlier pop-up's close request act only on the newer one.
    first->closeWebView();
    EXPECT_EQ(controller->popupWebView(), second);
    closeButtonOf(*first)->touchUpInside();
    EXPECT_FALSE(onScreen(app, second));
    EXPECT_TRUE(onScreen(app, first));
    EXPECT_EQ(controller->popupWebView(), second);
}

TEST(PopupWindows, PinchZoomStopsAtItsStartAndStaysOff) {
    LaunchedApp app;
    auto popup = openPopup(*app.device.webView());
    ASSERT_TRUE(popup);
    auto& scroll = popup->simScrollView();
    auto delegate = scroll.delegate();
    ASSERT_TRUE(delegate);
    EXPECT_TRUE(scroll.pinch().isEnabled());
    for (int zoom = 0; zoom < 2; ++zoom) {
        delegate->scrollViewWillBeginZooming(scroll, popup);
        EXPECT_FALSE(scroll.pinch().isEnabled());
    }
    EXPECT_TRUE(app.device.webView()->simScrollView().pinch().isEnabled());

    // A scroll view without a pinch gesture is left alone.
    auto other = openPopup(*app.device.webView());
    ASSERT_TRUE(other);
    other->simScrollView().setHasPinchGestureRecognizer(false);
    delegate->scrollViewWillBeginZooming(other->simScrollView(), other);
    EXPECT_TRUE(other->simScrollView().pinch().isEnabled());
}

}  // namespace
