#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/log.h"
#include "platform/storage.h"

namespace linuxrt {

// The credential store on the Secret Service (libsecret). Items carry the
// schema "kr.vantorell.App.Credential" with the attributes "key" and
// "data-dir", so runs with different data dirs never see each other's values.
//
// The system reads the store synchronously while the service only answers
// asynchronously (and a frozen daemon may not answer at all), so every value
// of this data dir is read into memory once at start-up; reads are answered
// from there, writes update it at once and are stored in the background,
// one store per key at a time, the latest value last. Nothing is ever written
// anywhere but to the Secret Service.
//
// When start-up finds the service unusable (no service on the bus, no answer
// within the time limit, or a default collection that is locked: the app
// never unlocks one, as the prompt may have nobody to answer it), one line
// says so and the run keeps what it writes in memory only, never in a file.
// A store that fails later is reported once per outage; the value stays in
// memory.
class SecretServiceKeychain final : public platform::Keychain {
public:
    SecretServiceKeychain(std::string dataDir, platform::Log& log, double timeLimitSeconds = 3.0);
    ~SecretServiceKeychain() override;
    SecretServiceKeychain(const SecretServiceKeychain&) = delete;
    SecretServiceKeychain& operator=(const SecretServiceKeychain&) = delete;

    // Reads the kept values; `done` runs once on the main loop when they are
    // in memory or the service failed, did not answer within the time limit
    // or has its default collection locked (one diagnostic line; the app then
    // goes on with what it could read).
    void load(std::function<void()> done);

    std::optional<std::string> read(const std::string& key) override;
    void write(const std::string& key, const std::string& value) override;

    // Runs the main loop until every write is stored or has failed, for at
    // most the time limit: called before the app exits.
    void flush();

private:
    struct State;
    struct LoadRequest;
    struct StoreRequest;
    static void startStore(const std::shared_ptr<State>& state, const std::string& key, const std::string& value);

    std::shared_ptr<State> state_;
};

}  // namespace linuxrt
