/*
 * Draws bounded integers from the standard library's random device and random UUIDs from GLib,
 * returned in upper case.
 */
#include "linux/base/system_random_source.h"

#include <glib.h>

#include <algorithm>
#include <cctype>

#include "linux/base/gobject_ptr.h"

namespace linuxrt {

unsigned SystemRandomSource::uniform(unsigned upperBound) {
    // Both ends are included: `uniform(5)` can return 0 and 5.
    std::uniform_int_distribution<unsigned> distribution(0, upperBound);
    return distribution(device_);
}

std::string SystemRandomSource::uuidString() {
    GCharPtr uuid(g_uuid_string_random());
    std::string text(uuid.get());
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

}  // namespace linuxrt
