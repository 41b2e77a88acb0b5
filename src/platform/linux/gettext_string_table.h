#pragma once

#include <libintl.h>

#include <string>

#include "platform/string_table.h"

namespace linuxrt {

// The app's string tables as gettext domains: table "Localizable" is the
// message domain of that name. gettext hands the key back when the domain
// has no translation for it, as the table lookup promises.
class GettextStringTable final : public platform::StringTable {
public:
    std::string localizedString(const std::string& key, const std::string& table) override {
        return dgettext(table.c_str(), key.c_str());
    }
};

}  // namespace linuxrt
