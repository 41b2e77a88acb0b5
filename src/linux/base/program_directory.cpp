/*
 * Resolves the running executable's link and drops the last component: /opt/app/bin/tool gives
 * /opt/app/bin.
 */
#include "linux/base/program_directory.h"

#include <glib.h>

#include "linux/base/gobject_ptr.h"

namespace linuxrt {

std::optional<std::string> programDirectory() {
    GCharPtr self(g_file_read_link("/proc/self/exe", nullptr));
    if (!self) return std::nullopt;
    GCharPtr dir(g_path_get_dirname(self.get()));
    return std::string(dir.get());
}

}  // namespace linuxrt
