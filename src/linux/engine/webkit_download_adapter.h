#pragma once

#include <webkit/webkit.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "linux/base/gobject_ptr.h"
#include "linux/base/signal_connection.h"
#include "platform/download.h"

namespace linuxrt {

// A download the web engine performs, as the system's Download. The engine's
// signals become delegate calls: decide-destination asks the delegate where
// to write, finished and failed report the end once. A download no delegate
// wants is cancelled rather than left to write into the user's folders, and
// one that would leave its disk with less free space than its delegate asked
// to keep is cancelled as its data comes in.
//
// The adapter keeps itself alive while the engine works on the download and
// lets go when the engine reports its end.
class WebKitDownloadAdapter final : public platform::Download,
                                    public std::enable_shared_from_this<WebKitDownloadAdapter> {
public:
    static std::shared_ptr<WebKitDownloadAdapter> create(WebKitDownload* download);
    ~WebKitDownloadAdapter() override;

    void setDelegate(std::weak_ptr<platform::DownloadDelegate> delegate) override;
    void setKeepFreeBytes(std::uint64_t bytes) override { keepFreeBytes_ = bytes; }
    bool hasDelegate() const { return !delegate_.expired(); }
    void cancel();

private:
    explicit WebKitDownloadAdapter(WebKitDownload* download);
    void connectSignals();
    bool decideDestination(const char* suggestedFilename);
    void receivedData(guint64 length);
    void failed(const GError* error);
    void finished();

    GObjectPtr<WebKitDownload> download_;
    std::weak_ptr<platform::DownloadDelegate> delegate_;
    std::shared_ptr<WebKitDownloadAdapter> keepAlive_;
    bool failed_ = false;
    bool ended_ = false;
    // Free bytes the destination's file system keeps while the body arrives.
    std::uint64_t keepFreeBytes_ = 0;
    guint64 received_ = 0;
    guint64 nextSpaceCheck_ = 0;
    bool stoppedForSpace_ = false;
    std::vector<SignalConnection> connections_;
};

}  // namespace linuxrt
