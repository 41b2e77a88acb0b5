#include "linux/engine/webkit_download_adapter.h"

#include <glib.h>

#include <cerrno>
#include <string>

#include "linux/base/free_space.h"
#include "linux/engine/engine_url.h"

namespace linuxrt {
namespace {

// How much arrives between two looks at the disk's free space.
constexpr guint64 kSpaceCheckStep = 4 * 1024 * 1024;

// Answers the engine's destination question exactly once; a question dropped
// unanswered cancels the download, which would otherwise wait forever.
class PendingDestination {
public:
    explicit PendingDestination(WebKitDownload* download) : download_(GObjectPtr<WebKitDownload>::retain(download)) {}
    ~PendingDestination() {
        if (download_) webkit_download_cancel(download_.get());
    }
    PendingDestination(const PendingDestination&) = delete;
    PendingDestination& operator=(const PendingDestination&) = delete;

    void answer(const std::optional<platform::URL>& url) {
        if (!download_) return;
        auto download = std::move(download_);
        // WebKit wants an absolute path: a relative one or a URI fails an
        // assertion inside it and the download never ends.
        // No destination is the delegate's own refusal, which it has said why.
        if (!url) {
            webkit_download_cancel(download.get());
            return;
        }
        if (!url->isFileURL() || !g_path_is_absolute(url->path().c_str())) {
            g_warning("a download was given no usable destination and is cancelled");
            webkit_download_cancel(download.get());
            return;
        }
        // The file under that name is replaced, as the HTTP client's downloads
        // replace theirs; WebKit would otherwise fail the download.
        webkit_download_set_allow_overwrite(download.get(), TRUE);
        webkit_download_set_destination(download.get(), url->path().c_str());
    }

private:
    GObjectPtr<WebKitDownload> download_;
};

}  // namespace

std::shared_ptr<WebKitDownloadAdapter> WebKitDownloadAdapter::create(WebKitDownload* download) {
    std::shared_ptr<WebKitDownloadAdapter> adapter(new WebKitDownloadAdapter(download));
    adapter->keepAlive_ = adapter;
    adapter->connectSignals();
    return adapter;
}

WebKitDownloadAdapter::WebKitDownloadAdapter(WebKitDownload* download)
    : download_(GObjectPtr<WebKitDownload>::retain(download)) {}

WebKitDownloadAdapter::~WebKitDownloadAdapter() = default;

void WebKitDownloadAdapter::setDelegate(std::weak_ptr<platform::DownloadDelegate> delegate) {
    delegate_ = std::move(delegate);
}

void WebKitDownloadAdapter::cancel() {
    if (!ended_) webkit_download_cancel(download_.get());
}

void WebKitDownloadAdapter::connectSignals() {
    gpointer download = download_.get();
    connections_.push_back(connectSignal<gboolean(WebKitDownload*, gchar*)>(
        download, "decide-destination", TRUE,
        [this](WebKitDownload*, gchar* suggested) { return decideDestination(suggested); }));
    connections_.push_back(connectSignal<void(WebKitDownload*, GError*)>(
        download, "failed", [this](WebKitDownload*, GError* error) { failed(error); }));
    connections_.push_back(
        connectSignal<void(WebKitDownload*)>(download, "finished", [this](WebKitDownload*) { finished(); }));
    connections_.push_back(connectSignal<void(WebKitDownload*, guint64)>(
        download, "received-data", [this](WebKitDownload*, guint64 length) { receivedData(length); }));
}

void WebKitDownloadAdapter::receivedData(guint64 length) {
    received_ += length;
    if (keepFreeBytes_ == 0 || stoppedForSpace_ || received_ < nextSpaceCheck_) return;
    nextSpaceCheck_ = received_ + kSpaceCheckStep;
    const char* destination = webkit_download_get_destination(download_.get());
    if (!destination) return;
    GCharPtr folder(g_path_get_dirname(destination));
    const auto free = freeBytesAt(folder.get());
    if (!free || *free >= keepFreeBytes_) return;
    // The cancellation reports the failure at once: this adapter must outlive it.
    auto self = shared_from_this();
    stoppedForSpace_ = true;
    webkit_download_cancel(download_.get());
}

bool WebKitDownloadAdapter::decideDestination(const char* suggestedFilename) {
    auto self = shared_from_this();
    auto pending = std::make_shared<PendingDestination>(download_.get());
    auto delegate = delegate_.lock();
    if (!delegate) return true;  // `pending` cancels it
    platform::URLResponse response;
    if (WebKitURIResponse* engineResponse = webkit_download_get_response(download_.get())) {
        response.url = urlFromEngine(webkit_uri_response_get_uri(engineResponse));
        const char* mimeType = webkit_uri_response_get_mime_type(engineResponse);
        response.mimeType = mimeType ? mimeType : "";
        const char* responseName = webkit_uri_response_get_suggested_filename(engineResponse);
        response.suggestedFilename = responseName ? responseName : "";
        if (SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(engineResponse)) {
            SoupMessageHeadersIter iter;
            soup_message_headers_iter_init(&iter, headers);
            const char* name = nullptr;
            const char* value = nullptr;
            while (soup_message_headers_iter_next(&iter, &name, &value)) {
                response.headerFields.emplace_back(name, value);
            }
        }
    }
    const std::string suggested = suggestedFilename ? suggestedFilename : "";
    if (response.suggestedFilename.empty()) response.suggestedFilename = suggested;
    delegate->decideDestinationUsingResponse(self, response, suggested,
                                             [pending](std::optional<platform::URL> url) { pending->answer(url); });
    // Answered later when the delegate keeps the completion (the engine waits).
    return true;
}

void WebKitDownloadAdapter::failed(const GError* error) {
    auto self = shared_from_this();
    failed_ = true;
    if (auto delegate = delegate_.lock()) {
        const char* destination = webkit_download_get_destination(download_.get());
        delegate->didFailWithError(
            self,
            stoppedForSpace_ ? platform::Error{"download", ENOSPC,
                                               std::string("stopped: the disk holding ") +
                                                   (destination ? destination : "the download") + " is almost full"}
                             : platform::Error{g_quark_to_string(error->domain), error->code, error->message},
            std::nullopt);
    }
}

void WebKitDownloadAdapter::finished() {
    auto self = shared_from_this();
    ended_ = true;
    // WebKit ends a failed download with `finished` too: a failed download
    // has had its end and must not be handed on as a file.
    if (!failed_) {
        if (auto delegate = delegate_.lock()) delegate->downloadDidFinish(self);
    }
    connections_.clear();
    keepAlive_.reset();
}

}  // namespace linuxrt
