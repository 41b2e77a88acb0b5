#include "linux/http/soup_http_client.h"

#include <fcntl.h>
#include <glib/gstdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <utility>
#include <vector>

#include "linux/base/callback_guard.h"
#include "linux/base/free_space.h"
#include "linux/base/glib_timer.h"
#include "linux/base/pending_file.h"
#include "linux/http/download_errors.h"
#include "linux/http/http_request_rules.h"
#include "linux/http/libsoup_proxy_sign_in.h"
#include "linux/http/soup_handles.h"
#include "linux/http/store_job.h"

namespace linuxrt {
namespace {

constexpr int kMaxRedirects = 10;
// Bigger reads mean fewer trips through the main loop for a large file.
constexpr gsize kReadSize = 256 * 1024;
// How much of a body is written before its writeback is started: the fsync
// before the rename then waits on the last few MiB, not on the whole file
// sitting dirty in the page cache.
constexpr std::uint64_t kWritebackStep = 8 * 1024 * 1024;
// How much of a body is written between two looks at the disk's free space
// (a statvfs costs about a microsecond; the margin kept is far larger).
constexpr std::uint64_t kSpaceCheckStep = 4 * 1024 * 1024;
// A page may start many downloads at once (libsoup's default is two per
// host): past this they wait for a connection.
constexpr int kMaxConnections = 64;
constexpr int kMaxConnectionsPerHost = 16;

constexpr const char* kDomain = "download";

// The server's name for the file as Content-Disposition gives it
// (`filename*` first, as libsoup reads it).
std::optional<std::string> dispositionFilename(SoupMessageHeaders* headers) {
    char* disposition = nullptr;
    GHashTable* params = nullptr;
    if (!soup_message_headers_get_content_disposition(headers, &disposition, &params)) return std::nullopt;
    GCharPtr ownedDisposition(disposition);
    GUniquePtr<GHashTable> ownedParams(params);
    const auto* filename = params ? static_cast<const char*>(g_hash_table_lookup(params, "filename")) : nullptr;
    return filename ? std::optional<std::string>(filename) : std::nullopt;
}

// `http:name` has a scheme and no host: compared as an empty one.
http_rules::Origin originOf(GUri* uri) {
    const char* host = g_uri_get_host(uri);
    return {g_uri_get_scheme(uri), host ? host : "", g_uri_get_port(uri)};
}

bool isHttp(GUri* uri) { return http_rules::isHttpScheme(g_uri_get_scheme(uri)); }

}  // namespace

struct SoupHttpClient::Storing {
    StoreJob job;
    platform::DownloadResponse record;
    std::shared_ptr<platform::DownloadProgressHandler> progress;
    bool progressComplete = false;
    platform::DownloadCompletionHandler completion;
    // Gone with the client: a store that ends after it reports to no one.
    std::weak_ptr<SoupHttpClient*> client;
};

struct SoupHttpClient::Transfer {
    std::weak_ptr<Transfer> self;
    SoupHttpClient* client = nullptr;
    std::unique_ptr<CookieHeaderSource::Lookup> cookieLookup;
    GObjectPtr<GCancellable> cancellable = GObjectPtr<GCancellable>::adopt(g_cancellable_new());
    platform::URLRequest request;
    std::optional<platform::DownloadDestinationCallback> destination;
    std::shared_ptr<platform::DownloadProgressHandler> progress;
    platform::DownloadCompletionHandler completion;

    // The hop under way: where it goes, how, with which fields and body.
    GUniquePtr<GUri> uri;
    http_rules::Hop hop;
    int redirects = 0;
    GObjectPtr<SoupMessage> message;
    GObjectPtr<GInputStream> stream;
    // Read into by the read under way, which holds it too: the transfer may go first.
    std::shared_ptr<std::vector<char>> buffer;
    // The request's time limit, counted afresh whenever the server is heard from.
    GLibTimer idleLimit;

    std::optional<platform::HTTPURLResponse> response;
    // Set by our own checks when they stop the transfer; wins over libsoup's error.
    std::optional<platform::Error> failure;

    PendingFile file;
    std::string destinationPath;
    bool replaceExisting = true;

    std::uint64_t total = 0;
    std::uint64_t received = 0;
    // Body bytes in the file, and where the range whose writeback has not
    // been started begins.
    std::uint64_t written = 0;
    std::uint64_t writebackFrom = 0;
    // Free bytes the destination's file system keeps, and when to look next.
    std::uint64_t keepFreeBytes = 0;
    std::uint64_t nextSpaceCheck = 0;
    int reportedPercent = -1;
    // Sent, not only waiting for its cookies: counts in the activity.
    bool running = false;
};

// What an operation under way holds: its transfer weakly, its buffer strongly.
struct SoupHttpClient::Ticket {
    std::weak_ptr<Transfer> transfer;
    std::shared_ptr<std::vector<char>> buffer;
};

SoupHttpClient::SoupHttpClient(platform::MainQueue& mainQueue, std::string downloadDir, const FileModes& modes,
                               CookieHeaderSource* cookies, platform::Log* log)
    : mainQueue_(mainQueue), downloadDir_(std::move(downloadDir)), modes_(modes), cookies_(cookies), log_(log) {}

SoupHttpClient::~SoupHttpClient() {
    // Whatever still runs is cancelled: the app is going, and with it the
    // main queue that would carry the completions. Pending files are removed
    // with their transfers; a whole body already being stored still takes
    // its name.
    // Let go before they are cancelled: an operation that ends while it is
    // being cancelled finds its transfer no longer the client's.
    observer_.reset();
    const auto transfers = std::exchange(transfers_, {});
    for (const auto& [key, transfer] : transfers) g_cancellable_cancel(transfer->cancellable.get());
    if (session_) soup_session_abort(session_.get());
}

SoupSession* SoupHttpClient::session() {
    if (!session_) {
        // Proxy resolver, TLS database and HTTP/2 are the session's defaults,
        // which are the desktop's.
        session_ = GObjectPtr<SoupSession>::adopt(soup_session_new_with_options(
            "max-conns", kMaxConnections, "max-conns-per-host", kMaxConnectionsPerHost, nullptr));
        // A file is stored as the server sent it (a .gz stays compressed).
        soup_session_remove_feature_by_type(session_.get(), SOUP_TYPE_CONTENT_DECODER);
    }
    return session_.get();
}

void SoupHttpClient::download(const std::string& urlText, platform::DownloadDestinationCallback destination,
                              platform::DownloadProgressHandler progress,
                              platform::DownloadCompletionHandler completion) {
    const auto url = platform::URL::fromString(urlText);
    if (!url) {
        fail(platform::URLRequest{}, platform::Error{kDomain, EINVAL, "unsupported URL"}, std::move(completion));
        return;
    }
    platform::URLRequest request;
    request.url = url;
    start(request, std::optional<platform::DownloadDestinationCallback>(std::move(destination)), std::move(progress),
          std::move(completion), false);
}

void SoupHttpClient::download(const platform::URLRequest& request,
                              std::optional<platform::DownloadDestinationCallback> destination,
                              platform::DownloadProgressHandler progress,
                              platform::DownloadCompletionHandler completion) {
    start(request, std::move(destination), std::move(progress), std::move(completion), true);
}

void SoupHttpClient::start(const platform::URLRequest& request,
                           std::optional<platform::DownloadDestinationCallback> destination,
                           platform::DownloadProgressHandler progress, platform::DownloadCompletionHandler completion,
                           bool withCookies) {
    if (!request.url) {
        fail(request, platform::Error{kDomain, EINVAL, "a request without a URL"}, std::move(completion));
        return;
    }
    if (const auto problem = http_rules::unsendable(request)) {
        fail(request, platform::Error{kDomain, EINVAL, *problem}, std::move(completion));
        return;
    }
    GUniquePtr<GUri> uri(
        g_uri_parse(request.url->absoluteString().c_str(), static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS), nullptr));
    // A file:, ftp: or any other URL fails like any failed download.
    if (!uri || !isHttp(uri.get()) || !g_uri_get_host(uri.get()) || !*g_uri_get_host(uri.get())) {
        fail(request, platform::Error{kDomain, EPROTONOSUPPORT, "only http and https URLs are downloaded"},
             std::move(completion));
        return;
    }
    auto transfer = std::make_shared<Transfer>();
    transfer->self = transfer;
    transfer->client = this;
    transfer->request = request;
    transfer->destination = std::move(destination);
    if (progress) transfer->progress = std::make_shared<platform::DownloadProgressHandler>(std::move(progress));
    transfer->completion = std::move(completion);
    transfer->uri = std::move(uri);
    Transfer* key = transfer.get();
    transfers_.emplace(key, transfer);

    if (!withCookies || !cookies_) {
        cookiesKnown(*key, std::nullopt);
        return;
    }
    key->cookieLookup = cookies_->cookieHeader(*request.url, [this, key](std::optional<std::string> cookieHeader) {
        if (!transfers_.count(key)) return;
        cookiesKnown(*key, std::move(cookieHeader));
    });
}

void SoupHttpClient::cookiesKnown(Transfer& transfer, std::optional<std::string> sessionCookies) {
    transfer.hop = http_rules::firstHop(transfer.request, sessionCookies);
    transfer.running = true;
    send(transfer);
    reportActivity(true);
}

void SoupHttpClient::send(Transfer& transfer) {
    transfer.message =
        GObjectPtr<SoupMessage>::adopt(soup_message_new_from_uri(transfer.hop.method.c_str(), transfer.uri.get()));
    SoupMessage* message = transfer.message.get();
    // Each hop is checked here before it is followed.
    soup_message_add_flags(message, SOUP_MESSAGE_NO_REDIRECT);
    keepURIAcrossProxySignIn(message);
    SoupMessageHeaders* headers = soup_message_get_request_headers(message);
    for (const auto& [name, value] : transfer.hop.fields) {
        soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
    if (transfer.hop.body) {
        GUniquePtr<GBytes> bytes(g_bytes_new(transfer.hop.body->data(), transfer.hop.body->size()));
        // No type given: the request's own Content-Type field stays as it is.
        soup_message_set_request_body_from_bytes(message, nullptr, bytes.get());
    }
    armIdleLimit(transfer);
    auto* ticket = new Ticket{transfer.self, nullptr};
    soup_session_send_async(session(), message, G_PRIORITY_DEFAULT, transfer.cancellable.get(), &SoupHttpClient::onSent,
                            ticket);
}

void SoupHttpClient::armIdleLimit(Transfer& transfer) {
    const double seconds = std::max(1.0, std::ceil(transfer.request.timeoutInterval));
    Transfer* key = &transfer;
    transfer.idleLimit.start(seconds, [this, key, seconds] {
        if (!transfers_.count(key)) return;
        // Also what a proxy resolver that never answers (a silent PAC
        // address) comes to: the resolution is part of the wait.
        key->failure = platform::Error{kDomain, ETIMEDOUT,
                                       "no answer within " + std::to_string(static_cast<int>(seconds)) +
                                           " s from the server or the desktop's proxy"};
        g_cancellable_cancel(key->cancellable.get());
    });
}

void SoupHttpClient::onSent(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Ticket> ticket(static_cast<Ticket*>(data));
    GErrorOut error;
    auto stream = GObjectPtr<GInputStream>::adopt(soup_session_send_finish(SOUP_SESSION(source), result, error.out()));
    const auto transfer = ticket->transfer.lock();
    if (!transfer || !transfer->client->transfers_.count(transfer.get())) return;
    guarded("download sent", [&] { transfer->client->sent(*transfer, std::move(stream), error.get()); });
}

void SoupHttpClient::sent(Transfer& transfer, GObjectPtr<GInputStream> stream, const GError* error) {
    if (error || !stream) {
        finish(transfer, error);
        return;
    }
    transfer.stream = std::move(stream);
    armIdleLimit(transfer);
    if (redirected(transfer)) return;
    if (transfer.failure || !finalHeaders(transfer)) {
        finish(transfer, nullptr);
        return;
    }
    transfer.buffer = std::make_shared<std::vector<char>>(kReadSize);
    readNext(transfer);
}

bool SoupHttpClient::redirected(Transfer& transfer) {
    SoupMessage* message = transfer.message.get();
    const guint status = soup_message_get_status(message);
    if (!SOUP_STATUS_IS_REDIRECTION(status)) return false;
    const char* location = soup_message_headers_get_one(soup_message_get_response_headers(message), "Location");
    if (!location) return false;  // a 3xx that leads nowhere is the final answer
    GUniquePtr<GUri> next(
        g_uri_parse_relative(transfer.uri.get(), location, static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS), nullptr));
    if (!next || !isHttp(next.get())) {
        transfer.failure = platform::Error{kDomain, EPROTONOSUPPORT, "a redirect to a URL that is not http or https"};
        return false;
    }
    // libsoup makes no message for an address without a host ("http:x"), so
    // it would be sent nowhere and the download never end.
    if (const char* host = g_uri_get_host(next.get()); !host || !*host) {
        transfer.failure = platform::Error{kDomain, EINVAL, "a redirect to a URL without a host"};
        return false;
    }
    if (++transfer.redirects > kMaxRedirects) {
        transfer.failure = platform::Error{kDomain, ELOOP, "more than 10 redirects"};
        return false;
    }
    transfer.hop = http_rules::nextHop(std::move(transfer.hop), static_cast<int>(status),
                                       http_rules::sameOrigin(originOf(transfer.uri.get()), originOf(next.get())));
    transfer.uri = std::move(next);
    // The redirect's own body is not read: dropping its stream lets its connection go.
    transfer.stream.reset();
    send(transfer);
    return true;
}

bool SoupHttpClient::finalHeaders(Transfer& transfer) {
    SoupMessage* message = transfer.message.get();
    SoupMessageHeaders* headers = soup_message_get_response_headers(message);
    const guint status = soup_message_get_status(message);
    platform::HTTPURLResponse response;
    GCharPtr uriText(g_uri_to_string(transfer.uri.get()));
    // Where a redirect took the download.
    response.url = platform::URL::fromWebURLString(uriText.get());
    response.statusCode = static_cast<int>(status);
    SoupMessageHeadersIter iter;
    soup_message_headers_iter_init(&iter, headers);
    const char* name = nullptr;
    const char* value = nullptr;
    while (soup_message_headers_iter_next(&iter, &name, &value)) {
        response.headerFields.emplace_back(std::string(http_rules::trim(name)), std::string(http_rules::trim(value)));
    }
    response.suggestedFilename = http_rules::suggestedFilename(dispositionFilename(headers), response.url);
    if (soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH) {
        transfer.total =
            static_cast<std::uint64_t>(std::max<goffset>(0, soup_message_headers_get_content_length(headers)));
    }
    transfer.response = response;

    if (auto text = http_rules::statusFailure(static_cast<int>(status))) {
        transfer.failure = platform::Error{"HTTP", static_cast<int>(status), std::move(*text)};
        return false;
    }

    const std::string fileName = response.suggestedFilename.value_or("download");
    const std::string heldPath = downloadDir_ + "/" + fileName;
    if (transfer.destination) {
        platform::DownloadDestination destination =
            (*transfer.destination)(platform::URL::fileURLWithPath(heldPath), response);
        if (!destination.url.isFileURL() || destination.url.path().empty() || destination.url.path().back() == '/') {
            transfer.failure =
                platform::Error{kDomain, EINVAL, "not a file destination: " + destination.url.absoluteString()};
            return false;
        }
        if (destination.refused) {
            transfer.failure = platform::Error{kDomain, ECANCELED, "the download was refused"};
            return false;
        }
        transfer.destinationPath = destination.url.path();
        transfer.replaceExisting = destination.removePreviousFile;
        transfer.keepFreeBytes = destination.keepFreeBytes;
        const std::string folder = http_rules::directoryOf(transfer.destinationPath);
        if (destination.createIntermediateDirectories &&
            g_mkdir_with_parents(folder.c_str(), static_cast<int>(modes_.folderMode(folder))) != 0) {
            transfer.failure = systemError("cannot create the folder of " + transfer.destinationPath, errno);
            return false;
        }
    } else {
        transfer.destinationPath = heldPath;
        if (g_mkdir_with_parents(downloadDir_.c_str(), kPrivateFolderMode) != 0) {
            transfer.failure = systemError("cannot create " + downloadDir_, errno);
            return false;
        }
    }

    // Next to the destination, so that the final rename stays on one file system.
    auto file = PendingFile::createTemporary(http_rules::directoryOf(transfer.destinationPath) + "/.download-XXXXXX");
    if (!file) {
        transfer.failure = systemError("cannot write next to " + transfer.destinationPath, errno);
        return false;
    }
    transfer.file = std::move(*file);
    progressed(transfer);
    return true;
}

void SoupHttpClient::readNext(Transfer& transfer) {
    auto* ticket = new Ticket{transfer.self, transfer.buffer};
    g_input_stream_read_async(transfer.stream.get(), ticket->buffer->data(), ticket->buffer->size(), G_PRIORITY_DEFAULT,
                              transfer.cancellable.get(), &SoupHttpClient::onRead, ticket);
}

void SoupHttpClient::onRead(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Ticket> ticket(static_cast<Ticket*>(data));
    GErrorOut error;
    const gssize size = g_input_stream_read_finish(G_INPUT_STREAM(source), result, error.out());
    const auto transfer = ticket->transfer.lock();
    if (!transfer || !transfer->client->transfers_.count(transfer.get())) return;
    guarded("download read", [&] { transfer->client->read(*transfer, size, error.get()); });
}

void SoupHttpClient::read(Transfer& transfer, gssize size, const GError* error) {
    if (size < 0 || error) {
        finish(transfer, error);
        return;
    }
    if (size == 0) {
        finish(transfer, nullptr);
        return;
    }
    armIdleLimit(transfer);
    if (!body(transfer, transfer.buffer->data(), static_cast<size_t>(size))) {
        finish(transfer, nullptr);
        return;
    }
    transfer.received += static_cast<std::uint64_t>(size);
    progressed(transfer);
    readNext(transfer);
}

// Written straight from the read buffer: copying into larger blocks first
// measured about twice the system time for a large file, not less.
bool SoupHttpClient::body(Transfer& transfer, const char* data, size_t size) {
    if (!transfer.file) return false;
    while (size > 0) {
        const ssize_t written = ::write(transfer.file.fd(), data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            transfer.failure = systemError("cannot write " + transfer.destinationPath, errno);
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
        transfer.written += static_cast<std::uint64_t>(written);
    }
    if (transfer.keepFreeBytes > 0 && transfer.written >= transfer.nextSpaceCheck) {
        transfer.nextSpaceCheck = transfer.written + kSpaceCheckStep;
        if (const auto free = freeBytesOf(transfer.file.fd()); free && *free < transfer.keepFreeBytes) {
            transfer.failure = platform::Error{
                kDomain, ENOSPC, "stopped: the disk holding " + transfer.destinationPath + " is almost full"};
            return false;
        }
    }
    if (transfer.written - transfer.writebackFrom >= kWritebackStep) {
        // Only a head start for the fsync that makes the file durable: where a
        // file system cannot start writeback early, that fsync does it all.
        (void)sync_file_range(transfer.file.fd(), static_cast<off_t>(transfer.writebackFrom),
                              static_cast<off_t>(transfer.written - transfer.writebackFrom), SYNC_FILE_RANGE_WRITE);
        transfer.writebackFrom = transfer.written;
    }
    return true;
}

void SoupHttpClient::progressed(Transfer& transfer) {
    if (transfer.total > 0) {
        const int percent = static_cast<int>(std::min<std::uint64_t>(100, transfer.received * 100 / transfer.total));
        if (percent > transfer.reportedPercent) {
            transfer.reportedPercent = percent;
            if (transfer.progress) {
                const double fraction = static_cast<double>(transfer.received) / static_cast<double>(transfer.total);
                mainQueue_.async([progress = transfer.progress, fraction] { (*progress)(std::min(1.0, fraction)); });
            }
        }
    }
    reportActivity(false);
}

void SoupHttpClient::finish(Transfer& transfer, const GError* error) {
    const auto found = transfers_.find(&transfer);
    if (found == transfers_.end()) return;
    // Kept until this returns; the operations under way find it gone.
    const std::shared_ptr<Transfer> owned = std::move(found->second);
    transfers_.erase(found);
    transfer.idleLimit.stop();
    g_cancellable_cancel(transfer.cancellable.get());
    transfer.stream.reset();

    platform::DownloadResponse record;
    record.request = transfer.request;
    record.response = transfer.response;
    if (transfer.failure) {
        record.error = transfer.failure;
    } else if (error) {
        record.error = networkError(error, transfer.message.get());
    } else if (!transfer.response || !transfer.file) {
        record.error = platform::Error{kDomain, EPROTO, "the server sent no response"};
    } else if (transfer.total > 0 && transfer.received < transfer.total) {
        record.error = platform::Error{kDomain, EPROTO, "the server ended the body before its announced length"};
    }
    if (record.error) {
        transfer.file.discard();
        // The caller's own refusal is the caller's to tell.
        if (log_ && !(record.error->domain == kDomain && record.error->code == ECANCELED)) {
            log_->write("download failed: " + record.error->description);
        }
        complete(std::move(transfer.completion), std::move(record));
        reportActivity(true);
        return;
    }

    // The sync waits on the disk, up to a second for a large file: it runs on
    // a worker thread so that the window keeps drawing meanwhile.
    auto storing = std::make_unique<Storing>();
    storing->job.file = std::move(transfer.file);
    storing->job.destinationPath = transfer.destinationPath;
    storing->job.mode = modes_.fileMode(transfer.destinationPath);
    storing->job.replaceExisting = transfer.replaceExisting;
    storing->record = std::move(record);
    storing->progress = transfer.progress;
    storing->progressComplete = transfer.reportedPercent >= 100;
    storing->completion = std::move(transfer.completion);
    storing->client = self_;
    ++storing_;
    auto task = GObjectPtr<GTask>::adopt(g_task_new(nullptr, nullptr, &SoupHttpClient::onStored, nullptr));
    g_task_set_task_data(task.get(), storing.release(), [](gpointer data) { delete static_cast<Storing*>(data); });
    g_task_run_in_thread(
        task.get(), [](GTask*, gpointer, gpointer data, GCancellable*) { store(static_cast<Storing*>(data)->job); });
    reportActivity(true);
}

void SoupHttpClient::onStored(GObject*, GAsyncResult* result, gpointer) {
    // Taken out of the task here: what the caller handed in (the completion
    // above all) goes on this thread, whichever thread lets the task go.
    Storing storing = std::move(*static_cast<Storing*>(g_task_get_task_data(G_TASK(result))));
    const auto client = storing.client.lock();
    if (!client) return;
    guarded("download stored", [&] { (*client)->stored(storing); });
}

void SoupHttpClient::stored(Storing& storing) {
    --storing_;
    platform::DownloadResponse& record = storing.record;
    if (storing.job.error) {
        record.error = storing.job.error;
        if (log_) log_->write("download failed: " + record.error->description);
    } else {
        record.fileURL = platform::URL::fileURLWithPath(storing.job.destinationPath);
        if (storing.progress && !storing.progressComplete) {
            mainQueue_.async([progress = storing.progress] { (*progress)(1.0); });
        }
    }
    complete(std::move(storing.completion), std::move(record));
    reportActivity(true);
}

void SoupHttpClient::fail(platform::URLRequest request, platform::Error error,
                          platform::DownloadCompletionHandler completion) {
    if (log_) log_->write("download not started: " + error.description);
    platform::DownloadResponse response;
    response.request = std::move(request);
    response.error = std::move(error);
    complete(std::move(completion), std::move(response));
}

void SoupHttpClient::complete(platform::DownloadCompletionHandler completion, platform::DownloadResponse record) {
    if (!completion) return;
    mainQueue_.async([completion = std::move(completion), record = std::move(record)] { completion(record); });
}

void SoupHttpClient::reportActivity(bool force) {
    const auto observer = observer_.lock();
    if (!observer) return;
    size_t running = 0;
    std::uint64_t total = 0;
    std::uint64_t received = 0;
    for (const auto& [key, transfer] : transfers_) {
        if (!transfer->running) continue;
        ++running;
        if (transfer->total == 0) continue;
        total += transfer->total;
        received += transfer->received;
    }
    // A download being stored counts as running, and as done.
    const size_t count = running + storing_;
    if (count == 0) {
        if (reportedActivityCount_ != 0 || force) {
            reportedActivityCount_ = 0;
            reportedActivityPercent_ = -1;
            observer->downloadActivityChanged(std::nullopt);
        }
        return;
    }
    if (running == 0) total = received = 1;
    const double fraction = total > 0 ? static_cast<double>(received) / static_cast<double>(total) : 0.0;
    const int percent = static_cast<int>(fraction * 100);
    if (!force && percent == reportedActivityPercent_ && count == reportedActivityCount_) return;
    reportedActivityPercent_ = percent;
    reportedActivityCount_ = count;
    observer->downloadActivityChanged(fraction);
}

}  // namespace linuxrt
