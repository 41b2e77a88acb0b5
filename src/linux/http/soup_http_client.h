#pragma once

#include <gio/gio.h>
#include <libsoup/soup.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "linux/base/cookie_header_source.h"
#include "linux/base/download_activity_observer.h"
#include "linux/base/file_modes.h"
#include "linux/base/gobject_ptr.h"
#include "platform/http_client.h"
#include "platform/log.h"
#include "platform/main_queue.h"

namespace linuxrt {

// Downloads over HTTP and HTTPS with a libsoup session on the GLib main loop.
// The session is the desktop's way onto the network, as the web view's is:
// GIO's default proxy resolver (the desktop's proxy settings, PAC included),
// glib-networking's TLS with the system's trusted certificates, and HTTP/2
// where a server offers it. So a download goes where the page it came from
// went, and fails where the page would fail.
//
// Every callback runs on the main thread, so the destination callback (system
// code, single-threaded) runs the moment a response's headers are in, with no
// locks and no hand-off between threads; body writes are sequential appends
// that the page cache absorbs. Only the sync that ends a download, which
// waits on the disk, runs on a worker thread.
//
// A body goes to a temporary file in the destination's folder, which is
// renamed over the destination only when the whole body is in: a failed
// download leaves no partial file and the previous file under that name intact.
// The temporary file is 0600; the stored file gets the mode `modes` gives its
// destination (0600 in the app's own folders, else what the umask leaves).
//
// Redirects are followed here rather than by libsoup, so that each one is
// checked (http and https only, at most ten) and a request's credentials
// (Cookie, Authorization) never follow it to another origin.
//
// A request's transfer starts once its cookies are known; a URL text's starts
// at once, with none.
class SoupHttpClient final : public platform::HttpClient {
public:
    // `downloadDir` holds files downloaded without a destination; `modes`,
    // `cookies` (may be null: no cookies are sent) and `log` (may be null:
    // failures are told to the completion only) must outlive the client.
    SoupHttpClient(platform::MainQueue& mainQueue, std::string downloadDir, const FileModes& modes,
                   CookieHeaderSource* cookies = nullptr, platform::Log* log = nullptr);
    ~SoupHttpClient() override;
    SoupHttpClient(const SoupHttpClient&) = delete;
    SoupHttpClient& operator=(const SoupHttpClient&) = delete;

    void download(const std::string& urlText, platform::DownloadDestinationCallback destination,
                  platform::DownloadProgressHandler progress, platform::DownloadCompletionHandler completion) override;
    void download(const platform::URLRequest& request, std::optional<platform::DownloadDestinationCallback> destination,
                  platform::DownloadProgressHandler progress, platform::DownloadCompletionHandler completion) override;

    // At most one observer, held weakly: one that goes is told nothing more.
    void setActivityObserver(std::weak_ptr<DownloadActivityObserver> observer) { observer_ = std::move(observer); }

private:
    struct Transfer;
    struct Storing;
    struct Ticket;

    // Made on first use: most runs never download.
    SoupSession* session();

    void fail(platform::URLRequest request, platform::Error error, platform::DownloadCompletionHandler completion);
    // Hands the record to the completion (if any) on the main queue.
    void complete(platform::DownloadCompletionHandler completion, platform::DownloadResponse record);
    void start(const platform::URLRequest& request, std::optional<platform::DownloadDestinationCallback> destination,
               platform::DownloadProgressHandler progress, platform::DownloadCompletionHandler completion,
               bool withCookies);
    void cookiesKnown(Transfer& transfer, std::optional<std::string> cookieHeader);
    // Sends the transfer's current hop (its URI, method, fields and body).
    void send(Transfer& transfer);
    void armIdleLimit(Transfer& transfer);
    static void onSent(GObject* source, GAsyncResult* result, gpointer ticket);
    void sent(Transfer& transfer, GObjectPtr<GInputStream> stream, const GError* error);
    // True when the response was a redirect and its next hop is on its way.
    bool redirected(Transfer& transfer);
    void readNext(Transfer& transfer);
    static void onRead(GObject* source, GAsyncResult* result, gpointer ticket);
    void read(Transfer& transfer, gssize size, const GError* error);
    bool finalHeaders(Transfer& transfer);
    bool body(Transfer& transfer, const char* data, size_t size);
    void progressed(Transfer& transfer);
    // Ends the transfer: a failure goes to its completion, a whole body to its store.
    void finish(Transfer& transfer, const GError* error);
    static void onStored(GObject* source, GAsyncResult* result, gpointer data);
    void stored(Storing& storing);
    void reportActivity(bool force);

    platform::MainQueue& mainQueue_;
    const std::string downloadDir_;
    const FileModes& modes_;
    CookieHeaderSource* const cookies_;
    platform::Log* const log_;
    GObjectPtr<SoupSession> session_;
    // Every transfer from its start to its end, its cookie lookup included.
    // Shared only with the operations under way, which hold it weakly and
    // find it gone once the client has let it go.
    std::unordered_map<Transfer*, std::shared_ptr<Transfer>> transfers_;
    std::weak_ptr<DownloadActivityObserver> observer_;
    int reportedActivityPercent_ = -1;
    size_t reportedActivityCount_ = 0;
    // Finished downloads whose files are being stored.
    size_t storing_ = 0;
    // What a store that ends after the client has gone finds expired.
    std::shared_ptr<SoupHttpClient*> self_ = std::make_shared<SoupHttpClient*>(this);
};

}  // namespace linuxrt
