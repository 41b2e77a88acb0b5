#include "platform/linux/net/curl_http_client.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <glib/gstdio.h>
#include <libsoup/soup.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <mutex>
#include <utility>

#include "platform/linux/base/callback_guard.h"
#include "platform/linux/base/free_space.h"
#include "platform/linux/base/gobject_ptr.h"
#include "platform/linux/base/pending_file.h"

namespace linuxrt {
namespace {

constexpr long kMaxRedirects = 10;
// Bigger reads mean fewer trips through the main loop for a large file.
constexpr long kBufferSize = 1024 * 1024;
// How much of a body is written before its writeback is started: the fsync
// before the rename then waits on the last few MiB, not on the whole file
// sitting dirty in the page cache.
constexpr curl_off_t kWritebackStep = 8 * 1024 * 1024;
// How much of a body is written between two looks at the disk's free space
// (a statvfs costs about a microsecond; the margin kept is far larger).
constexpr curl_off_t kSpaceCheckStep = 4 * 1024 * 1024;

platform::Error curlError(CURLcode code, const char* detail) {
    return platform::Error{"curl", static_cast<int>(code),
                           detail && *detail ? std::string(detail) : std::string(curl_easy_strerror(code))};
}

platform::Error systemError(const std::string& what, int err) {
    return platform::Error{"posix", err, what + ": " + std::strerror(err)};
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
        text.remove_suffix(1);
    }
    return text;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && g_ascii_strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// One file name, never a path: whatever precedes the last separator goes, and
// names that would mean a folder are refused.
std::optional<std::string> fileNameOnly(std::string_view name) {
    const auto slash = name.find_last_of("/\\");
    if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    return std::string(name);
}

// The server's name for the file (Content-Disposition, `filename*` first, as
// libsoup reads it), else the last path component of the URL that answered.
std::optional<std::string> suggestedFilename(const std::vector<std::pair<std::string, std::string>>& headers,
                                             const std::optional<platform::URL>& url) {
    for (const auto& [name, value] : headers) {
        if (!equalsIgnoringCase(name, "Content-Disposition")) continue;
        SoupMessageHeaders* parsed = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
        soup_message_headers_append(parsed, "Content-Disposition", value.c_str());
        char* disposition = nullptr;
        GHashTable* params = nullptr;
        std::optional<std::string> found;
        if (soup_message_headers_get_content_disposition(parsed, &disposition, &params)) {
            const auto* filename = params ? static_cast<const char*>(g_hash_table_lookup(params, "filename")) : nullptr;
            if (filename) found = fileNameOnly(filename);
            g_free(disposition);
            if (params) g_hash_table_destroy(params);
        }
        soup_message_headers_unref(parsed);
        if (found) return found;
        break;
    }
    if (url) return fileNameOnly(url->lastPathComponent());
    return std::nullopt;
}

std::string directoryOf(const std::string& path) {
    GCharPtr dir(g_path_get_dirname(path.c_str()));
    return dir.get();
}

// RFC 9110 token: what a method or a field name is made of.
bool isToken(std::string_view text) {
    if (text.empty()) return false;
    for (const unsigned char c : text) {
        if (g_ascii_isalnum(c)) continue;
        if (std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) == std::string_view::npos) return false;
    }
    return true;
}

bool isFieldValue(std::string_view text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

// What makes a request one HTTP cannot carry, or nothing. Never quotes a
// value: it may be a credential.
std::optional<std::string> unsendable(const platform::URLRequest& request) {
    if (!isToken(request.httpMethod)) return std::string("the request's method is not an HTTP method");
    for (const auto& [name, value] : request.headerFields) {
        if (!isToken(name)) return std::string("a request header field has a name HTTP cannot carry");
        if (!isFieldValue(value)) return "the request header field " + name + " has a value HTTP cannot carry";
    }
    return std::nullopt;
}

// Fields about the connection and the transfer rather than the request:
// curl writes them from what it sends (and decodes no body it did not ask
// to be encoded).
bool isTransportField(std::string_view name) {
    for (const std::string_view field : {"Host", "Content-Length", "Transfer-Encoding", "Connection", "Keep-Alive",
                                         "Proxy-Connection", "Upgrade", "TE", "Expect", "Accept-Encoding"}) {
        if (equalsIgnoringCase(name, field)) return true;
    }
    return false;
}

bool append(CurlSlistPtr& list, const std::string& line) {
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    if (!grown) return false;
    (void)list.release();
    list.reset(grown);
    return true;
}

// The request's own fields as given, then one Cookie field: a request's own
// cookies first, the session's after them. curl (7.83 and later) does not
// carry a Cookie field it was given to another host on a redirect.
std::optional<CurlSlistPtr> headerList(const platform::URLRequest& request,
                                       const std::optional<std::string>& sessionCookies) {
    CurlSlistPtr list;
    std::string cookies;
    for (const auto& [name, value] : request.headerFields) {
        if (isTransportField(name)) continue;
        if (equalsIgnoringCase(name, "Cookie")) {
            if (value.empty()) continue;
            cookies += (cookies.empty() ? "" : "; ") + value;
            continue;
        }
        // "Name;" is how curl is told to send a field with an empty value.
        if (!append(list, value.empty() ? name + ";" : name + ": " + value)) return std::nullopt;
    }
    if (sessionCookies && !sessionCookies->empty()) cookies += (cookies.empty() ? "" : "; ") + *sessionCookies;
    if (!cookies.empty() && !append(list, "Cookie: " + cookies)) return std::nullopt;
    // Without it curl holds back a larger body for a "100 Continue" that a
    // server need not send.
    if (!append(list, "Expect:")) return std::nullopt;
    return list;
}

// curl follows a redirect of a POST with a GET as browsers do; a method set
// as custom is kept on every redirect.
void setMethodAndBody(CURL* easy, const platform::URLRequest& request) {
    const std::string& method = request.httpMethod;
    if (request.httpBody || method == "POST") {
        static const unsigned char kNone = 0;
        const auto& body = request.httpBody;
        const unsigned char* data = body && !body->empty() ? body->data() : &kNone;
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body ? body->size() : 0));
        curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, reinterpret_cast<const char*>(data));
        if (method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
    } else if (method == "HEAD") {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (method != "GET") {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
    }
}

// A finished body on its way to its destination's name.
struct StoreJob {
    PendingFile file;
    std::string destinationPath;
    mode_t mode = 0600;
    bool replaceExisting = true;
    // Set by store().
    std::optional<platform::Error> error;
};

// Whole and on disk before it takes the destination's name, and only then
// given the destination's mode (until now it was 0600). Touches nothing but
// the job: it runs on a worker thread.
void store(StoreJob& job) {
    if (!job.file.commit(job.destinationPath, job.mode, job.replaceExisting)) {
        job.error = systemError("cannot store " + job.destinationPath, errno);
    }
}

}  // namespace

struct CurlHttpClient::Storing {
    StoreJob job;
    platform::DownloadResponse record;
    std::shared_ptr<platform::DownloadProgressHandler> progress;
    bool progressComplete = false;
    platform::DownloadCompletionHandler completion;
    // Gone with the client: a store that ends after it reports to no one.
    std::weak_ptr<CurlHttpClient*> client;
};

struct CurlHttpClient::Transfer {
    CurlHttpClient* client = nullptr;
    std::unique_ptr<CookieHeaderSource::Lookup> cookieLookup;
    // Declared before the handle that points to it, so it goes after it.
    CurlSlistPtr requestHeaders;
    CurlEasyPtr easy;
    platform::URLRequest request;
    std::optional<platform::DownloadDestinationCallback> destination;
    std::shared_ptr<platform::DownloadProgressHandler> progress;
    platform::DownloadCompletionHandler completion;

    // The header fields of the response being read (a redirect's, then the final one's).
    std::vector<std::pair<std::string, std::string>> headerFields;
    std::optional<platform::HTTPURLResponse> response;
    // Set by our own callbacks when they stop the transfer; wins over curl's code.
    std::optional<platform::Error> failure;

    PendingFile file;
    std::string destinationPath;
    bool replaceExisting = true;

    curl_off_t total = 0;
    curl_off_t received = 0;
    // Body bytes in the file, and where the range whose writeback has not
    // been started begins.
    curl_off_t written = 0;
    curl_off_t writebackFrom = 0;
    // Free bytes the destination's file system keeps, and when to look next.
    std::uint64_t keepFreeBytes = 0;
    curl_off_t nextSpaceCheck = 0;
    int reportedPercent = -1;
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

CurlHttpClient::CurlHttpClient(platform::MainQueue& mainQueue, std::string downloadDir, const FileModes& modes,
                               CookieHeaderSource* cookies)
    : mainQueue_(mainQueue), downloadDir_(std::move(downloadDir)), modes_(modes), cookies_(cookies) {}

// curl and its TLS library are set up with the first download rather than at
// launch: they cost the app about 2 MiB that most runs never use.
void CurlHttpClient::initializeCurl() {
    static std::once_flag initialized;
    std::call_once(initialized, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CURLM* CurlHttpClient::multi() {
    if (!multi_) {
        multi_.reset(curl_multi_init());
        if (!multi_) return nullptr;
        curl_multi_setopt(multi_.get(), CURLMOPT_SOCKETFUNCTION, &CurlHttpClient::onSocket);
        curl_multi_setopt(multi_.get(), CURLMOPT_SOCKETDATA, this);
        curl_multi_setopt(multi_.get(), CURLMOPT_TIMERFUNCTION, &CurlHttpClient::onTimer);
        curl_multi_setopt(multi_.get(), CURLMOPT_TIMERDATA, this);
    }
    return multi_.get();
}

CurlHttpClient::~CurlHttpClient() {
    // Whatever still runs is cancelled: the app is going, and with it the
    // main queue that would carry the completions. Pending files are removed;
    // a whole body already being stored still takes its name.
    observer_.reset();
    lookingUp_.clear();
    waiting_.clear();
    for (auto& [key, transfer] : transfers_) curl_multi_remove_handle(multi_.get(), transfer->easy.get());
    transfers_.clear();
    for (const auto& [socket, source] : socketSources_) g_source_remove(source);
    socketSources_.clear();
    if (timerSource_) g_source_remove(timerSource_);
    if (addSource_) g_source_remove(addSource_);
    multi_.reset();
}

void CurlHttpClient::download(const std::string& urlText, platform::DownloadDestinationCallback destination,
                              platform::DownloadProgressHandler progress,
                              platform::DownloadCompletionHandler completion) {
    const auto url = platform::URL::fromString(urlText);
    if (!url) {
        fail(platform::URLRequest{}, platform::Error{"curl", CURLE_URL_MALFORMAT, "unsupported URL"},
             std::move(completion));
        return;
    }
    platform::URLRequest request;
    request.url = url;
    start(request, std::optional<platform::DownloadDestinationCallback>(std::move(destination)), std::move(progress),
          std::move(completion), false);
}

void CurlHttpClient::download(const platform::URLRequest& request,
                              std::optional<platform::DownloadDestinationCallback> destination,
                              platform::DownloadProgressHandler progress,
                              platform::DownloadCompletionHandler completion) {
    start(request, std::move(destination), std::move(progress), std::move(completion), true);
}

void CurlHttpClient::start(const platform::URLRequest& request,
                           std::optional<platform::DownloadDestinationCallback> destination,
                           platform::DownloadProgressHandler progress, platform::DownloadCompletionHandler completion,
                           bool withCookies) {
    if (!request.url) {
        fail(request, platform::Error{"curl", CURLE_URL_MALFORMAT, "a request without a URL"}, std::move(completion));
        return;
    }
    if (const auto problem = unsendable(request)) {
        g_warning("a download was not started: %s", problem->c_str());
        fail(request, platform::Error{"curl", CURLE_BAD_FUNCTION_ARGUMENT, *problem}, std::move(completion));
        return;
    }
    initializeCurl();
    auto transfer = std::make_unique<Transfer>();
    transfer->client = this;
    transfer->request = request;
    transfer->destination = std::move(destination);
    if (progress) transfer->progress = std::make_shared<platform::DownloadProgressHandler>(std::move(progress));
    transfer->completion = std::move(completion);
    transfer->easy.reset(curl_easy_init());
    if (!transfer->easy) {
        fail(request, platform::Error{"curl", CURLE_FAILED_INIT, "no transfer could be set up"},
             std::move(transfer->completion));
        return;
    }
    CURL* easy = transfer->easy.get();
    const long timeoutSeconds = std::max(1L, static_cast<long>(std::ceil(request.timeoutInterval)));
    curl_easy_setopt(easy, CURLOPT_URL, request.url->absoluteString().c_str());
    // A file:, ftp: or any other URL, first or after a redirect, fails like
    // any failed download.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kBufferSize);
    // The request's timeout is an idle limit, as on the phone: a slow but
    // moving download goes on, a silent one ends.
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, timeoutSeconds);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, timeoutSeconds);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorBuffer);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &CurlHttpClient::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CurlHttpClient::onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &CurlHttpClient::onProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
    setMethodAndBody(easy, request);

    if (!withCookies || !cookies_) {
        cookiesKnown(std::move(transfer), std::nullopt);
        return;
    }
    Transfer* key = transfer.get();
    lookingUp_.emplace(key, std::move(transfer));
    key->cookieLookup = cookies_->cookieHeader(*request.url, [this, key](std::optional<std::string> cookieHeader) {
        auto found = lookingUp_.find(key);
        if (found == lookingUp_.end()) return;
        std::unique_ptr<Transfer> owned = std::move(found->second);
        lookingUp_.erase(found);
        cookiesKnown(std::move(owned), std::move(cookieHeader));
    });
}

void CurlHttpClient::cookiesKnown(std::unique_ptr<Transfer> transfer, std::optional<std::string> cookieHeader) {
    auto headers = headerList(transfer->request, cookieHeader);
    if (!headers) {
        fail(transfer->request,
             platform::Error{"curl", CURLE_OUT_OF_MEMORY, "the request's header fields were not set"},
             std::move(transfer->completion));
        return;
    }
    transfer->requestHeaders = std::move(*headers);
    curl_easy_setopt(transfer->easy.get(), CURLOPT_HTTPHEADER, transfer->requestHeaders.get());
    waiting_.push_back(std::move(transfer));
    if (insideCurl_) {
        // Added once curl has returned to us.
        return;
    }
    addPendingTransfers();
}

void CurlHttpClient::fail(platform::URLRequest request, platform::Error error,
                          platform::DownloadCompletionHandler completion) {
    platform::DownloadResponse response;
    response.request = std::move(request);
    response.error = std::move(error);
    complete(std::move(completion), std::move(response));
}

void CurlHttpClient::complete(platform::DownloadCompletionHandler completion, platform::DownloadResponse record) {
    if (!completion) return;
    mainQueue_.async([completion = std::move(completion), record = std::move(record)] { completion(record); });
}

void CurlHttpClient::addPendingTransfers() {
    auto waiting = std::exchange(waiting_, {});
    for (auto& transfer : waiting) {
        Transfer* key = transfer.get();
        CURLM* multi = this->multi();
        const CURLMcode added = multi ? curl_multi_add_handle(multi, transfer->easy.get()) : CURLM_OUT_OF_MEMORY;
        if (added != CURLM_OK) {
            fail(transfer->request, platform::Error{"curl", static_cast<int>(added), curl_multi_strerror(added)},
                 std::move(transfer->completion));
            continue;
        }
        transfers_.emplace(key, std::move(transfer));
    }
    reportActivity(true);
}

// curl asks to watch a socket for reading, writing, both, or no more.
int CurlHttpClient::onSocket(CURL*, curl_socket_t socket, int what, void* data, void*) {
    auto* client = static_cast<CurlHttpClient*>(data);
    return guarded("curl socket", -1, [&] {
        if (auto found = client->socketSources_.find(socket); found != client->socketSources_.end()) {
            g_source_remove(found->second);
            client->socketSources_.erase(found);
        }
        if (what == CURL_POLL_REMOVE) return 0;
        int condition = G_IO_ERR | G_IO_HUP;
        if (what & CURL_POLL_IN) condition |= G_IO_IN;
        if (what & CURL_POLL_OUT) condition |= G_IO_OUT;
        client->socketSources_[socket] =
            g_unix_fd_add(socket, static_cast<GIOCondition>(condition), &CurlHttpClient::onSocketReady, client);
        return 0;
    });
}

// curl asks to be woken after timeoutMs (-1: no wake-up wanted). It must not
// be driven from inside this callback, so a GLib timeout does it.
int CurlHttpClient::onTimer(CURLM*, long timeoutMs, void* data) {
    auto* client = static_cast<CurlHttpClient*>(data);
    if (client->timerSource_) {
        g_source_remove(client->timerSource_);
        client->timerSource_ = 0;
    }
    if (timeoutMs >= 0) {
        client->timerSource_ = g_timeout_add(static_cast<guint>(timeoutMs), &CurlHttpClient::onTimeout, client);
    }
    return 0;
}

gboolean CurlHttpClient::onSocketReady(gint fd, GIOCondition condition, gpointer data) {
    auto* client = static_cast<CurlHttpClient*>(data);
    int events = 0;
    if (condition & G_IO_IN) events |= CURL_CSELECT_IN;
    if (condition & G_IO_OUT) events |= CURL_CSELECT_OUT;
    if (condition & (G_IO_ERR | G_IO_HUP)) events |= CURL_CSELECT_ERR;
    guarded("curl socket ready", [&] { client->socketAction(fd, events); });
    // curl removes sources it no longer wants through onSocket.
    return G_SOURCE_CONTINUE;
}

gboolean CurlHttpClient::onTimeout(gpointer data) {
    auto* client = static_cast<CurlHttpClient*>(data);
    client->timerSource_ = 0;
    guarded("curl timeout", [&] { client->socketAction(CURL_SOCKET_TIMEOUT, 0); });
    return G_SOURCE_REMOVE;
}

void CurlHttpClient::socketAction(curl_socket_t socket, int events) {
    int running = 0;
    insideCurl_ = true;
    curl_multi_socket_action(multi_.get(), socket, events, &running);
    insideCurl_ = false;
    collectFinished();
    if (!waiting_.empty()) addPendingTransfers();
}

void CurlHttpClient::collectFinished() {
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_.get(), &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        CURL* easy = message->easy_handle;
        const CURLcode result = message->data.result;
        Transfer* transfer = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, &transfer);
        auto found = transfers_.find(transfer);
        if (found == transfers_.end()) continue;
        std::unique_ptr<Transfer> owned = std::move(found->second);
        transfers_.erase(found);
        curl_multi_remove_handle(multi_.get(), easy);
        finish(*owned, result);
    }
}

void CurlHttpClient::finish(Transfer& transfer, CURLcode result) {
    platform::DownloadResponse record;
    record.request = transfer.request;
    record.response = transfer.response;
    if (transfer.failure) {
        record.error = transfer.failure;
    } else if (result != CURLE_OK) {
        record.error = curlError(result, transfer.errorBuffer);
    } else if (!transfer.response || !transfer.file) {
        record.error = platform::Error{"curl", CURLE_WEIRD_SERVER_REPLY, "the server sent no response"};
    }
    if (record.error) {
        transfer.file.discard();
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
    auto task = GObjectPtr<GTask>::adopt(g_task_new(nullptr, nullptr, &CurlHttpClient::onStored, nullptr));
    g_task_set_task_data(task.get(), storing.release(), [](gpointer data) { delete static_cast<Storing*>(data); });
    g_task_run_in_thread(
        task.get(), [](GTask*, gpointer, gpointer data, GCancellable*) { store(static_cast<Storing*>(data)->job); });
    reportActivity(true);
}

void CurlHttpClient::onStored(GObject*, GAsyncResult* result, gpointer) {
    // Taken out of the task here: what the caller handed in (the completion
    // above all) goes on this thread, whichever thread lets the task go.
    Storing storing = std::move(*static_cast<Storing*>(g_task_get_task_data(G_TASK(result))));
    const auto client = storing.client.lock();
    if (!client) return;
    guarded("download stored", [&] { (*client)->stored(storing); });
}

void CurlHttpClient::stored(Storing& storing) {
    --storing_;
    platform::DownloadResponse& record = storing.record;
    if (storing.job.error) {
        record.error = storing.job.error;
    } else {
        record.fileURL = platform::URL::fileURLWithPath(storing.job.destinationPath);
        if (storing.progress && !storing.progressComplete) {
            mainQueue_.async([progress = storing.progress] { (*progress)(1.0); });
        }
    }
    complete(std::move(storing.completion), std::move(record));
    reportActivity(true);
}

size_t CurlHttpClient::onHeader(char* buffer, size_t size, size_t count, void* data) {
    auto* transfer = static_cast<Transfer*>(data);
    const size_t length = size * count;
    return guarded("curl header", size_t(0), [&] {
        return transfer->client->headerLine(*transfer, std::string_view(buffer, length)) ? length : size_t(0);
    });
}

size_t CurlHttpClient::onBody(char* buffer, size_t size, size_t count, void* data) {
    auto* transfer = static_cast<Transfer*>(data);
    const size_t length = size * count;
    return guarded("curl body", size_t(0),
                   [&] { return transfer->client->body(*transfer, buffer, length) ? length : size_t(0); });
}

int CurlHttpClient::onProgress(void* data, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t, curl_off_t) {
    auto* transfer = static_cast<Transfer*>(data);
    guarded("curl progress", [&] { transfer->client->progressed(*transfer, dlTotal, dlNow); });
    return 0;
}

bool CurlHttpClient::headerLine(Transfer& transfer, std::string_view line) {
    if (transfer.response) return true;  // trailers of a chunked body
    if (line.rfind("HTTP/", 0) == 0) {
        // A new response begins (the first, or the one a redirect led to).
        transfer.headerFields.clear();
        return true;
    }
    const std::string_view field = trim(line);
    if (!field.empty()) {
        const auto colon = field.find(':');
        if (colon == std::string_view::npos) return true;
        transfer.headerFields.emplace_back(std::string(trim(field.substr(0, colon))),
                                           std::string(trim(field.substr(colon + 1))));
        return true;
    }
    long status = 0;
    curl_easy_getinfo(transfer.easy.get(), CURLINFO_RESPONSE_CODE, &status);
    if (status < 200) return true;  // an interim response; the real one follows
    if (status / 100 == 3) {
        for (const auto& [name, value] : transfer.headerFields) {
            // curl follows it (or fails the transfer when it may not).
            if (equalsIgnoringCase(name, "Location")) return true;
        }
    }
    return finalHeaders(transfer, status);
}

bool CurlHttpClient::finalHeaders(Transfer& transfer, long status) {
    platform::HTTPURLResponse response;
    const char* effective = nullptr;
    curl_easy_getinfo(transfer.easy.get(), CURLINFO_EFFECTIVE_URL, &effective);
    // Where a redirect took the download, as the server wrote it.
    response.url = effective ? platform::URL::fromWebURLString(effective) : transfer.request.url;
    response.statusCode = static_cast<int>(status);
    response.headerFields = std::move(transfer.headerFields);
    response.suggestedFilename = suggestedFilename(response.headerFields, response.url);
    transfer.response = response;

    if (status < 200 || status > 299) {
        transfer.failure = platform::Error{"HTTP", static_cast<int>(status), "HTTP " + std::to_string(status)};
        return false;
    }

    const std::string name = response.suggestedFilename.value_or("download");
    const std::string heldPath = downloadDir_ + "/" + name;
    if (transfer.destination) {
        platform::DownloadDestination destination =
            (*transfer.destination)(platform::URL::fileURLWithPath(heldPath), response);
        if (!destination.url.isFileURL() || destination.url.path().empty() || destination.url.path().back() == '/') {
            transfer.failure = platform::Error{"curl", CURLE_WRITE_ERROR,
                                               "not a file destination: " + destination.url.absoluteString()};
            return false;
        }
        if (destination.refused) {
            transfer.failure = platform::Error{"download", ECANCELED, "the download was refused"};
            return false;
        }
        transfer.destinationPath = destination.url.path();
        transfer.replaceExisting = destination.removePreviousFile;
        transfer.keepFreeBytes = destination.keepFreeBytes;
        const std::string folder = directoryOf(transfer.destinationPath);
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
    auto file = PendingFile::createTemporary(directoryOf(transfer.destinationPath) + "/.download-XXXXXX");
    if (!file) {
        transfer.failure = systemError("cannot write next to " + transfer.destinationPath, errno);
        return false;
    }
    transfer.file = std::move(*file);
    return true;
}

// Written straight from curl's buffer, in the pieces curl hands over (16 KiB
// at most): copying them into blocks of 256 KiB or 1 MiB first measured about
// twice the system time for a large file, not less.
bool CurlHttpClient::body(Transfer& transfer, const char* data, size_t size) {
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
        transfer.written += written;
    }
    if (transfer.keepFreeBytes > 0 && transfer.written >= transfer.nextSpaceCheck) {
        transfer.nextSpaceCheck = transfer.written + kSpaceCheckStep;
        if (const auto free = freeBytesOf(transfer.file.fd()); free && *free < transfer.keepFreeBytes) {
            transfer.failure = platform::Error{
                "download", ENOSPC, "stopped: the disk holding " + transfer.destinationPath + " is almost full"};
            return false;
        }
    }
    if (transfer.written - transfer.writebackFrom >= kWritebackStep) {
        // Only a head start for the fsync that makes the file durable: where a
        // file system cannot start writeback early, that fsync does it all.
        (void)sync_file_range(transfer.file.fd(), transfer.writebackFrom, transfer.written - transfer.writebackFrom,
                              SYNC_FILE_RANGE_WRITE);
        transfer.writebackFrom = transfer.written;
    }
    return true;
}

void CurlHttpClient::progressed(Transfer& transfer, curl_off_t total, curl_off_t now) {
    // Before the final headers the numbers may be a redirect's.
    if (!transfer.file) return;
    transfer.total = total;
    transfer.received = now;
    if (total > 0) {
        const int percent = static_cast<int>(std::min<curl_off_t>(100, now * 100 / total));
        if (percent > transfer.reportedPercent) {
            transfer.reportedPercent = percent;
            if (transfer.progress) {
                const double fraction = static_cast<double>(now) / static_cast<double>(total);
                mainQueue_.async([progress = transfer.progress, fraction] { (*progress)(std::min(1.0, fraction)); });
            }
        }
    }
    reportActivity(false);
}

void CurlHttpClient::reportActivity(bool force) {
    const auto observer = observer_.lock();
    if (!observer) return;
    // A download being stored counts as running, and as done.
    const size_t count = transfers_.size() + storing_;
    if (count == 0) {
        if (reportedActivityCount_ != 0 || force) {
            reportedActivityCount_ = 0;
            reportedActivityPercent_ = -1;
            observer->downloadActivityChanged(std::nullopt);
        }
        return;
    }
    curl_off_t total = 0;
    curl_off_t received = 0;
    if (transfers_.empty()) total = received = 1;
    for (const auto& [key, transfer] : transfers_) {
        if (transfer->total <= 0) continue;
        total += transfer->total;
        received += transfer->received;
    }
    const double fraction = total > 0 ? static_cast<double>(received) / static_cast<double>(total) : 0.0;
    const int percent = static_cast<int>(fraction * 100);
    if (!force && percent == reportedActivityPercent_ && count == reportedActivityCount_) return;
    reportedActivityPercent_ = percent;
    reportedActivityCount_ = count;
    observer->downloadActivityChanged(fraction);
}

}  // namespace linuxrt
