// vantorell-demo-service: the loopback web service the app opens when no
// service is named, and the fixture the end-to-end tests drive.
#include <glib-unix.h>
#include <glib.h>

#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "demo_server.h"
#include "glib_handles.h"
#include "push_endpoint.h"

namespace {

// The site folder is a macro joined to the neighbouring literals, so it must expand to a string
// literal.
constexpr const char* kUsage =
    "usage: vantorell-demo-service [--port N] [--root DIR] [--push-broker URL]\n"
    "  --port N    port on 127.0.0.1 to listen on; 0 (the default) picks a free one\n"
    "  --root DIR  folder of the site to serve (default: " VANTORELL_DEMO_SITE_DIR
    ")\n"
    "  --push-broker URL  loopback MQTT broker (mqtt://127.0.0.1:PORT) that /__push publishes to\n";

// The defaults are what a run without arguments uses. An empty pushBroker means /__push is not
// added at all.
struct Options {
    std::uint16_t port = 0;
    std::filesystem::path root = VANTORELL_DEMO_SITE_DIR;
    std::optional<demo::LoopbackBroker> pushBroker;
};

// The wider type lets 70000 arrive whole and be refused by the range test before the cast could
// wrap it to 4464. Empty text, signs and trailing characters are refused too.
std::optional<std::uint16_t> parsePort(std::string_view text) {
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

// Returns the options, or nothing after printing one diagnostic line.
std::optional<Options> parseOptions(int argc, char** argv, bool& wantsHelp) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Returns at once, so arguments after --help are not looked at, while a bad one before it
        // has already failed.
        if (arg == "--help" || arg == "-h") {
            wantsHelp = true;
            return options;
        }
        if (arg != "--port" && arg != "--root" && arg != "--push-broker") {
            std::cerr << "vantorell-demo-service: unknown option " << arg << " (try --help)" << std::endl;
            return std::nullopt;
        }
        if (i + 1 >= argc) {
            std::cerr << "vantorell-demo-service: " << arg << " needs a value" << std::endl;
            return std::nullopt;
        }
        // Takes the next argument whatever it looks like, so "--port --root" fails as a bad port
        // number. A repeated option overwrites the earlier value.
        const std::string_view value = argv[++i];
        if (arg == "--port") {
            const auto port = parsePort(value);
            if (!port) {
                std::cerr << "vantorell-demo-service: --port wants a number from 0 to 65535, not " << value
                          << std::endl;
                return std::nullopt;
            }
            options.port = *port;
        } else if (arg == "--push-broker") {
            std::string reason;
            options.pushBroker = demo::LoopbackBroker::parse(std::string(value), reason);
            if (!options.pushBroker) {
                std::cerr << "vantorell-demo-service: --push-broker " << value << ": " << reason << std::endl;
                return std::nullopt;
            }
        } else {
            options.root = std::filesystem::path(std::string(value));
        }
    }
    // Checked after the loop so that the default folder is covered too. The error_code overload
    // returns false for a missing folder instead of throwing.
    std::error_code error;
    if (!std::filesystem::is_directory(options.root, error)) {
        std::cerr << "vantorell-demo-service: --root " << options.root.string() << " is not a folder" << std::endl;
        return std::nullopt;
    }
    return options;
}

// Called from the main loop rather than inside the signal handler, so ordinary GLib calls are
// allowed. It keeps its source alive because main removes both sources by id afterwards.
gboolean quitLoop(gpointer loop) {
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
    bool wantsHelp = false;
    const auto options = parseOptions(argc, argv, wantsHelp);
    if (wantsHelp) {
        std::cout << kUsage;
        return 0;
    }
    if (!options) return 2;

    // Declared before the loop and so destroyed after it. The push endpoint is added before
    // listening starts, so it is in place for the first request.
    demo::DemoServer server(options->root);
    if (options->pushBroker) demo::addPushEndpoint(server.soupServer(), *options->pushBroker);
    std::string error;
    const auto port = server.listen(options->port, error);
    if (!port) {
        std::cerr << "vantorell-demo-service: cannot listen on 127.0.0.1:" << options->port << ": " << error
                  << std::endl;
        return 1;
    }

    const demo::GMainLoopPtr loop(g_main_loop_new(nullptr, FALSE));
    const guint termSource = g_unix_signal_add(SIGTERM, quitLoop, loop.get());
    const guint intSource = g_unix_signal_add(SIGINT, quitLoop, loop.get());
    // Printed once the port is bound and the signal handlers are installed, so a test that waits
    // for this line can connect or send SIGTERM straight away. endl flushes it even when stdout is
    // a pipe.
    std::cout << "listening on http://127.0.0.1:" << *port << "/" << std::endl;
    g_main_loop_run(loop.get());
    // The sources hold the bare loop pointer, so they go before the loop is released.
    g_source_remove(termSource);
    g_source_remove(intSource);
    return 0;
}
