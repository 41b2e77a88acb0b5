/*
 * Drives the app's web view through a simulated device and checks what the page's requests for
 * dialogs and windows lead to. A panel request gives back an answer object that records each reply
 * to the script, while the alert on screen is read from the presenter and tapped by button index.
 * Dialogs of foreign frames are also checked for their titles and for the member's choice to stop
 * them. The pop-up tests follow the one slot the controller keeps for a pop-up window, which can
 * be filled while its window is off the screen.
 */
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
using app_test::url;
using platform::AlertActionStyle;
using platform::AlertController;
using sim::SimWebView;

// The alert presented last, whether or not it has been answered since. When a panel is held back
// this still gives the earlier alert, so a test for "nothing came up" has to compare the number of
// presentations instead.
std::shared_ptr<AlertController> shownAlert(LaunchedApp& app) { return app.device.presenter().last<AlertController>(); }

std::shared_ptr<sim::SimView> root(LaunchedApp& app) { return app.device.interfaceLoader().lastRoot(); }

// Looks through the direct subviews of the root view and compares by identity, so a pop-up that is
// still held but was taken off the root counts as not on screen.
bool onScreen(LaunchedApp& app, const std::shared_ptr<platform::View>& view) {
    for (const auto& subview : root(app)->subviews()) {
        if (subview == view) return true;
    }
    return false;
}

// Title and style are what the tests compare of a button. The defaulted equality lets whole button
// lists be compared at once, order included.
struct ButtonShape {
    std::string title;
    AlertActionStyle style;
    bool operator==(const ButtonShape&) const = default;
};

// Keeps the order of the alert's actions, so a position in this list is also the index to give to
// tapActionAtIndex.
std::vector<ButtonShape> buttonsOf(const AlertController& alert) {
    std::vector<ButtonShape> out;
    for (const auto& action : alert.actions()) out.push_back({action.title(), action.style()});
    return out;
}

// A frame of the service's own page, as the engine names it.
const platform::FrameInfo kServiceFrame{true, platform::URL::fromString("https://m.vantorell.kr/notice")};

// The two buttons of a confirm and of a prompt: "확인" (OK) at index 0 and "취소" (Cancel) at index 1.
// Both have the default style, so the cancel button is not set apart by a cancel style.
const std::vector<ButtonShape> kConfirmAndCancel{{"확인", AlertActionStyle::defaultStyle},
                                                 {"취소", AlertActionStyle::defaultStyle}};

// Every panel is presented once, animated, with no completion, after its own
// line and the presentation line.
void expectPresentedOnce(LaunchedApp& app, const std::string& callLine) {
    // A failed ASSERT leaves this helper but not the test that called it, which is why callers
    // look up the alert and assert it again before using it. The comparison covers all lines and
    // presentations so far, so the helper fits an app that has shown just this one panel.
    const auto alert = shownAlert(app);
    ASSERT_TRUE(alert);
    EXPECT_EQ(app.lines(), (Lines{callLine, "present! " + alert->description()}));
    ASSERT_EQ(app.device.presenter().presentations().size(), 1u);
    EXPECT_TRUE(app.device.presenter().presentations()[0].animated);
    EXPECT_FALSE(app.device.presenter().presentations()[0].hasCompletion);
    EXPECT_EQ(alert->preferredStyle(), platform::AlertControllerStyle::alert);
}

// The button's Korean title is also its key in the string table. Without an entry the key itself
// is shown, and with the entry "OK" the button reads "OK".
TEST(JavaScriptPanels, AlertHasAnEmptyTitleAndOneButtonFromTheStringTable) {
    struct Case {
        std::optional<std::string> tableEntry;
        std::string buttonTitle;
    };
    for (const Case& c : {Case{std::nullopt, "확인"}, Case{"OK", "OK"}}) {
        SCOPED_TRACE(c.buttonTitle);
        LaunchedApp app;
        // Set before the panel is asked for, because the title is looked up when the alert is
        // built.
        if (c.tableEntry) app.device.stringTable().setEntry("Localizable", "확인", *c.tableEntry);
        auto answer = app.device.webView()->runJavaScriptAlertPanel("저장되었습니다", kServiceFrame);
        expectPresentedOnce(app, "ALERT CALL");
        const auto alert = shownAlert(app);
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), std::optional<std::string>(""));
        EXPECT_EQ(alert->message(), std::optional<std::string>("저장되었습니다"));
        EXPECT_EQ(buttonsOf(*alert), (std::vector<ButtonShape>{{c.buttonTitle, AlertActionStyle::defaultStyle}}));
        EXPECT_TRUE(alert->textFields().empty());

        // The script waits until the tap, then continues exactly once.
        EXPECT_EQ(answer->callCount(), 0u);
        // The first tap closes the alert, so the second finds nothing to tap and returns false.
        // The answer count has to stay at one, since a panel's completion handler must be called
        // exactly once.
        EXPECT_TRUE(alert->tapActionAtIndex(0));
        EXPECT_TRUE(answer->answeredOnce());
        EXPECT_FALSE(alert->tapActionAtIndex(0));
        EXPECT_TRUE(answer->answeredOnce());
    }
}

// Button 0 answers true and button 1 answers false. Each round launches a new app, so that
// expectPresentedOnce finds one presentation.
TEST(JavaScriptPanels, ConfirmAnswersYesForTheFirstButtonAndNoForTheSecond) {
    for (const auto& [tapped, expected] : {std::pair{0u, true}, std::pair{1u, false}}) {
        SCOPED_TRACE(tapped);
        LaunchedApp app;
        // A confirm's buttons never come from the string table.
        app.device.stringTable().setEntry("Localizable", "확인", "OK");
        auto answer = app.device.webView()->runJavaScriptConfirmPanel("삭제할까요?", kServiceFrame);
        expectPresentedOnce(app, "CONFriM CALL");
        const auto alert = shownAlert(app);
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), std::nullopt);
        EXPECT_EQ(alert->message(), std::optional<std::string>("삭제할까요?"));
        EXPECT_EQ(buttonsOf(*alert), kConfirmAndCancel);
        EXPECT_EQ(answer->callCount(), 0u);

        EXPECT_TRUE(alert->tapActionAtIndex(tapped));
        // 1 - tapped is the other button: 1 after a tap on 0, and 0 after a tap on 1. It must be
        // dead once the alert has closed, or the script would get a second, opposite answer.
        EXPECT_FALSE(alert->tapActionAtIndex(1 - tapped));
        // Comparing the whole vector checks the value and also that there was just one answer.
        EXPECT_EQ(answer->answers, std::vector<bool>{expected});
    }
}

// An empty string and no answer are different results: the first means the member confirmed an
// empty field, the second is what a cancel gives. The table keeps the two apart.
TEST(JavaScriptPanels, PromptAnswersWithTheFieldTextTheDefaultOrNothing) {
    struct Case {
        const char* name;
        std::optional<std::string> defaultText;
        bool edit;                            // whether the user changes the field
        std::optional<std::string> editedTo;  // what the field then holds (absent: no text at all)
        unsigned tapped;
        std::optional<std::string> expected;
    };
    // On OK the field's text wins, even when it was cleared to "". If the field holds no text at
    // all, the default is used: "홍길동" comes back where it was given, and nothing where it was not.
    // On cancel the answer is nothing, whatever was typed.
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
        auto answer =
            app.device.webView()->runJavaScriptTextInputPanel("이름을 입력하세요", c.defaultText, kServiceFrame);
        expectPresentedOnce(app, "INPUT CALL");
        const auto alert = shownAlert(app);
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), std::nullopt);
        EXPECT_EQ(alert->message(), std::optional<std::string>("이름을 입력하세요"));
        EXPECT_EQ(buttonsOf(*alert), kConfirmAndCancel);
        ASSERT_EQ(alert->textFields().size(), 1u);
        // A prompt without a default still starts with an empty string in its field. That is why
        // "no default" answers "" when left alone, while "field without text, no default" answers
        // nothing.
        EXPECT_EQ(alert->textFields()[0]->text(), std::optional<std::string>(c.defaultText.value_or("")));

        // Setting the text to nullopt is a step of its own here, so it needs the edit flag: an
        // absent editedTo alone could not be told from an untouched field.
        if (c.edit) alert->textFields()[0]->setText(c.editedTo);
        EXPECT_EQ(answer->callCount(), 0u);
        EXPECT_TRUE(alert->tapActionAtIndex(c.tapped));
        // Index 0 is tried after either button, so this covers both a repeated OK and an OK that
        // follows a cancel.
        EXPECT_FALSE(alert->tapActionAtIndex(0));
        ASSERT_TRUE(answer->answeredOnce());
        EXPECT_EQ(answer->answers[0], c.expected);
    }
}

// The button handlers lead to the page's completion. Closing the alert has to drop the handlers of
// all buttons, including the one that was not tapped, or an alert kept alive after closing would
// keep the completion too.
TEST(JavaScriptPanels, AnAlertLetsGoOfThePageCompletionOnceClosed) {
    LaunchedApp app;
    auto answer = app.device.webView()->runJavaScriptConfirmPanel("?", kServiceFrame);
    const auto alert = shownAlert(app);
    ASSERT_TRUE(alert);
    // Makes sure there was a handler to begin with, so that the check after closing cannot pass on
    // a button that never had one.
    EXPECT_TRUE(alert->actions()[1].hasHandler());
    alert->tapActionAtIndex(0);
    EXPECT_TRUE(alert->isClosed());
    for (const auto& action : alert->actions()) EXPECT_FALSE(action.hasHandler());
}

// --- Panels of frames that are not the service's ---------------------------

std::shared_ptr<SimWebView> openPopup(SimWebView& opener);

// A null address gives a frame with no URL, which stands for a frame the engine could not name.
platform::FrameInfo frameAt(const char* address, bool isMainFrame = false) {
    return platform::FrameInfo{isMainFrame, address ? platform::URL::fromString(address) : std::nullopt};
}

// The title of the extra button as shown when the string table has no entry for it. Tests compare
// it exactly.
constexpr const char* kStopDialogs = "Don't allow more dialogs from this page";

TEST(ForeignPanels, SayWhoAsksWhileTheServicesStayAsTheyAre) {
    struct Case {
        const char* name;
        platform::FrameInfo frame;
        std::optional<std::string> title;  // of a confirm: the service's has none
    };
    const Case cases[] = {
        {"the service's frame", kServiceFrame, std::nullopt},
        {"a frame within the cookie domain", frameAt("https://shop.vantorell.kr/cart"), std::nullopt},
        {"a foreign frame", frameAt("https://ads.example.com/banner?id=7#x"), "https://ads.example.com says"},
        {"a foreign frame with a port", frameAt("http://localhost:8123/e2e/frame.html"), "http://localhost:8123 says"},
        {"a foreign main page", frameAt("https://evil.example/", true), "https://evil.example says"},
        {"a service look-alike", frameAt("https://m.vantorell.kr.evil.example/"),
         "https://m.vantorell.kr.evil.example says"},
        {"a frame the engine could not name", frameAt(nullptr, true), "Another page says"},
        {"a frame without a host", frameAt("about:blank"), "Another page says"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LaunchedApp app({.page = "https://m.vantorell.kr/"});
        auto answer = app.web->runJavaScriptConfirmPanel("계속할까요?", c.frame);
        expectPresentedOnce(app, "CONFriM CALL");
        const auto alert = shownAlert(app);
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), c.title);
        EXPECT_EQ(alert->message(), std::optional<std::string>("계속할까요?"));
        // A foreign frame's first confirm has the same two buttons as the service's. The button to
        // stop dialogs joins later, from the third foreign panel on a page.
        EXPECT_EQ(buttonsOf(*alert), kConfirmAndCancel);
        EXPECT_TRUE(alert->tapActionAtIndex(0));
        EXPECT_EQ(answer->answers, std::vector<bool>{true});
    }
    // An alert of a foreign frame is titled too, where the service's has an empty title.
    LaunchedApp app({.page = "https://m.vantorell.kr/"});
    app.web->runJavaScriptAlertPanel("!", frameAt("https://ads.example.com/"));
    ASSERT_TRUE(shownAlert(app));
    EXPECT_EQ(shownAlert(app)->title(), std::optional<std::string>("https://ads.example.com says"));
    ASSERT_TRUE(shownAlert(app)->tapActionAtIndex(0));

    // In the member's language where the string table has it, the origin in its place.
    app.device.stringTable().setEntry("Localizable", "{origin} says", "{origin}의 메시지");
    // Frames without an origin have their own entry, with no {origin} to fill in.
    app.device.stringTable().setEntry("Localizable", "Another page says", "다른 페이지의 메시지");
    app.web->runJavaScriptAlertPanel("!", frameAt("https://ads.example.com/"));
    ASSERT_TRUE(shownAlert(app));
    EXPECT_EQ(shownAlert(app)->title(), std::optional<std::string>("https://ads.example.com의 메시지"));
    ASSERT_TRUE(shownAlert(app)->tapActionAtIndex(0));
    app.web->runJavaScriptAlertPanel("!", frameAt("about:blank"));
    ASSERT_TRUE(shownAlert(app));
    EXPECT_EQ(shownAlert(app)->title(), std::optional<std::string>("다른 페이지의 메시지"));
}

// Raises one panel of each kind from `frame` and answers it with its first
// button; the number of panels that came up.
int raiseAndAnswer(LaunchedApp& app, SimWebView& webView, const platform::FrameInfo& frame, int times) {
    int shown = 0;
    // Whether a panel came up is read from the growth in presentations. Each one shown is answered
    // before the next is raised, so no two are open together.
    for (int i = 0; i < times; ++i) {
        const auto before = app.device.presenter().presentations().size();
        webView.runJavaScriptAlertPanel("again", frame);
        if (app.device.presenter().presentations().size() == before) continue;
        ++shown;
        // Index 0 is the plain OK. The button that stops dialogs comes last, so this helper does
        // not choose it by accident.
        shownAlert(app)->tapActionAtIndex(0);
    }
    return shown;
}

// The count and the stop belong to one web view and the page it shows. The test goes from two
// plain foreign panels to the offer, declines it once, takes it, and then checks what the stop
// covers and what ends it.
TEST(ForeignPanels, FromTheThirdOnAPageTheMemberCanStopThemUntilAnotherPageIsShown) {
    LaunchedApp app({.page = "https://m.vantorell.kr/"});
    const auto foreign = frameAt("https://ads.example.com/loop");
    EXPECT_EQ(raiseAndAnswer(app, *app.web, foreign, 2), 2);
    // The service's own panels neither count nor offer to stop anything.
    app.web->runJavaScriptAlertPanel("service", kServiceFrame);
    // Two foreign panels have been shown by now, so a service panel with a single button shows
    // that the offer depends on who asks and not just on the count.
    EXPECT_EQ(shownAlert(app)->actions().size(), 1u);
    shownAlert(app)->tapActionAtIndex(0);

    // The third of each kind offers to stop them, answering as a cancel does.
    const ButtonShape stop{kStopDialogs, AlertActionStyle::destructive};
    app.mark();
    // This is the third foreign panel, and it is a confirm where the first two were alerts: the
    // kinds share one count.
    auto confirmed = app.web->runJavaScriptConfirmPanel("delete?", foreign);
    auto alert = shownAlert(app);
    ASSERT_TRUE(alert);
    EXPECT_EQ(buttonsOf(*alert), (std::vector<ButtonShape>{kConfirmAndCancel[0], kConfirmAndCancel[1], stop}));
    // Not taken: the next one offers it again.
    EXPECT_TRUE(alert->tapActionAtIndex(0));
    EXPECT_EQ(confirmed->answers, std::vector<bool>{true});
    // The offer was there on the third panel and was not taken, so the fourth carries it again.
    auto prompted = app.web->runJavaScriptTextInputPanel("name?", std::string("x"), foreign);
    alert = shownAlert(app);
    EXPECT_EQ(buttonsOf(*alert), (std::vector<ButtonShape>{kConfirmAndCancel[0], kConfirmAndCancel[1], stop}));
    // Index 2 is the stop button, after OK and Cancel. The prompt that offered it is answered with
    // nothing, as a cancel would be.
    EXPECT_TRUE(alert->tapActionAtIndex(2));
    ASSERT_TRUE(prompted->answeredOnce());
    EXPECT_EQ(prompted->answers[0], std::nullopt);
    // Entries 1 and 3 are the two presentation lines. They are compared with themselves, so only
    // their places are checked and not their text. What counts is that taking the offer adds one
    // line, which names the origin of the page on screen and not that of the frame.
    EXPECT_EQ(app.lines(), (Lines{"CONFriM CALL", app.lines()[1], "INPUT CALL", app.lines()[3],
                                  "dialogs: further dialogs from other sites on https://m.vantorell.kr:443 are "
                                  "answered at once as cancelled, until another page is shown"}));

    // From then on each is answered at once, as cancelled, with no panel and no line.
    app.mark();
    const auto presented = app.device.presenter().presentations().size();
    auto alerted = app.web->runJavaScriptAlertPanel("again", foreign);
    auto confirmedAgain = app.web->runJavaScriptConfirmPanel("again?", foreign);
    // A frame without a URL counts as foreign too, so the stop set off by another site's frame
    // covers it.
    auto promptedAgain = app.web->runJavaScriptTextInputPanel("again?", std::string("x"), frameAt(nullptr));
    EXPECT_TRUE(alerted->answeredOnce());
    EXPECT_EQ(confirmedAgain->answers, std::vector<bool>{false});
    ASSERT_TRUE(promptedAgain->answeredOnce());
    EXPECT_EQ(promptedAgain->answers[0], std::nullopt);
    // With the answers already checked, an unchanged count shows that the replies came without a
    // panel. A script left without an answer would hang, so each request has to be answered even
    // when it is held back.
    EXPECT_EQ(app.device.presenter().presentations().size(), presented);
    EXPECT_TRUE(app.lines().empty());
    // The service's own still come up, and a fragment change is the same page.
    app.web->setCurrentURL(url("https://m.vantorell.kr/#top"));
    // The address now has "#top" but the page is the same, so the stop still holds and no panel
    // comes up.
    EXPECT_EQ(raiseAndAnswer(app, *app.web, foreign, 1), 0);
    EXPECT_EQ(raiseAndAnswer(app, *app.web, kServiceFrame, 1), 1);

    // Another page counts afresh; a pop-up's page is its own.
    auto popup = openPopup(*app.web);
    ASSERT_TRUE(popup);
    // The pop-up gets the same address as the main page, so that the web view is the only
    // difference between them.
    popup->setCurrentURL(url("https://m.vantorell.kr/"));
    EXPECT_EQ(raiseAndAnswer(app, *popup, foreign, 1), 1);
    // The panel shown in the pop-up has not lifted the stop on the main web view.
    EXPECT_EQ(raiseAndAnswer(app, *app.web, foreign, 1), 0);
    app.web->setCurrentURL(url("https://m.vantorell.kr/next"));
    // A new path is another page, so two panels come up again and the one after them is the third,
    // with the offer to stop.
    EXPECT_EQ(raiseAndAnswer(app, *app.web, foreign, 2), 2);
    app.web->runJavaScriptAlertPanel("again", foreign);
    EXPECT_EQ(buttonsOf(*shownAlert(app)).back(), stop);
}

// The stop belongs to the page that was shown when the panel came up. If a late tap applied it to
// the page shown now, that page would lose dialogs the member never objected to.
TEST(ForeignPanels, AStopChosenAfterItsPageWentStopsNothing) {
    LaunchedApp app({.page = "https://m.vantorell.kr/"});
    const auto foreign = frameAt("https://ads.example.com/loop");
    raiseAndAnswer(app, *app.web, foreign, 2);
    auto answer = app.web->runJavaScriptAlertPanel("third", foreign);
    const auto alert = shownAlert(app);
    // An alert's third panel has two buttons, OK and then the stop, so the stop is at index 1 here
    // and not at 2 as in a confirm or a prompt.
    ASSERT_EQ(alert->actions().size(), 2u);
    // The member answers after the web view moved on to another page.
    app.web->setCurrentURL(url("https://m.vantorell.kr/next"));
    app.mark();
    EXPECT_TRUE(alert->tapActionAtIndex(1));
    // The stop has no effect any more, but the waiting script still has to get its one answer.
    EXPECT_TRUE(answer->answeredOnce());
    EXPECT_TRUE(app.lines().empty());
    EXPECT_EQ(raiseAndAnswer(app, *app.web, foreign, 1), 1);
}

// --- Pop-up windows --------------------------------------------------------

std::shared_ptr<SimWebView> openPopup(SimWebView& opener) {
    // Asks for a window the way the engine does when a page opens one, through the opener's own
    // delegate. The result is null if no window was made, so tests assert it before use.
    platform::NavigationAction action;
    action.request.url = platform::URL::fromString("https://m.vantorell.kr/popup");
    return std::dynamic_pointer_cast<SimWebView>(opener.createWebView(action));
}

std::shared_ptr<sim::SimButton> closeButtonOf(const SimWebView& popup) {
    // back() on an empty list is undefined, so a pop-up without subviews gives null. The cast
    // gives null as well if the last subview is not a button.
    if (popup.subviews().empty()) return nullptr;
    return std::dynamic_pointer_cast<sim::SimButton>(popup.subviews().back());
}

// Checks one new pop-up in full: its place in the slot and on the screen, its size, its delegates
// and its button. The controller is the delegate for scrolling, navigation and UI, which is how
// close requests and zooming in the pop-up reach it.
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
    // The check before this one compares addresses, so the pop-up must use the very configuration
    // object it was given and not an equal copy. WebKit requires a new window to be created with
    // the configuration passed in.
    EXPECT_EQ(popup->simScrollView().delegate(), controller);
    EXPECT_EQ(popup->navigationDelegate(), controller);
    EXPECT_EQ(popup->uiDelegate(), controller);
    // The journal is compared as a sequence, so changing the order of these setters or adding a
    // call that is recorded makes the test fail.
    EXPECT_EQ(popup->journal(), (sim::SimJournal{"setScalesLargeContentImage(true)", "scrollView.setDelegate",
                                                 "setNavigationDelegate", "setUIDelegate"}));
    ASSERT_FALSE(root(app)->subviews().empty());
    // The last subview is drawn on top, so the pop-up covers the main web view.
    EXPECT_EQ(root(app)->subviews().back(), popup);

    const auto button = closeButtonOf(*popup);
    ASSERT_TRUE(button);
    EXPECT_EQ(popup->subviews().size(), 1u);
    EXPECT_EQ(button->buttonType(), platform::ButtonType::system);
    EXPECT_EQ(button->title(platform::ControlState::normal), std::optional<std::string>("Close"));
    EXPECT_EQ(button->frame(), (platform::Rect{0, 40, 60, 30}));
    // One target means that one tap acts once.
    EXPECT_EQ(button->targetCount(platform::ControlEvent::touchUpInside), 1u);
    // Nothing else of the main web view changes.
    EXPECT_NE(main->simScrollView().delegate(), controller);
}

// The slot is empty, open (held and on screen) or hidden (held but off screen). A tap on "Close"
// hides the pop-up and keeps it in the slot. A close request from the pop-up's own page empties
// the slot. The steps below go through these changes in order, each starting from the state the
// last one left.
TEST(PopupWindows, TheSlotFollowsCloseTapsAndCloseRequests) {
    LaunchedApp app;
    auto main = app.device.webView();
    auto controller = app.device.controller();
    // The number of views before any pop-up, used later to show that closing leaves no stray view
    // behind.
    const std::size_t mainViews = root(app)->subviews().size();

    // empty -> open
    auto first = openPopup(*main);
    ASSERT_TRUE(first);
    // Watches the first pop-up without keeping it alive, so its release can be seen once it is
    // replaced.
    std::weak_ptr<SimWebView> firstWeak = first;
    EXPECT_TRUE(onScreen(app, first));

    // open -> hidden: off the screen, still in the slot
    closeButtonOf(*first)->touchUpInside();
    EXPECT_FALSE(onScreen(app, first));
    EXPECT_EQ(first->superview(), nullptr);
    EXPECT_EQ(controller->popupWebView(), first);

    // hidden -> hidden
    closeButtonOf(*first)->touchUpInside();
    // The second tap comes from a button whose pop-up is already off the screen. It must neither
    // fail nor empty the slot.
    EXPECT_EQ(controller->popupWebView(), first);
    EXPECT_EQ(root(app)->subviews().size(), mainViews);

    // hidden -> open: the hidden pop-up is let go
    auto second = openPopup(*main);
    ASSERT_TRUE(second);
    // The test's own reference has to go first. If the weak pointer has then expired, neither the
    // slot nor the view tree still holds the replaced pop-up.
    first.reset();
    EXPECT_TRUE(firstWeak.expired());
    EXPECT_EQ(controller->popupWebView(), second);
    EXPECT_TRUE(onScreen(app, second));

    // A close request from the main page is ignored.
    main->closeWebView();
    // The main web view has the same UI delegate, so its request reaches the same code. It has no
    // effect because the main view is not the one in the slot.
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
    // The third pop-up is still alive through the test's reference, but the slot holds the fourth.
    // Acting on this request without comparing the two would close the wrong window.
    third->closeWebView();
    EXPECT_EQ(controller->popupWebView(), fourth);
    EXPECT_TRUE(onScreen(app, fourth));
}

// Here the earlier pop-up is open and not hidden when the next one takes the slot. It stays on the
// screen beneath, but the slot no longer refers to it.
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
    // A close request is matched against the slot, which holds the second pop-up, so the first
    // one's request does nothing.
    EXPECT_EQ(controller->popupWebView(), second);
    // A "Close" tap acts on whatever the slot holds and not on the window the button sits in.
    // Tapping the first pop-up's button therefore takes the second off the screen and leaves the
    // first showing.
    closeButtonOf(*first)->touchUpInside();
    EXPECT_FALSE(onScreen(app, second));
    EXPECT_TRUE(onScreen(app, first));
    EXPECT_EQ(controller->popupWebView(), second);
}

// The pinch gesture is enabled on a new pop-up and is turned off when the first zoom begins. It
// belongs to that pop-up's scroll view alone, so the main web view can still be zoomed.
TEST(PopupWindows, PinchZoomStopsAtItsStartAndStaysOff) {
    LaunchedApp app;
    auto popup = openPopup(*app.device.webView());
    ASSERT_TRUE(popup);
    auto& scroll = popup->simScrollView();
    auto delegate = scroll.delegate();
    ASSERT_TRUE(delegate);
    EXPECT_TRUE(scroll.pinch().isEnabled());
    // The second round reports another zoom start with the gesture already off, and shows that the
    // call does not toggle it back on.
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
    // The simulated gesture object is still there to look at, although the scroll view reports
    // none. That it is still enabled shows the delegate did not touch it.
    EXPECT_TRUE(other->simScrollView().pinch().isEnabled());
}

}  // namespace
