#pragma once

#include <libintl.h>

#include <string>

#include "linux/base/translations.h"
#include "platform/string_table.h"

namespace linuxrt {

// The app's string tables as gettext domains: "Localizable" is the app's own
// domain, any other table a domain named after it. gettext hands the key back
// when the domain has no translation for it, as the table lookup promises.
class GettextStringTable final : public platform::StringTable {
public:
    std::string localizedString(const std::string& key, const std::string& table) override {
        const std::string domain = table == "Localizable" ? kTextDomain : std::string(kTextDomain) + "-" + table;
        return dgettext(domain.c_str(), key.c_str());
    }
};

}  // namespace linuxrt
