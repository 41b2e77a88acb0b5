#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "launched_app.h"
#include "platform/image_picker.h"
#include "platform/view_controller_base.h"
#include "sim/sim_view.h"

namespace {

using app_test::LaunchedApp;
using platform::viewControllerForView;

TEST(ResponderChain, EveryViewInTheScreensHierarchyFindsItsController) {
    LaunchedApp launched;
    const auto controller = launched.device.controller();
    ASSERT_TRUE(controller);
    const std::shared_ptr<platform::ViewControllerBase> expected = controller;
    const std::shared_ptr<platform::View> webView = launched.device.webView();
    ASSERT_TRUE(webView);
    ASSERT_TRUE(webView->superview()) << "the web view should sit inside the root view";

    EXPECT_EQ(viewControllerForView(controller->view()), expected);
    EXPECT_EQ(viewControllerForView(webView), expected);
    EXPECT_EQ(viewControllerForView(launched.device.splash()), expected);
    // Only the root view names the controller; the others reach it through their superviews.
    EXPECT_EQ(webView->viewController(), nullptr);
}

TEST(ResponderChain, AViewOutsideAnyControllersHierarchyFindsNone) {
    LaunchedApp launched;
    EXPECT_EQ(viewControllerForView(nullptr), nullptr);
    EXPECT_EQ(viewControllerForView(std::make_shared<sim::SimView>()->asView()), nullptr);

    const std::shared_ptr<platform::View> webView = launched.device.webView();
    webView->removeFromSuperview();
    EXPECT_EQ(viewControllerForView(webView), nullptr);
}

TEST(ResponderChain, APickerPresentedThroughTheFoundControllerReachesItsOverride) {
    LaunchedApp launched;
    const auto found = viewControllerForView(launched.device.webView());
    ASSERT_TRUE(found);
    auto picker = std::make_shared<platform::ImagePickerController>();
    found->presentViewController(picker, true, nullptr);

    const auto& lines = launched.device.log().lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), std::string("present imagePicker")), lines.end());
    EXPECT_EQ(picker->delegate(),
              std::static_pointer_cast<platform::ImagePickerControllerDelegate>(launched.device.controller()));
}

}  // namespace
