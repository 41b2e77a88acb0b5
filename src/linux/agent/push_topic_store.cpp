/*
 * Holds the subscribed topics in memory and mirrors them to a JSON file. Construction loads the
 * file and sorts its strings into accepted and refused topics, writing the file again when some
 * were refused. Later additions go through add(), which changes the list in memory first and then
 * writes it out whole.
 */
#include "linux/agent/push_topic_store.h"

#include <glib.h>

#include <algorithm>
#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

#include "linux/base/gobject_ptr.h"
#include "policy/push_topic.h"

namespace linuxrt {
namespace {

constexpr const char* kTopicsFile = "push-topics.json";

std::string pathIn(const std::string& dir, const char* name) {
    GCharPtr path(g_build_filename(dir.c_str(), name, nullptr));
    return path.get();
}

std::optional<std::string> readFile(const std::string& path) {
    gchar* contents = nullptr;
    gsize length = 0;
    // A missing file and an unreadable one look alike to the caller: load() then starts with an
    // empty list and logs nothing.
    if (!g_file_get_contents(path.c_str(), &contents, &length, nullptr)) return std::nullopt;
    GCharPtr owned(contents);
    return std::string(contents, length);
}

bool writePrivateFile(const std::string& path, const std::string& contents, platform::Log& log) {
    GErrorOut error;
    // The consistent flag makes GLib write a temporary file and rename it over the old one, so a
    // crash midway does not leave half a list behind.
    if (!g_file_set_contents_full(path.c_str(), contents.data(), static_cast<gssize>(contents.size()),
                                  G_FILE_SET_CONTENTS_CONSISTENT, 0600, error.out())) {
        GCharPtr name(g_path_get_basename(path.c_str()));
        log.write(std::string("push: cannot keep ") + name.get() + ": " + error.message());
        return false;
    }
    return true;
}

}  // namespace

PushTopicStore::PushTopicStore(std::string stateDir, platform::Log& log)
    : path_(pathIn(stateDir, kTopicsFile)), log_(log) {
    load();
}

bool PushTopicStore::add(const std::string& topic) {
    // Looked up before the bound is checked, so a topic already on a full list still answers true.
    if (std::find(topics_.begin(), topics_.end(), topic) != topics_.end()) return true;
    if (topics_.size() >= kMaxTopics) {
        log_.write("push: " + std::to_string(kMaxTopics) + " topics are kept already; no more is subscribed");
        return false;
    }
    topics_.push_back(topic);
    keep();
    return true;
}

void PushTopicStore::load() {
    const auto kept = readFile(path_);
    if (!kept) return;
    // With exceptions off, broken JSON comes back as a discarded value, which is not an array and
    // so takes the same path as JSON of another shape.
    const auto json = nlohmann::json::parse(*kept, nullptr, /*allow_exceptions=*/false);
    if (!json.is_array()) {
        log_.write("push: the kept topic list is damaged; it is ignored");
        return;
    }
    size_t dropped = 0;
    size_t overBound = 0;
    for (const auto& topic : json) {
        // Entries that are not strings are skipped uncounted, so they alone do not cause the file
        // to be written again.
        if (!topic.is_string()) continue;
        auto text = topic.get<std::string>();
        // An older run kept what a page may no longer ask for (a wildcard
        // above all): it is not subscribed again, and not kept. The rules
        // refuse every topic MQTT would not take in a subscription too.
        if (push_topic::refusal(text)) {
            ++dropped;
            refused_.push_back(std::move(text));
            continue;
        }
        // Duplicates are skipped before the bound is checked and so never count as past it. With
        // 103 different accepted topics, 100 stay and 3 go to the refused ones.
        if (std::find(topics_.begin(), topics_.end(), text) != topics_.end()) continue;
        // A list an older run kept past the bound: the first ones stay.
        if (topics_.size() >= kMaxTopics) {
            ++overBound;
            refused_.push_back(std::move(text));
            continue;
        }
        topics_.push_back(std::move(text));
    }
    if (dropped > 0) {
        log_.write("push: " + std::to_string(dropped) + " kept topic(s) no longer accepted; not subscribed");
    }
    if (overBound > 0) {
        log_.write("push: " + std::to_string(overBound) + " kept topic(s) past the first " +
                   std::to_string(kMaxTopics) + "; not subscribed");
    }
    if (dropped > 0 || overBound > 0) keep();
}

void PushTopicStore::keep() { writePrivateFile(path_, nlohmann::json(topics_).dump() + "\n", log_); }

}  // namespace linuxrt
