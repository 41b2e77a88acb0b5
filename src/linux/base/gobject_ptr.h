#pragma once

#include <glib-object.h>

#include <memory>
#include <utility>

namespace linuxrt {

// A counted reference to a GObject. Construction says where the reference
// comes from: `adopt` takes one the caller already owns (a "transfer full"
// return), `retain` takes a new one, `sink` owns a freshly created floating
// object (widgets from *_new()).
template <typename T>
class GObjectPtr {
public:
    GObjectPtr() = default;
    GObjectPtr(std::nullptr_t) {}

    static GObjectPtr adopt(T* object) {
        GObjectPtr p;
        p.object_ = object;
        return p;
    }
    static GObjectPtr retain(T* object) {
        GObjectPtr p;
        if (object) p.object_ = static_cast<T*>(g_object_ref(object));
        return p;
    }
    static GObjectPtr sink(T* object) {
        GObjectPtr p;
        if (object) p.object_ = static_cast<T*>(g_object_ref_sink(object));
        return p;
    }

    GObjectPtr(const GObjectPtr& other) : object_(other.object_) {
        if (object_) g_object_ref(object_);
    }
    GObjectPtr(GObjectPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    GObjectPtr& operator=(GObjectPtr other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    ~GObjectPtr() { reset(); }

    void reset() {
        if (T* old = std::exchange(object_, nullptr)) g_object_unref(old);
    }
    // Hands the reference to the caller (for "transfer full" arguments and returns).
    T* release() { return std::exchange(object_, nullptr); }

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    T* object_ = nullptr;
};

// Frees a non-GObject GLib value with the function its type asks for.
template <typename T>
struct GFreeDeleter;

template <>
struct GFreeDeleter<GError> {
    void operator()(GError* error) const { g_error_free(error); }
};
template <>
struct GFreeDeleter<gchar> {
    void operator()(gchar* text) const { g_free(text); }
};
template <>
struct GFreeDeleter<gchar*> {
    void operator()(gchar** texts) const { g_strfreev(texts); }
};
template <>
struct GFreeDeleter<GKeyFile> {
    void operator()(GKeyFile* file) const { g_key_file_unref(file); }
};
template <>
struct GFreeDeleter<GHashTable> {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
template <>
struct GFreeDeleter<GBytes> {
    void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};
template <>
struct GFreeDeleter<GVariant> {
    void operator()(GVariant* variant) const { g_variant_unref(variant); }
};
template <>
struct GFreeDeleter<GUri> {
    void operator()(GUri* uri) const { g_uri_unref(uri); }
};

template <typename T>
using GUniquePtr = std::unique_ptr<T, GFreeDeleter<T>>;

using GErrorPtr = GUniquePtr<GError>;
using GCharPtr = GUniquePtr<gchar>;

// Collects an error out-parameter: `f(..., error.out())`.
class GErrorOut {
public:
    GError** out() { return &error_; }
    ~GErrorOut() {
        if (error_) g_error_free(error_);
    }
    GErrorOut() = default;
    GErrorOut(const GErrorOut&) = delete;
    GErrorOut& operator=(const GErrorOut&) = delete;

    explicit operator bool() const { return error_ != nullptr; }
    const GError* get() const { return error_; }
    const char* message() const { return error_ ? error_->message : ""; }
    bool matches(GQuark domain, int code) const { return g_error_matches(error_, domain, code); }
    GErrorPtr take() { return GErrorPtr(std::exchange(error_, nullptr)); }

private:
    GError* error_ = nullptr;
};

}  // namespace linuxrt
