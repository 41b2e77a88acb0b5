// download-driver URL DESTINATION: one download through the app's HTTP client
// (SoupHttpClient on the GLib main loop), the way a named-file download runs:
// to a destination, with progress on the main queue. Prints one line:
//   bytes=N seconds=S progress_reports=P max_rss_kib=K
// and exits 0, or prints the error and exits 1.
#include <glib.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "linux/base/glib_main_queue.h"
#include "linux/http/soup_http_client.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: download-driver URL DESTINATION\n");
        return 2;
    }
    const std::string destination = std::filesystem::absolute(argv[2]).string();
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    int status = 1;
    int reports = 0;
    const auto started = std::chrono::steady_clock::now();
    {
        linuxrt::GLibMainQueue queue;
        // The destination is a document of the caller's: it gets the umask's mode.
        const linuxrt::FileModes modes({}, linuxrt::FileModes::processUmask());
        linuxrt::SoupHttpClient client(queue, std::filesystem::path(destination).parent_path().string(), modes);
        client.download(
            std::string(argv[1]),
            [&destination](const platform::URL&, const platform::HTTPURLResponse&) {
                return platform::DownloadDestination{platform::URL::fileURLWithPath(destination), true, true};
            },
            [&reports](double) { ++reports; },
            [&](const platform::DownloadResponse& response) {
                const double seconds =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
                if (response.error) {
                    std::fprintf(stderr, "download failed: %s\n", response.error->description.c_str());
                } else {
                    std::error_code error;
                    const auto bytes = std::filesystem::file_size(destination, error);
                    struct rusage usage {};
                    getrusage(RUSAGE_SELF, &usage);
                    std::printf("bytes=%ju seconds=%.3f progress_reports=%d max_rss_kib=%ld\n",
                                static_cast<uintmax_t>(bytes), seconds, reports, usage.ru_maxrss);
                    status = 0;
                }
                g_main_loop_quit(loop);
            });
        g_main_loop_run(loop);
    }
    g_main_loop_unref(loop);
    return status;
}
