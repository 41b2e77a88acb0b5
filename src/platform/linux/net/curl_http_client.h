#pragma once

#include <gio/gio.h>
#include <glib.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/http_client.h"
#include "platform/linux/base/file_modes.h"
#include "platform/linux/net/cookie_header_source.h"
#include "platform/linux/net/curl_handles.h"
#include "platform/linux/net/download_activity_observer.h"
#include "platform/main_queue.h"

namespace linuxrt {

// Downloads over HTTP and HTTPS with libcurl's multi interface, driven from
// the GLib main loop: curl's socket and timer callbacks become GLib fd and
// timeout sources, so every transfer callback runs on the main thread. That
// lets the destination callback (system code, single-threaded) run the moment
// a response's headers are in, with no locks and no hand-off between threads;
// body writes are sequential appends that the page cache absorbs. Only the
// sync that ends a download, which waits on the disk, runs on a worker thread.
//
// A body goes to a temporary file in the destination's folder, which is
// renamed over the destination only when the whole body is in: a failed
// download leaves no partial file and the previous file under that name intact.
// The temporary file is 0600; the stored file gets the mode `modes` gives its
// destination (0600 in the app's own folders, else what the umask leaves).
//
// A request's transfer starts once its cookies are known; a URL text's starts
// at once, with none.
class CurlHttpClient final : public platform::HttpClient {
public:
    // `downloadDir` holds files downloaded without a destination; `modes` and
    // `cookies` (may be null: no cookies are sent) must outlive the client.
    CurlHttpClient(platform::MainQueue& mainQueue, std::string downloadDir, const FileModes& modes,
                   CookieHeaderSource* cookies = nullptr);
    ~CurlHttpClient() override;
    CurlHttpClient(const CurlHttpClient&) = delete;
    CurlHttpClient& operator=(const CurlHttpClient&) = delete;

    void download(const std::string& urlText, platform::DownloadDestinationCallback destination,
                  platform::DownloadProgressHandler progress, platform::DownloadCompletionHandler completion) override;
    void download(const platform::URLRequest& request, std::optional<platform::DownloadDestinationCallback> destination,
                  platform::DownloadProgressHandler progress, platform::DownloadCompletionHandler completion) override;

    // At most one observer, held weakly: one that goes is told nothing more.
    void setActivityObserver(std::weak_ptr<DownloadActivityObserver> observer) { observer_ = std::move(observer); }

private:
    struct Transfer;
    struct Storing;

    static void initializeCurl();
    // The multi handle, made on first use; null when curl could not make one.
    CURLM* multi();

    static int onSocket(CURL* easy, curl_socket_t socket, int what, void* client, void* socketData);
    static int onTimer(CURLM* multi, long timeoutMs, void* client);
    static gboolean onSocketReady(gint fd, GIOCondition condition, gpointer client);
    static gboolean onTimeout(gpointer client);
    static size_t onHeader(char* buffer, size_t size, size_t count, void* transfer);
    static size_t onBody(char* buffer, size_t size, size_t count, void* transfer);
    static int onProgress(void* transfer, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t, curl_off_t);

    void fail(platform::URLRequest request, platform::Error error, platform::DownloadCompletionHandler completion);
    // Hands the record to the completion (if any) on the main queue.
    void complete(platform::DownloadCompletionHandler completion, platform::DownloadResponse record);
    void start(const platform::URLRequest& request, std::optional<platform::DownloadDestinationCallback> destination,
               platform::DownloadProgressHandler progress, platform::DownloadCompletionHandler completion,
               bool withCookies);
    void cookiesKnown(std::unique_ptr<Transfer> transfer, std::optional<std::string> cookieHeader);
    void socketAction(curl_socket_t socket, int events);
    void addPendingTransfers();
    void collectFinished();
    void finish(Transfer& transfer, CURLcode result);
    static void onStored(GObject* source, GAsyncResult* result, gpointer data);
    void stored(Storing& storing);
    bool headerLine(Transfer& transfer, std::string_view line);
    bool finalHeaders(Transfer& transfer, long status);
    bool body(Transfer& transfer, const char* data, size_t size);
    void progressed(Transfer& transfer, curl_off_t total, curl_off_t now);
    void reportActivity(bool force);

    platform::MainQueue& mainQueue_;
    const std::string downloadDir_;
    const FileModes& modes_;
    CookieHeaderSource* const cookies_;
    CurlMultiPtr multi_;
    // Waiting for their cookies; each holds its lookup, cancelled when it goes.
    std::unordered_map<Transfer*, std::unique_ptr<Transfer>> lookingUp_;
    std::unordered_map<Transfer*, std::unique_ptr<Transfer>> transfers_;
    // Added while curl was calling us: curl refuses nested multi calls.
    std::vector<std::unique_ptr<Transfer>> waiting_;
    std::unordered_map<curl_socket_t, guint> socketSources_;
    guint timerSource_ = 0;
    guint addSource_ = 0;
    bool insideCurl_ = false;
    std::weak_ptr<DownloadActivityObserver> observer_;
    int reportedActivityPercent_ = -1;
    size_t reportedActivityCount_ = 0;
    // Finished downloads whose files are being stored.
    size_t storing_ = 0;
    // What a store that ends after the client has gone finds expired.
    std::shared_ptr<CurlHttpClient*> self_ = std::make_shared<CurlHttpClient*>(this);
};

}  // namespace linuxrt
