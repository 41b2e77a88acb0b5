// download-once URL DESTINATION TIMEOUT_SECONDS: one request through the app's
// HTTP client, in a process of its own, so that a test can give it a desktop
// of its own (proxy settings, trusted certificates) as the app would have.
// Prints the client's own lines, then "stored PATH" and exits 0, or
// "failed DESCRIPTION" and exits 1.
#include <glib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "linux/base/file_modes.h"
#include "linux/base/glib_main_queue.h"
#include "linux/base/stdout_log.h"
#include "linux/http/soup_http_client.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: download-once URL DESTINATION TIMEOUT_SECONDS\n");
        return 2;
    }
    const std::string destination = argv[2];
    platform::URLRequest request;
    request.url = platform::URL::fromString(argv[1]);
    request.timeoutInterval = std::atof(argv[3]);
    linuxrt::StdoutLog log;
    linuxrt::GLibMainQueue queue;
    const linuxrt::FileModes modes({}, linuxrt::FileModes::processUmask());
    std::optional<platform::DownloadResponse> outcome;
    {
        linuxrt::SoupHttpClient client(queue, std::filesystem::path(destination).parent_path().string(), modes, nullptr,
                                       &log);
        client.download(
            request,
            [&destination](const platform::URL&, const platform::HTTPURLResponse&) {
                return platform::DownloadDestination{platform::URL::fileURLWithPath(destination)};
            },
            nullptr, [&outcome](const platform::DownloadResponse& response) { outcome = response; });
        while (!outcome) g_main_context_iteration(nullptr, TRUE);
    }
    if (outcome->error) {
        log.write("failed " + outcome->error->description);
    } else {
        log.write("stored " + (outcome->fileURL ? outcome->fileURL->path() : std::string("nothing")));
    }
    log.flush();
    return outcome->error ? 1 : 0;
}
