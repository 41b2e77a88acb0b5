/*
 * Turns the process arguments into a single result that says what to do, without printing or
 * exiting itself. GOption first splits options from the link; then the number of links is checked,
 * help and version are answered, and the remaining values are checked one by one over the built
 * options. The first bad value ends the parse with a usage error, so a result to run holds only
 * values that passed.
 */
#include "main/command_line.h"

#include <glib.h>

#include <cmath>
#include <memory>

#include "linux/base/broker_address.h"
#include "linux/base/gobject_ptr.h"
#include "platform/ascii.h"
#include "platform/url.h"
#include "policy/cookie_domain.h"

namespace linuxrt {
namespace {

// Both bounds are allowed: 1 and 3600 pass, 0.5 and 3601 do not. The usage error for --retry-after
// spells these numbers out in its text, so they change together.
constexpr double kShortestRetryAfter = 1.0;
constexpr double kLongestRetryAfter = 3600.0;

struct OptionContextDeleter {
    void operator()(GOptionContext* context) const { g_option_context_free(context); }
};

// A relative path is taken from the current directory, so "a/../b" in /tmp becomes /tmp/b; the
// file need not exist. The data dir is passed on to other programs' command lines, where a
// relative path could mean another place.
std::string absolutePath(const char* path) {
    GCharPtr absolute(g_canonicalize_filename(path, nullptr));
    return absolute.get();
}

// A plain decimal number, in the C locale whatever the desktop's.
std::optional<double> secondsFrom(const char* text) {
    char* end = nullptr;
    const double value = g_ascii_strtod(text, &end);
    // Three ways to fail: no number at all ("" or "abc"), something left after it ("5s", or "2,5",
    // which stops at the comma), and "inf" or "nan", which strtod accepts.
    if (end == text || *end != '\0' || !std::isfinite(value)) return std::nullopt;
    return value;
}

// The options of such a result stay at their defaults; only the action and the text mean anything.
CommandLine usageError(std::string reason) {
    CommandLine result;
    result.action = CommandLine::Action::usageError;
    result.text = std::move(reason) + " (see --help)";
    return result;
}

}  // namespace

bool isLoadableServiceURL(const std::string& text) {
    // Checked in the form the web container will load: it percent-encodes the
    // base URL before parsing it.
    const auto url = platform::URL::fromQueryEncodedString(text);
    // Text without a scheme, such as "example.com/start", and a URL with an empty host stop here.
    if (!url || !url->scheme() || !url->host() || url->host()->empty()) return false;
    const std::string scheme = platform::asciiLowercased(*url->scheme());
    return scheme == "http" || scheme == "https";
}

CommandLine parseCommandLine(const std::vector<std::string>& arguments, const RunOptions& built) {
    // GOption fills these with newly allocated strings.
    struct Values {
        // Null means the option was not given, which the checks below tell apart from an empty
        // value.
        gchar* baseURL = nullptr;
        gchar* cookieDomain = nullptr;
        gchar* dataDir = nullptr;
        gchar* screenshot = nullptr;
        gchar* pushBroker = nullptr;
        gchar* retryAfter = nullptr;
        gboolean softwareRendering = FALSE;
        gboolean lean = FALSE;
        gboolean background = FALSE;
        gboolean service = FALSE;
        gboolean help = FALSE;
        gboolean version = FALSE;
        // Runs on each return, usage errors included; g_free ignores null. Whatever the result
        // keeps must therefore be copied out of these strings.
        ~Values() {
            g_free(baseURL);
            g_free(cookieDomain);
            g_free(dataDir);
            g_free(screenshot);
            g_free(pushBroker);
            g_free(retryAfter);
        }
    } values;

    // The entries hold the addresses of the fields above, which must stay in place until parsing
    // is over. STRING arguments are converted to UTF-8, while FILENAME ones keep their bytes,
    // since a path need not be valid UTF-8.
    GOptionEntry entries[] = {
        {"base-url", 0, 0, G_OPTION_ARG_STRING, &values.baseURL, "Open this service instead of the built-in one",
         "URL"},
        {"cookie-domain", 0, 0, G_OPTION_ARG_STRING, &values.cookieDomain, "Domain attribute of the member cookie",
         "DOMAIN"},
        {"data-dir", 0, 0, G_OPTION_ARG_FILENAME, &values.dataDir,
         "Keep all per-user state of this run (settings, cookies, web data, files, keychain items) under DIR", "DIR"},
        {"screenshot", 0, 0, G_OPTION_ARG_FILENAME, &values.screenshot,
         "Save a PNG of the window once the first page has loaded and the splash is gone, then quit", "FILE"},
        {"push-broker", 0, 0, G_OPTION_ARG_STRING, &values.pushBroker,
         "Take push messages from this MQTT broker (mqtt://HOST[:PORT] or mqtts://HOST[:PORT]), or from the first "
         "that answers of several, separated by commas",
         "URL[,URL...]"},
        {"retry-after", 0, 0, G_OPTION_ARG_STRING, &values.retryAfter,
         "Wait SECONDS before trying a page that did not load again (default 2; each later wait doubles, up to a "
         "minute)",
         "SECONDS"},
        {"software-rendering", 0, 0, G_OPTION_ARG_NONE, &values.softwareRendering,
         "Draw pages without the GPU (for graphics drivers that show a blank window; scrolling is less smooth)",
         nullptr},
        {"lean", 0, 0, G_OPTION_ARG_NONE, &values.lean,
         "Use as little memory as possible, for small machines (pages drawn without the GPU, smaller caches: "
         "scrolling is less smooth and going back a page loads it again)",
         nullptr},
        {"background", 0, 0, G_OPTION_ARG_NONE, &values.background,
         "Start in the background, without a window, to receive push notifications (as at login)", nullptr},
        // The desktop starting the app over D-Bus (its entry is D-Bus
        // activatable); the window comes when the desktop asks for it.
        {"gapplication-service", 0, G_OPTION_FLAG_HIDDEN, G_OPTION_ARG_NONE, &values.service,
         "Started by the session bus", nullptr},
        {"version", 0, 0, G_OPTION_ARG_NONE, &values.version, "Print the version and quit", nullptr},
        {"help", 'h', 0, G_OPTION_ARG_NONE, &values.help, "Show this help and quit", nullptr},
        {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr},
    };

    std::unique_ptr<GOptionContext, OptionContextDeleter> context(g_option_context_new("[LINK]"));
    // GOption's own --help prints and ends the process; with it off, help is an ordinary flag and
    // its text goes back to the caller.
    g_option_context_set_help_enabled(context.get(), FALSE);
    g_option_context_set_summary(context.get(),
                                 "Opens the member service in a window. Given a LINK to one of its pages, opens that "
                                 "page, in the window already open for the same data dir if there is one.");
    g_option_context_add_main_entries(context.get(), entries, nullptr);

    // GOption drops consumed arguments from the pointer array; the strings stay ours.
    std::vector<std::string> copies = arguments;
    std::vector<char*> argv;
    // These pointers go into the strings of `copies`, which must not be resized or changed while
    // argv is in use.
    for (auto& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    // The closing null is not counted.
    int argc = static_cast<int>(copies.size());
    // GOption takes the address of the array pointer, so it needs a variable of its own; what is
    // left after parsing is read through it.
    char** argvp = argv.data();

    GErrorOut error;
    if (!g_option_context_parse(context.get(), &argc, &argvp, error.out())) return usageError(error.message());
    // The program's name counts too: 1 means no link and 2 means one. For "app --lean A B" the
    // option is dropped, 3 remain, and the message names B. This comes before help, so two links
    // are an error even with --help.
    if (argc > 2) return usageError(std::string("one link at a time, not also \"") + argvp[2] + "\"");

    CommandLine result;
    // Help wins over version, and both come before the values are checked: "--help --retry-after
    // 0" still shows the help.
    if (values.help) {
        result.action = CommandLine::Action::help;
        GCharPtr text(g_option_context_get_help(context.get(), TRUE, nullptr));
        result.text = text.get();
        return result;
    }
    if (values.version) {
        result.action = CommandLine::Action::version;
        return result;
    }

    // The build's options are the base, and each value given replaces its own field; the others
    // stay as built.
    result.options = built;
    if (values.baseURL) {
        if (!isLoadableServiceURL(values.baseURL)) {
            return usageError(std::string("--base-url needs an absolute http or https URL, not \"") + values.baseURL +
                              "\"");
        }
        result.options.settings.baseURL = values.baseURL;
    }
    if (values.cookieDomain) {
        if (!isCookieDomain(values.cookieDomain)) {
            return usageError(std::string("--cookie-domain needs a host name such as .example.com, not \"") +
                              values.cookieDomain + "\"");
        }
        result.options.settings.cookieDomain = values.cookieDomain;
    }
    if (values.dataDir) {
        // An empty path would turn into the current directory when made absolute, so it is refused
        // first.
        if (*values.dataDir == '\0') return usageError("--data-dir needs a directory");
        result.options.dataDir = absolutePath(values.dataDir);
    }
    if (values.pushBroker) {
        // A list with an entry that is not usable still runs on the others
        // (the push client says which); with none, the run stops here.
        std::vector<BrokerAddress::ListError> errors;
        // The list is parsed only to see whether any entry is usable; the text is kept as it was
        // given.
        if (BrokerAddress::parseList(values.pushBroker, errors).empty()) {
            return usageError(std::string("--push-broker needs an mqtt:// or mqtts:// URL (") +
                              BrokerAddress::whyNoneUsable(errors) + ")");
        }
        result.options.pushBroker = values.pushBroker;
    }
    if (values.retryAfter) {
        const auto seconds = secondsFrom(values.retryAfter);
        // The empty case is tested first, as the comparisons read the value.
        if (!seconds || *seconds < kShortestRetryAfter || *seconds > kLongestRetryAfter) {
            return usageError(std::string("--retry-after needs a number of seconds from 1 to 3600, not \"") +
                              values.retryAfter + "\"");
        }
        result.options.firstRetryDelay = *seconds;
    }
    if (values.screenshot) {
        if (*values.screenshot == '\0') return usageError("--screenshot needs a file name");
        result.options.screenshotPath = absolutePath(values.screenshot);
    }
    // Unlike the values above, the four flags are copied even when not given, so they replace
    // whatever `built` held with false.
    result.options.softwareRendering = values.softwareRendering;
    result.options.lean = values.lean;
    result.options.background = values.background;
    result.options.startedByBus = values.service;
    // Whether it may open is the app's rule for links from outside, once it runs.
    if (argc == 2) result.options.link = argvp[1];
    // The action is still `run`, its default.
    return result;
}

}  // namespace linuxrt
