/*
 * Runs closures on the default GLib main context, each as a one-shot source with its own
 * heap-allocated Task. The add method ties the source to the task and records it in the pending
 * set; GLib then calls run when the source is due and release when the source goes away. Release
 * is the one place where a task is deleted, whether it ran or was dropped.
 */
#include "linux/base/glib_main_queue.h"

#include <utility>
#include <vector>

#include "linux/base/callback_guard.h"
#include "linux/base/glib_timer.h"

namespace linuxrt {

struct GLibMainQueue::Task {
    GLibMainQueue* queue;
    std::function<void()> body;
    guint sourceId = 0;
};

GLibMainQueue::~GLibMainQueue() {
    // Removing a source runs its destroy notify, which erases it from the set.
    std::vector<guint> ids;
    // The ids are copied first because each removal erases from pending_, which would invalidate
    // an iterator over it.
    ids.reserve(pending_.size());
    for (Task* task : pending_) ids.push_back(task->sourceId);
    for (guint id : ids) g_source_remove(id);
}

void GLibMainQueue::async(std::function<void()> task) { add(g_idle_source_new(), std::move(task)); }

void GLibMainQueue::asyncAfter(double seconds, std::function<void()> task) {
    add(g_timeout_source_new(timeoutMilliseconds(seconds)), std::move(task));
}

void GLibMainQueue::add(GSource* source, std::function<void()> body) {
    auto* task = new Task{this, std::move(body)};
    // Idle and timeout sources of the same priority run in the order they were added.
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(source, &GLibMainQueue::run, task, &GLibMainQueue::release);
    pending_.insert(task);
    task->sourceId = g_source_attach(source, nullptr);
    // The context holds its own reference once the source is attached.
    g_source_unref(source);
}

gboolean GLibMainQueue::run(gpointer data) {
    auto* task = static_cast<Task*>(data);
    auto body = std::exchange(task->body, nullptr);
    guarded("MainQueue task", [&] {
        if (body) body();
    });
    return G_SOURCE_REMOVE;
}

void GLibMainQueue::release(gpointer data) {
    auto* task = static_cast<Task*>(data);
    task->queue->pending_.erase(task);
    delete task;
}

}  // namespace linuxrt
