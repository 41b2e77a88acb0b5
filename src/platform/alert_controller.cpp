/*
 * Creates alerts, adds their text fields, describes them as text and closes them on a tap. A tap
 * names an action by its position in the order of adding, and closing drops the handlers but keeps
 * titles, styles and fields, so the description still works afterwards.
 */
#include "platform/alert_controller.h"

namespace platform {
namespace {

// Keeps an absent text apart from an empty one: nullopt gives (null) without quotes, an empty
// string gives "".
std::string quotedOrNull(const std::optional<std::string>& text) {
    return text ? "\"" + *text + "\"" : std::string("(null)");
}

const char* styleName(AlertActionStyle style) {
    switch (style) {
        case AlertActionStyle::defaultStyle: return "default";
        case AlertActionStyle::cancel: return "cancel";
        case AlertActionStyle::destructive: return "destructive";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "?";
}

}  // namespace

std::shared_ptr<AlertController> AlertController::alertControllerWithTitle(std::optional<std::string> title,
                                                                           std::optional<std::string> message,
                                                                           AlertControllerStyle preferredStyle) {
    // The constructor is private, so std::make_shared could not call it.
    return std::shared_ptr<AlertController>(new AlertController(std::move(title), std::move(message), preferredStyle));
}

void AlertController::addTextFieldWithConfigurationHandler(
    const std::function<void(TextField&)>& configurationHandler) {
    auto field = std::make_shared<TextField>();
    // Runs before the field joins the list, so the handler does not yet find it in textFields().
    if (configurationHandler) configurationHandler(*field);
    textFields_.push_back(std::move(field));
}

std::string AlertController::description() const {
    std::string text = "<AlertController style:";
    text += preferredStyle_ == AlertControllerStyle::alert ? "alert" : "actionSheet";
    text += " title:" + quotedOrNull(title_) + " message:" + quotedOrNull(message_) + " actions:[";
    for (std::size_t i = 0; i < actions_.size(); ++i) {
        if (i > 0) text += ", ";
        text += "\"" + actions_[i].title() + "\" " + styleName(actions_[i].style());
    }
    text += "] textFields:" + std::to_string(textFields_.size()) + ">";
    return text;
}

bool AlertController::tapActionAtIndex(std::size_t index) {
    if (closed_ || index >= actions_.size()) return false;
    // Set before the handler runs, so a handler that taps this alert again gets false.
    closed_ = true;
    // Handlers often hold the page's waiting completion: none may run again,
    // and none is kept once the alert is gone.
    std::function<void()> handler = std::move(actions_[index].handler_);
    for (auto& action : actions_) action.handler_ = nullptr;
    // The handler is a local by now and no member is read after it, so it may release the last
    // reference to this alert.
    if (handler) handler();
    return true;
}

}  // namespace platform
