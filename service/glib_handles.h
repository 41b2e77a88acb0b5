/*
 * Pairs GLib pointers with the call that releases them, so that std::unique_ptr can own them. A
 * handle takes over one reference or allocation its creator already holds and adds none; when it
 * is null, the deleter is not run.
 */
#pragma once

#include <glib-object.h>
#include <glib.h>

#include <memory>

// Owners for the few GLib things the service holds.
namespace demo {

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct GErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
struct GFree {
    void operator()(gpointer data) const { g_free(data); }
};
struct GMainLoopUnref {
    void operator()(GMainLoop* loop) const { g_main_loop_unref(loop); }
};
struct GBytesUnref {
    void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};

// T must be a GObject type.
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;
using GCharPtr = std::unique_ptr<gchar, GFree>;
using GMainLoopPtr = std::unique_ptr<GMainLoop, GMainLoopUnref>;
using GBytesPtr = std::unique_ptr<GBytes, GBytesUnref>;

}  // namespace demo
