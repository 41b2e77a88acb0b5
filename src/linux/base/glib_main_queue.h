#pragma once

#include <glib.h>

#include <functional>
#include <unordered_set>

#include "platform/main_queue.h"

namespace linuxrt {

// The main queue on the default GLib main context. Tasks still pending when
// the queue is destroyed are dropped unrun, with whatever they captured.
class GLibMainQueue final : public platform::MainQueue {
public:
    GLibMainQueue() = default;
    GLibMainQueue(const GLibMainQueue&) = delete;
    GLibMainQueue& operator=(const GLibMainQueue&) = delete;
    ~GLibMainQueue() override;

    void async(std::function<void()> task) override;
    void asyncAfter(double seconds, std::function<void()> task) override;

private:
    struct Task;
    static gboolean run(gpointer data);
    static void release(gpointer data);
    void add(GSource* source, std::function<void()> task);

    std::unordered_set<Task*> pending_;
};

}  // namespace linuxrt
