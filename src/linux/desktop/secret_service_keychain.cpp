/*
 * Keeps credentials in a memory cache that is filled once from the Secret Service and written back
 * to it in the background. load() runs a chain of asynchronous calls whose request object is
 * handed from callback to callback, and finish() settles whether this run may store at all.
 * write() updates the cache and starts a store, or leaves the value for the running one to pick up
 * when it ends. Requests hold the shared State weakly, so a callback that outlives the keychain
 * finds nothing and returns. Everything relies on the main loop running, which flush() does itself
 * before exit.
 */
#include "linux/desktop/secret_service_keychain.h"

#include <libsecret/secret.h>

#include <map>
#include <set>
#include <sstream>

#include "linux/base/callback_guard.h"
#include "linux/base/glib_timer.h"
#include "linux/base/gobject_ptr.h"

namespace linuxrt {
namespace {

// libsecret keeps using the schema by pointer, hence the static. With SECRET_SCHEMA_NONE the
// schema name takes part in matching, so items of another schema with equal attributes are not
// found. The entry with a null name ends the attribute list.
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

constexpr const char* kTextContentType = "text/plain";
// How every line about an unusable store ends: what the member still has.
constexpr const char* kKeptInMemory = "; saved logins are kept in memory until the app quits";

struct SecretValueDeleter {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using SecretValuePtr = std::unique_ptr<SecretValue, SecretValueDeleter>;

// A stream prints 3.0 as "3", where std::to_string would give "3.000000" in the log line.
std::string seconds(double value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

}  // namespace

// Owned by the keychain; requests lock it just for the length of a callback. Once it is destroyed
// their weak pointers are empty, so the cancelled calls end without touching it.
struct SecretServiceKeychain::State {
    State(std::string dir, platform::Log& l, double limit) : dataDir(std::move(dir)), log(l), timeLimit(limit) {}
    ~State() {
        // Stores still running when the app goes are abandoned, not waited for.
        for (GCancellable* cancellable : inFlight) g_cancellable_cancel(cancellable);
    }

    // An entry exists in the map just while a store of its key runs; the last store to finish
    // erases it.
    struct KeyStores {
        bool storing = false;
        // The latest value written while a store of the key was running.
        std::optional<std::string> next;
    };

    const std::string dataDir;
    platform::Log& log;
    const double timeLimit;
    // Answers every read, and also holds values the service refused or was never asked to keep.
    std::map<std::string, std::string> cache;
    // Keys written before the start-up read finished: what it reads is older.
    std::set<std::string> writtenDuringLoad;
    bool loading = false;
    std::map<std::string, KeyStores> stores;
    // Borrowed pointers: each request owns its cancellable and has to take it out of this set
    // before it is freed, or the State destructor would cancel a dead object.
    std::set<GCancellable*> inFlight;
    // Start-up found the service unusable: values written in this run stay
    // in memory and the service is not asked again.
    bool memoryOnly = false;
    // A failed store was reported and none has succeeded since: one outage, one line.
    bool storeFailureReported = false;

    // Takes the values of the items the start-up search found; the number
    // of those that were locked.
    int keep(GList* items);
};

// Start-up reading runs in three steps (the service, its default collection,
// the search) under one cancellable and one time limit for all of them.
struct SecretServiceKeychain::LoadRequest {
    // A load can end in several callbacks, so the cancellable is removed here, where all of those
    // paths meet. The body runs before the members are released, so the pointer is still valid.
    ~LoadRequest() {
        if (auto owner = state.lock()) owner->inFlight.erase(cancellable.get());
    }

    std::weak_ptr<State> state;
    GObjectPtr<GCancellable> cancellable;
    GLibTimer timer;
    bool timedOut = false;
    std::function<void()> done;
    GObjectPtr<SecretService> service;
    GObjectPtr<SecretCollection> defaultCollection;

    static void gotService(GObject*, GAsyncResult* result, gpointer data);
    static void gotDefaultCollection(GObject*, GAsyncResult* result, gpointer data);
    static void searched(GObject*, GAsyncResult* result, gpointer data);
    static void search(std::unique_ptr<LoadRequest> request);
    // Ends the load: `items` on success, else `error`.
    void finish(GList* items, const GErrorOut& error);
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

// The request is owned by whichever call is pending: each callback wraps the raw pointer in a
// unique_ptr and either releases it to the next step or lets it be freed.
void SecretServiceKeychain::load(std::function<void()> done) {
    auto* request = new LoadRequest{
        state_, GObjectPtr<GCancellable>::adopt(g_cancellable_new()), {}, false, std::move(done), {}, {}};
    // The timer does not end the load itself. It cancels the pending call, whose callback then
    // arrives with an error, and timedOut tells that case from a real failure of the service.
    request->timer.start(state_->timeLimit, [request] {
        request->timedOut = true;
        g_cancellable_cancel(request->cancellable.get());
    });
    state_->loading = true;
    state_->inFlight.insert(request->cancellable.get());
    secret_service_get(SECRET_SERVICE_NONE, request->cancellable.get(), &LoadRequest::gotService, request);
}

void SecretServiceKeychain::LoadRequest::gotService(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<LoadRequest> request(static_cast<LoadRequest*>(data));
    GErrorOut error;
    request->service = GObjectPtr<SecretService>::adopt(secret_service_get_finish(result, error.out()));
    guarded("keychain load", [&] {
        if (error) return request->finish(nullptr, error);
        // The plain pointer is taken first because C++ does not fix the order of arguments:
        // release() could run before the others are read and leave request empty.
        LoadRequest* next = request.get();
        // Stores go to the default collection: a locked one cannot take them.
        secret_collection_for_alias(next->service.get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE,
                                    next->cancellable.get(), &LoadRequest::gotDefaultCollection, request.release());
    });
}

void SecretServiceKeychain::LoadRequest::gotDefaultCollection(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<LoadRequest> request(static_cast<LoadRequest*>(data));
    GErrorOut error;
    // May stay null, on an error or when no collection has the default alias; finish() then skips
    // its check for a locked collection.
    request->defaultCollection =
        GObjectPtr<SecretCollection>::adopt(secret_collection_for_alias_finish(result, error.out()));
    guarded("keychain load", [&] {
        // A service without aliases still serves the search; only running
        // out of time ends the load here.
        if (error && request->timedOut) return request->finish(nullptr, error);
        search(std::move(request));
    });
}

void SecretServiceKeychain::LoadRequest::search(std::unique_ptr<LoadRequest> request) {
    auto state = request->state.lock();
    if (!state) return;
    // The table has no free functions, as it owns neither string: the key is a literal and the
    // value belongs to State, which the local shared pointer keeps alive during the call.
    GUniquePtr<GHashTable> attributes(g_hash_table_new(g_str_hash, g_str_equal));
    g_hash_table_insert(attributes.get(), const_cast<char*>("data-dir"), const_cast<char*>(state->dataDir.c_str()));
    // No unlocking: with a display, unlocking may open a prompt that nobody answers.
    LoadRequest* next = request.get();
    secret_service_search(next->service.get(), credentialSchema(), attributes.get(),
                          static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS),
                          next->cancellable.get(), &LoadRequest::searched, request.release());
}

void SecretServiceKeychain::LoadRequest::searched(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<LoadRequest> request(static_cast<LoadRequest*>(data));
    GErrorOut error;
    GList* items = secret_service_search_finish(request->service.get(), result, error.out());
    guarded("keychain load", [&] { request->finish(items, error); });
    // finish() just borrows the list and its items, so both are released here whether the search
    // succeeded or not; an empty list is a null pointer and is fine.
    g_list_free_full(items, g_object_unref);
}

// Settles the mode for the rest of the run. An error or a locked default collection sets
// memoryOnly; locked items elsewhere are merely reported, and stores go on. The callback comes
// last, when the cache and all flags are final.
void SecretServiceKeychain::LoadRequest::finish(GList* items, const GErrorOut& error) {
    timer.stop();
    // A keychain that is gone has nobody left to tell.
    auto state = this->state.lock();
    if (!state) return;
    state->loading = false;
    // Each line names the store and what failed, never a value.
    if (error) {
        state->memoryOnly = true;
        state->log.write(timedOut ? "keychain: the Secret Service did not answer within " + seconds(state->timeLimit) +
                                        " s" + kKeptInMemory
                                  : std::string("keychain: the Secret Service is unavailable (") + error.message() +
                                        ")" + kKeptInMemory);
    } else {
        // Has to run before writtenDuringLoad is cleared below, since it uses that set to protect
        // newer values.
        const int locked = state->keep(items);
        if (defaultCollection && secret_collection_get_locked(defaultCollection.get())) {
            state->memoryOnly = true;
            GCharPtr label(secret_collection_get_label(defaultCollection.get()));
            // A collection may have an empty label; its D-Bus object path still tells the member
            // which one is meant.
            const std::string name =
                label && *label ? label.get() : g_dbus_proxy_get_object_path(G_DBUS_PROXY(defaultCollection.get()));
            state->log.write("keychain: the Secret Service collection \"" + name + "\" is locked" +
                             (locked > 0 ? " (" + std::to_string(locked) + " kept values not read)" : std::string()) +
                             kKeptInMemory);
        } else if (locked > 0) {
            state->log.write("keychain: " + std::to_string(locked) +
                             " kept values are in a locked Secret Service collection and were not read");
        }
    }
    state->writtenDuringLoad.clear();
    if (done) done();
}

// Fills the cache from the found items. For stamps 100 and then 200 under one key the second
// replaces the first; for 200 and then 100 the second is skipped. With equal stamps the later one
// in the list wins.
int SecretServiceKeychain::State::keep(GList* items) {
    // Duplicates of a key cannot come from this app (each store replaces);
    // should another client add one, the newest wins.
    std::map<std::string, guint64> modified;
    int locked = 0;
    for (GList* node = items; node != nullptr; node = node->next) {
        auto* item = static_cast<SecretItem*>(node->data);
        SecretValuePtr value(secret_item_get_secret(item));
        // The search asked for secrets without unlocking, so an item with no value is counted as
        // locked.
        if (!value) {
            ++locked;
            continue;
        }
        GUniquePtr<GHashTable> attributes(secret_item_get_attributes(item));
        const auto* key = static_cast<const char*>(g_hash_table_lookup(attributes.get(), "key"));
        // An item without a key cannot be looked up, and a key written since the load began
        // already has a newer value in the cache.
        if (!key || writtenDuringLoad.contains(key)) continue;
        const char* type = secret_value_get_content_type(value.get());
        if (!type || std::string_view(type) != kTextContentType) continue;
        const guint64 stamp = secret_item_get_modified(item);
        if (auto it = modified.find(key); it != modified.end() && it->second > stamp) continue;
        modified[key] = stamp;
        gsize length = 0;
        const gchar* bytes = secret_value_get(value.get(), &length);
        // Built with the explicit length, so a value containing zero bytes is kept whole.
        cache[key] = std::string(bytes, length);
    }
    return locked;
}

// Never asks the service: before the load has finished, just the values written in this run are
// found.
std::optional<std::string> SecretServiceKeychain::read(const std::string& key) {
    const auto it = state_->cache.find(key);
    if (it == state_->cache.end()) return std::nullopt;
    return it->second;
}

// The cache changes first, so a read sees the value at once whatever becomes of the store. With A
// being stored, writing B and then C leaves C in next: B is never sent, and C follows when A is
// done.
void SecretServiceKeychain::write(const std::string& key, const std::string& value) {
    state_->cache[key] = value;
    if (state_->memoryOnly) return;
    // A store started during the load goes ahead, since it is not yet known whether the service is
    // usable; the key is noted so that the load does not put the old value back.
    if (state_->loading) state_->writtenDuringLoad.insert(key);
    auto& stores = state_->stores[key];
    if (stores.storing) {
        stores.next = value;
        return;
    }
    startStore(state_, key, value);
}

// The caller makes sure that no store of this key is running; two at once could finish in either
// order and leave the older value in the service.
void SecretServiceKeychain::startStore(const std::shared_ptr<State>& state, const std::string& key,
                                       const std::string& value) {
    state->stores[key].storing = true;
    auto* request = new StoreRequest{state, key, GObjectPtr<GCancellable>::adopt(g_cancellable_new()), {}, false};
    request->timer.start(state->timeLimit, [request] {
        request->timedOut = true;
        g_cancellable_cancel(request->cancellable.get());
    });
    state->inFlight.insert(request->cancellable.get());

    // The size is passed explicitly, so the value need not be text without zero bytes.
    SecretValuePtr secret(secret_value_new(value.data(), static_cast<gssize>(value.size()), kTextContentType));
    const std::string label = "VantorellKR credential " + key;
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
        state->inFlight.erase(request->cancellable.get());
        if (stored) {
            // A success ends the outage, so the next failure is logged again.
            state->storeFailureReported = false;
        } else if (!std::exchange(state->storeFailureReported, true)) {
            // The value itself never appears in a line.
            const std::string reason = request->timedOut ? "no answer within " + seconds(state->timeLimit) + " s"
                                                         : std::string(error.message());
            state->log.write("keychain: the Secret Service did not store \"" + request->key + "\" (" + reason +
                             "); values it does not store are kept in memory until the app quits");
        }
        auto& stores = state->stores[request->key];
        stores.storing = false;
        // The waiting value is moved out before the new store starts, which leaves next free for a
        // further write. A failed store is not retried, but a newer value is still tried.
        if (auto next = std::exchange(stores.next, std::nullopt)) {
            startStore(state, request->key, *next);
        } else {
            state->stores.erase(request->key);
        }
    });
}

// Each blocking iteration lets store callbacks run, and they clear the storing flags. The deadline
// timer also wakes the loop, so it cannot block forever on a silent service. The limit covers the
// whole wait: a second store queued behind the first gets no extra time.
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
    deadline.start(state_->timeLimit, [&expired] { expired = true; });
    while (busy() && !expired) g_main_context_iteration(nullptr, TRUE);
}

}  // namespace linuxrt
