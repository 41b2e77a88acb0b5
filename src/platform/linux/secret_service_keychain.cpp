/*
 * Keeps credentials in an in-memory cache, with libsecret holding the copy that outlasts the
 * process. Reads are answered from the cache alone, so kept values appear only after the
 * asynchronous load has finished. A write changes the cache at once and then stores in the
 * background, one store per key at a time. Pending requests hold the shared state weakly, so one
 * that ends after the keychain has gone just frees itself. Before exit, flush turns the main loop
 * so that running stores can end.
 */
#include "platform/linux/secret_service_keychain.h"

#include <libsecret/secret.h>

#include <map>
#include <set>
#include <sstream>

#include "platform/linux/callback_guard.h"
#include "platform/linux/glib_timer.h"
#include "platform/linux/gobject_ptr.h"

namespace linuxrt {
namespace {

const SecretSchema* credentialSchema() {
    static const SecretSchema schema = {
        "kr.vantorell.App.Credential",
        SECRET_SCHEMA_NONE,
        {
            {"key", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"data-dir", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
    };
    return &schema;
}

// Written with each stored value and checked on load, where an item of another type is skipped.
constexpr const char* kTextContentType = "text/plain";

struct SecretValueDeleter {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using SecretValuePtr = std::unique_ptr<SecretValue, SecretValueDeleter>;

std::string seconds(double value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

}  // namespace

struct SecretServiceKeychain::State {
    State(std::string dir, platform::Log& l, double limit) : dataDir(std::move(dir)), log(l), timeLimit(limit) {}
    // The pointers in inFlight are borrowed from the pending StoreRequests, which stay alive until
    // their callbacks run. A running load is not in the set; it ends with its answer or its own
    // timer.
    ~State() {
        // Stores still running when the app goes are abandoned, not waited for.
        for (GCancellable* cancellable : inFlight) g_cancellable_cancel(cancellable);
    }

    // An entry lasts only while a store of its key runs. If A is being stored when B and then C
    // are written, next ends up as C and B never reaches the keychain.
    struct KeyStores {
        bool storing = false;
        // The latest value written while a store of the key was running.
        std::optional<std::string> next;
    };

    const std::string dataDir;
    platform::Log& log;
    const double timeLimit;
    std::map<std::string, std::string> cache;
    // Keys written before the start-up read finished: what it reads is older.
    std::set<std::string> writtenDuringLoad;
    // True between the start of the search and its callback; only then does write record keys in
    // writtenDuringLoad.
    bool loading = false;
    std::map<std::string, KeyStores> stores;
    std::set<GCancellable*> inFlight;

    // Takes the values of the items the start-up search found.
    void keep(GList* items);
};

// Owned by the pending search through its raw user-data pointer until finished takes it over. The
// timer's callback uses the same pointer, so the timer must be stopped before the request is
// freed.
struct SecretServiceKeychain::LoadRequest {
    std::weak_ptr<State> state;
    GObjectPtr<GCancellable> cancellable;
    GLibTimer timer;
    bool timedOut = false;
    std::function<void()> done;

    static void finished(GObject*, GAsyncResult* result, gpointer data);
};

struct SecretServiceKeychain::StoreRequest {
    std::weak_ptr<State> state;
    std::string key;
    GObjectPtr<GCancellable> cancellable;
    GLibTimer timer;
    bool timedOut = false;

    static void finished(GObject*, GAsyncResult* result, gpointer data);
};

SecretServiceKeychain::SecretServiceKeychain(std::string dataDir, platform::Log& log, double timeLimitSeconds)
    : state_(std::make_shared<State>(std::move(dataDir), log, timeLimitSeconds)) {}

SecretServiceKeychain::~SecretServiceKeychain() = default;

// Calls done when the search ends, whether it succeeded, failed or timed out, but not if the
// keychain has been destroyed by then.
void SecretServiceKeychain::load(std::function<void()> done) {
    auto* request =
        new LoadRequest{state_, GObjectPtr<GCancellable>::adopt(g_cancellable_new()), {}, false, std::move(done)};
    request->timer.start(state_->timeLimit, [request] {
        request->timedOut = true;
        g_cancellable_cancel(request->cancellable.get());
    });
    state_->loading = true;

    // The table is made without free functions, so it only borrows the key and the directory
    // string.
    GUniquePtr<GHashTable> attributes(g_hash_table_new(g_str_hash, g_str_equal));
    g_hash_table_insert(attributes.get(), const_cast<char*>("data-dir"), const_cast<char*>(state_->dataDir.c_str()));
    // No unlocking: with a display, unlocking may open a prompt that nobody answers.
    secret_service_search(nullptr, credentialSchema(), attributes.get(),
                          static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS),
                          request->cancellable.get(), &LoadRequest::finished, request);
}

void SecretServiceKeychain::LoadRequest::finished(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<LoadRequest> request(static_cast<LoadRequest*>(data));
    request->timer.stop();
    GErrorOut error;
    GList* items = secret_service_search_finish(nullptr, result, error.out());
    guarded("keychain load", [&] {
        // A keychain that is gone has nobody left to tell.
        auto state = request->state.lock();
        if (!state) return;
        state->loading = false;
        if (!error) {
            // A timeout also arrives as an error, through the cancellation; the flag separates it
            // from other failures. A search that succeeded despite a late timer still has its
            // values kept.
            state->keep(items);
        } else if (request->timedOut) {
            state->log.write("keychain did not answer within " + seconds(state->timeLimit) +
                             " s; going on without kept values");
        } else {
            state->log.write(std::string("keychain unavailable (") + error.message() +
                             "); going on without kept values");
        }
        // Cleared only after keep has consulted it, and before done, whose own writes are no
        // longer recorded because loading is already false.
        state->writtenDuringLoad.clear();
        if (request->done) request->done();
    });
    // Stands outside the guarded block because the early return there leaves only the lambda; the
    // list is freed even when the state is gone.
    g_list_free_full(items, g_object_unref);
}

void SecretServiceKeychain::State::keep(GList* items) {
    // Duplicates of a key cannot come from this app (each store replaces);
    // should another client add one, the newest wins.
    std::map<std::string, guint64> modified;
    int locked = 0;
    for (GList* node = items; node != nullptr; node = node->next) {
        auto* item = static_cast<SecretItem*>(node->data);
        GUniquePtr<GHashTable> attributes(secret_item_get_attributes(item));
        const auto* key = static_cast<const char*>(g_hash_table_lookup(attributes.get(), "key"));
        // A value written while the search ran is newer than the one found, so the cached one
        // stays.
        if (!key || writtenDuringLoad.contains(key)) continue;
        SecretValuePtr value(secret_item_get_secret(item));
        // An item without a secret is counted as locked and leaves the cache untouched.
        if (!value) {
            ++locked;
            continue;
        }
        const char* type = secret_value_get_content_type(value.get());
        if (!type || std::string_view(type) != kTextContentType) continue;
        const guint64 stamp = secret_item_get_modified(item);
        // With stamps 100 then 90 the second item is skipped; with 100 then 120 it replaces the
        // first. On equal stamps the later one in the list wins.
        if (auto it = modified.find(key); it != modified.end() && it->second > stamp) continue;
        modified[key] = stamp;
        gsize length = 0;
        const gchar* bytes = secret_value_get(value.get(), &length);
        cache[key] = std::string(bytes, length);
    }
    if (locked > 0) log.write("keychain is locked: " + std::to_string(locked) + " kept values were not read");
}

// Gives nullopt both for a key that does not exist and for one the load has not delivered yet.
std::optional<std::string> SecretServiceKeychain::read(const std::string& key) {
    const auto it = state_->cache.find(key);
    if (it == state_->cache.end()) return std::nullopt;
    return it->second;
}

// The cache is updated before any storing, so read returns the new value at once and keeps
// returning it even if the store fails.
void SecretServiceKeychain::write(const std::string& key, const std::string& value) {
    state_->cache[key] = value;
    if (state_->loading) state_->writtenDuringLoad.insert(key);
    auto& stores = state_->stores[key];
    if (stores.storing) {
        stores.next = value;
        return;
    }
    startStore(state_, key, value);
}

// Expects no other store of this key to be running. It works on the state alone because
// StoreRequest::finished calls it too, with no keychain object at hand.
void SecretServiceKeychain::startStore(const std::shared_ptr<State>& state, const std::string& key,
                                       const std::string& value) {
    state->stores[key].storing = true;
    auto* request = new StoreRequest{state, key, GObjectPtr<GCancellable>::adopt(g_cancellable_new()), {}, false};
    request->timer.start(state->timeLimit, [request] {
        request->timedOut = true;
        g_cancellable_cancel(request->cancellable.get());
    });
    state->inFlight.insert(request->cancellable.get());

    // Passing the size keeps zero bytes inside the value from cutting it short.
    SecretValuePtr secret(secret_value_new(value.data(), static_cast<gssize>(value.size()), kTextContentType));
    const std::string label = "VantorellKR credential " + key;
    // The name and value pairs must fit the schema and end with a null. load searches by
    // "data-dir", and keep reads "key" back to name the cache entry.
    secret_password_store_binary(credentialSchema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.get(),
                                 request->cancellable.get(), &StoreRequest::finished, request, "key", key.c_str(),
                                 "data-dir", state->dataDir.c_str(), nullptr);
}

void SecretServiceKeychain::StoreRequest::finished(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<StoreRequest> request(static_cast<StoreRequest*>(data));
    request->timer.stop();
    GErrorOut error;
    const bool stored = secret_password_store_finish(result, error.out());
    guarded("keychain store", [&] {
        auto state = request->state.lock();
        if (!state) return;
        // Must happen before the request releases its cancellable, or the state's destructor would
        // cancel a dangling pointer.
        state->inFlight.erase(request->cancellable.get());
        // A failed value is logged but not retried; a newer one waiting in next is still tried
        // below.
        if (!stored) {
            // The value itself never appears in a line.
            const std::string reason = request->timedOut ? "no answer within " + seconds(state->timeLimit) + " s"
                                                         : std::string(error.message());
            state->log.write("keychain: \"" + request->key + "\" was not stored (" + reason + ")");
        }
        auto& stores = state->stores[request->key];
        stores.storing = false;
        // The exchange empties next before the new store begins, so the same value is not stored
        // twice. startStore sets storing again within this callback, so flush sees no idle gap
        // between the two stores.
        if (auto next = std::exchange(stores.next, std::nullopt)) {
            startStore(state, request->key, *next);
        } else {
            state->stores.erase(request->key);
        }
    });
}

// Returns at once when nothing is being stored. Otherwise it blocks its caller while other sources
// on the default main context keep being dispatched, so unrelated callbacks may run inside this
// call.
void SecretServiceKeychain::flush() {
    const auto busy = [this] {
        for (const auto& [key, stores] : state_->stores) {
            if (stores.storing) return true;
        }
        return false;
    };
    if (!busy()) return;
    bool expired = false;
    GLibTimer deadline;
    // One limit covers all the stores together, including those started from next. The timer also
    // wakes the blocking iteration below, which might otherwise wait on with no event to end it.
    deadline.start(state_->timeLimit, [&expired] { expired = true; });
    while (busy() && !expired) g_main_context_iteration(nullptr, TRUE);
}

}  // namespace linuxrt
