#pragma once

#include <glib-object.h>

#include "linux/base/gobject_ptr.h"

namespace linuxrt {

// A reference that does not keep its GObject alive and reads as empty once
// the object is finalized. For what someone else owns, a toplevel above all:
// GTK emits a window's "destroy" only when its last reference goes, so a
// strong reference kept to a closed window keeps it, and its pointer to the
// window it is transient for, past that window's end.
template <typename T>
class GObjectWeakPtr {
public:
    GObjectWeakPtr() { g_weak_ref_init(&ref_, nullptr); }
    explicit GObjectWeakPtr(T* object) { g_weak_ref_init(&ref_, object); }
    GObjectWeakPtr(const GObjectWeakPtr&) = delete;
    GObjectWeakPtr& operator=(const GObjectWeakPtr&) = delete;
    ~GObjectWeakPtr() { g_weak_ref_clear(&ref_); }

    void reset(T* object = nullptr) { g_weak_ref_set(&ref_, object); }
    // A strong reference for the time it is used; empty when the object is gone.
    GObjectPtr<T> lock() const { return GObjectPtr<T>::adopt(static_cast<T*>(g_weak_ref_get(&ref_))); }

private:
    mutable GWeakRef ref_;
};

}  // namespace linuxrt
