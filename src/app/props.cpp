/*
 * Function-local statics let the second value build on the first without depending on
 * initialisation order.
 */
#include "app/props.h"

const std::string& Props::APP_NAME() {
    static const std::string value = "VantorellKR";
    return value;
}

const std::string& Props::APP_USER_AGENT() {
    static const std::string value = APP_NAME() + "_IOS_APP";
    return value;
}
