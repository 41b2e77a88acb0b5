#pragma once

#include <curl/curl.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <utility>

namespace linuxrt {

struct CurlEasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct CurlMultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct CurlSlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

using CurlEasyPtr = std::unique_ptr<CURL, CurlEasyDeleter>;
using CurlMultiPtr = std::unique_ptr<CURLM, CurlMultiDeleter>;
using CurlSlistPtr = std::unique_ptr<curl_slist, CurlSlistDeleter>;

// A file a download is being written to, next to where it will end up. Until
// it is committed (renamed over its destination) the destructor closes and
// removes it, so a failed or abandoned download leaves nothing behind.
class PendingFile {
public:
    PendingFile() = default;
    PendingFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    PendingFile(PendingFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}
    PendingFile& operator=(PendingFile&& other) noexcept {
        if (this != &other) {
            discard();
            fd_ = std::exchange(other.fd_, -1);
            path_ = std::move(other.path_);
        }
        return *this;
    }
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    ~PendingFile() { discard(); }

    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    explicit operator bool() const { return fd_ >= 0; }

    // Closes the descriptor; the file stays until committed or discarded.
    int close() {
        const int result = fd_ >= 0 ? ::close(std::exchange(fd_, -1)) : 0;
        return result;
    }
    // The file now lives under another name: nothing left to remove.
    void committed() { path_.clear(); }

    void discard() {
        close();
        if (!path_.empty()) ::unlink(path_.c_str());
        path_.clear();
    }

private:
    int fd_ = -1;
    std::string path_;
};

}  // namespace linuxrt
