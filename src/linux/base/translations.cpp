/*
 * Sets the process locale, finds the message catalogs relative to the running program and binds
 * the app's gettext domain to them.
 */
#include "linux/base/translations.h"

#include <glib.h>
#include <libintl.h>

#include <clocale>

#include "linux/base/gobject_ptr.h"

namespace linuxrt {
namespace {

bool isFolder(const std::string& path) { return g_file_test(path.c_str(), G_FILE_TEST_IS_DIR); }

}  // namespace

std::string messageCatalogFolder(const std::string& programFolder, const std::string& builtFolder) {
    if (!programFolder.empty()) {
        const std::string beside = programFolder + "/locale";
        // For /opt/app/bin this tries /opt/app/bin/locale, then /opt/app/share/locale; the
        // build-time folder is returned without checking that it exists.
        if (isFolder(beside)) return beside;
        GCharPtr prefix(g_path_get_dirname(programFolder.c_str()));
        const std::string installed = std::string(prefix.get()) + "/share/locale";
        if (isFolder(installed)) return installed;
    }
    return builtFolder;
}

void useMembersLanguage() {
    std::setlocale(LC_ALL, "");
    GCharPtr program(g_file_read_link("/proc/self/exe", nullptr));
    // Stays null when the link cannot be read; the empty string passed on then selects the
    // build-time folder.
    GCharPtr programFolder(program ? g_path_get_dirname(program.get()) : nullptr);
    const std::string folder = messageCatalogFolder(programFolder ? programFolder.get() : "", VANTORELL_LOCALE_DIR);
    bindtextdomain(kTextDomain, folder.c_str());
    // Translations come back as UTF-8 whatever character set the locale names.
    bind_textdomain_codeset(kTextDomain, "UTF-8");
    // GtkBuilder and `_()` translate from the default domain.
    textdomain(kTextDomain);
}

}  // namespace linuxrt
