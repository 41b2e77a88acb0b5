#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/presentation.h"

namespace platform {

enum class AlertControllerStyle { actionSheet = 0, alert = 1 };

// `defaultStyle` is the toolkit's default action style ("default" is a C++ keyword).
enum class AlertActionStyle { defaultStyle = 0, cancel = 1, destructive = 2 };

// A button of an alert: its handler runs once, when the button is tapped.
class AlertAction {
public:
    static AlertAction actionWithTitle(std::string title, AlertActionStyle style, std::function<void()> handler) {
        return AlertAction(std::move(title), style, std::move(handler));
    }

    const std::string& title() const { return title_; }
    AlertActionStyle style() const { return style_; }
    bool hasHandler() const { return static_cast<bool>(handler_); }

private:
    friend class AlertController;
    AlertAction(std::string title, AlertActionStyle style, std::function<void()> handler)
        : title_(std::move(title)), style_(style), handler_(std::move(handler)) {}

    std::string title_;
    AlertActionStyle style_;
    std::function<void()> handler_;
};

// A text field of an alert. Its text starts empty; the user (through the
// presenter) or the configuration handler changes it.
class TextField {
public:
    const std::optional<std::string>& text() const { return text_; }
    void setText(std::optional<std::string> text) { text_ = std::move(text); }

private:
    std::optional<std::string> text_ = std::string();
};

// An alert or action sheet with a title, a message, its buttons in the order
// they were added and its text fields. It stays up until one button is tapped.
class AlertController final : public PresentableController {
public:
    static std::shared_ptr<AlertController> alertControllerWithTitle(std::optional<std::string> title,
                                                                     std::optional<std::string> message,
                                                                     AlertControllerStyle preferredStyle);

    const std::optional<std::string>& title() const { return title_; }
    const std::optional<std::string>& message() const { return message_; }
    AlertControllerStyle preferredStyle() const { return preferredStyle_; }

    void addAction(AlertAction action) { actions_.push_back(std::move(action)); }
    const std::vector<AlertAction>& actions() const { return actions_; }

    void addTextFieldWithConfigurationHandler(const std::function<void(TextField&)>& configurationHandler);
    const std::vector<std::shared_ptr<TextField>>& textFields() const { return textFields_; }

    std::string description() const override;

    // The presenter's side: the user taps button `index`. The alert closes and
    // that button's handler runs, once; every handler is let go. False when the
    // alert is closed already or has no such button.
    bool tapActionAtIndex(std::size_t index);
    bool isClosed() const { return closed_; }

private:
    AlertController(std::optional<std::string> title, std::optional<std::string> message,
                    AlertControllerStyle preferredStyle)
        : title_(std::move(title)), message_(std::move(message)), preferredStyle_(preferredStyle) {}

    std::optional<std::string> title_;
    std::optional<std::string> message_;
    AlertControllerStyle preferredStyle_;
    std::vector<AlertAction> actions_;
    std::vector<std::shared_ptr<TextField>> textFields_;
    bool closed_ = false;
};

}  // namespace platform
