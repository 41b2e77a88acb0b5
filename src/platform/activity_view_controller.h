/*
 * Holds what a share sheet is to offer: the URLs, fixed at construction, and the names of activity
 * types to leave out, which the owner may set later. The class only stores both lists and hands
 * them out by const reference, so leaving a type out is up to the code that reads them.
 */
#pragma once

#include <string>
#include <vector>

#include "platform/presentation.h"
#include "platform/url.h"

namespace platform {

// Activity types a share sheet can leave out, by their toolkit names.
inline constexpr const char* UIActivityTypePostToFlickr = "UIActivityTypePostToFlickr";
inline constexpr const char* UIActivityTypePostToWeibo = "UIActivityTypePostToWeibo";
inline constexpr const char* UIActivityTypeMessage = "UIActivityTypeMessage";
inline constexpr const char* UIActivityTypeMail = "UIActivityTypeMail";
inline constexpr const char* UIActivityTypePrint = "UIActivityTypePrint";
inline constexpr const char* UIActivityTypeCopyToPasteboard = "UIActivityTypeCopyToPasteboard";
inline constexpr const char* UIActivityTypeAssignToContact = "UIActivityTypeAssignToContact";
inline constexpr const char* UIActivityTypeSaveToCameraRoll = "UIActivityTypeSaveToCameraRoll";
inline constexpr const char* UIActivityTypeAddToReadingList = "UIActivityTypeAddToReadingList";
inline constexpr const char* UIActivityTypePostToVimeo = "UIActivityTypePostToVimeo";
inline constexpr const char* UIActivityTypePostToTencentWeibo = "UIActivityTypePostToTencentWeibo";

// The share sheet: offers its items to other applications.
class ActivityViewController final : public PresentableController {
public:
    explicit ActivityViewController(std::vector<URL> activityItems) : activityItems_(std::move(activityItems)) {}

    const std::vector<URL>& activityItems() const { return activityItems_; }
    // Replaces the whole list, so a second call drops the types given by the first. Until a call
    // is made the list is empty.
    void setExcludedActivityTypes(std::vector<std::string> types) { excludedActivityTypes_ = std::move(types); }
    const std::vector<std::string>& excludedActivityTypes() const { return excludedActivityTypes_; }

    std::string description() const override {
        // Each URL brings its own leading space: two items a and b give "<ActivityViewController
        // items: a b>", and no items give "<ActivityViewController items:>".
        std::string text = "<ActivityViewController items:";
        for (const auto& item : activityItems_) text += " " + item.absoluteString();
        return text + ">";
    }

private:
    std::vector<URL> activityItems_;
    std::vector<std::string> excludedActivityTypes_;
};

}  // namespace platform
