/*
 * Keeps one UUID in a file under the state directory, reading it if it is there and making it if
 * it is not. Each pass of the loop reads first, then writes a random candidate to a temporary file
 * and commits it under the final name. A commit that fails with EEXIST leads back to the read,
 * which can then pick up the token that got there first. If the file cannot be written, the caller
 * still gets a token.
 */
#include "linux/base/device_token.h"

#include <glib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "linux/base/gobject_ptr.h"
#include "linux/base/pending_file.h"

namespace linuxrt {
namespace {

constexpr const char* kTokenFile = "push-token";
// Making one lost to a file kept at the same time is tried again a few times,
// in case that file was still damaged.
constexpr int kAttempts = 3;

enum class Kept { none, valid, damaged };

// Sets `token` only for Kept::valid. Line breaks are dropped before the check, since the stored
// token ends in a newline that would fail it.
Kept readToken(const std::string& path, std::string& token) {
    gchar* contents = nullptr;
    gsize length = 0;
    // Any read failure counts as none, not just a missing file, so a file that cannot be read is
    // not replaced.
    if (!g_file_get_contents(path.c_str(), &contents, &length, nullptr)) return Kept::none;
    GCharPtr owned(contents);
    std::string text(contents, length);
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }), text.end());
    if (!g_uuid_string_is_valid(text.c_str())) return Kept::damaged;
    token = std::move(text);
    return Kept::valid;
}

}  // namespace

std::string loadOrMakeDeviceToken(const std::string& stateDir, platform::Log& log) {
    GCharPtr built(g_build_filename(stateDir.c_str(), kTokenFile, nullptr));
    const std::string path = built.get();
    std::string token;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const Kept kept = readToken(path, token);
        if (kept == Kept::valid) return token;
        if (kept == Kept::damaged && attempt == 0)
            log.write("push: the kept device token is damaged; a new one is made");

        GCharPtr uuid(g_uuid_string_random());
        token = uuid.get();
        auto file = PendingFile::createTemporary(path + ".XXXXXX");
        const std::string contents = token + "\n";
        if (!file || write(file->fd(), contents.data(), contents.size()) != static_cast<ssize_t>(contents.size())) {
            log.write("push: cannot keep push-token; the token holds for this run only");
            return token;
        }
        // A damaged one is replaced; one another process kept meanwhile is not.
        if (file->commit(path, 0600, /*replaceExisting=*/kept == Kept::damaged)) return token;
        if (errno != EEXIST) {
            log.write("push: cannot keep push-token; the token holds for this run only");
            return token;
        }
    }
    return token;
}

}  // namespace linuxrt
