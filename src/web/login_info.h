#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/context.h"
#include "platform/web_view.h"

// The member's login tokens, kept in the keychain for the service's pages.
namespace login_info {

// "saveLoginInfo" with a text: the login token alone.
void save(platform::Context& context, const std::string& loginToken);
// "saveLoginInfo" with a map: both tokens; a missing one is kept as "".
void save(platform::Context& context, const nlohmann::json& map);
// "getLoginInfo": reads both tokens now and answers the page from the main
// queue with "onReceivedLoginInfo('<login>','<refresh>','ios')".
void answer(platform::Context& context, std::weak_ptr<platform::WebView> webview, const std::string& baseURL);

}  // namespace login_info
