#pragma once

#include <string>

namespace linuxrt {

// The gettext domain of the app's own texts, which is also its "Localizable"
// string table.
inline constexpr const char* kTextDomain = "vantorell-app";

// The folder the app's message catalogs are read from: beside the program in
// a build tree, else the share/locale of the prefix it is installed in (found
// from where the program is, so a moved prefix still works), else the one
// fixed at build time.
std::string messageCatalogFolder(const std::string& programFolder, const std::string& builtFolder);

// Chooses the member's language from the desktop's locale and points gettext
// at the app's catalogs; texts not translated stay English.
void useMembersLanguage();

}  // namespace linuxrt
