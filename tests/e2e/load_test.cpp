// The real app under load, in the sanitizer build: a burst of bridge
// messages, downloads of every kind started at once (some failing) and
// pop-ups opened and closed one after another, twice over. Every answer and
// every download end comes exactly once, the second round leaves the UI
// process no bigger than the first did, and no sanitizer speaks.
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "support/desktop_home.h"

namespace e2e {
namespace {

constexpr int kMessages = 10000;
constexpr int kDownloads = 100;
constexpr int kPopups = 50;
constexpr int kRounds = 2;
constexpr auto kRoundTimeout = 150s;

// Resident memory of a process, in KiB; absent once it has gone.
std::optional<long> residentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
    }
    return std::nullopt;
}

// ASan keeps freed memory in quarantine (256 MiB by default) before reusing
// it, which would hide the growth this test looks for under its own.
class SmallQuarantine {
public:
    SmallQuarantine() {
        const char* kept = std::getenv("ASAN_OPTIONS");
        if (kept) kept_ = kept;
        const std::string options = (kept_ ? *kept_ + ":" : std::string()) + "quarantine_size_mb=16";
        setenv("ASAN_OPTIONS", options.c_str(), 1);
    }
    ~SmallQuarantine() {
        if (kept_) {
            setenv("ASAN_OPTIONS", kept_->c_str(), 1);
        } else {
            unsetenv("ASAN_OPTIONS");
        }
    }

private:
    std::optional<std::string> kept_;
};

std::vector<long> numbers(const std::string& text) {
    std::istringstream in(text);
    std::vector<long> out;
    for (long n = 0; in >> n;) out.push_back(n);
    return out;
}

size_t countLines(const ChildProcess& app, const std::function<bool(std::string_view)>& accept) {
    size_t count = 0;
    for (const auto& line : app.lines(Stream::out)) count += accept(line);
    return count;
}

using LoadTest = AppTest;

TEST_F(LoadTest, EveryAnswerAndDownloadEndComesOnceAndASecondRoundDoesNotGrowTheApp) {
    DesktopHome desktop;
    TempDir pictures{"vantorell-e2e-pictures-"};
    TempDir videos{"vantorell-e2e-videos-"};
    desktop.setUserDirs(pictures.path(), videos.path());
    std::optional<SmallQuarantine> quarantine(std::in_place);
    auto& app =
        launchApp("/e2e/load.html?messages=" + std::to_string(kMessages) + "&downloads=" + std::to_string(kDownloads) +
                      "&popups=" + std::to_string(kPopups) + "&rounds=" + std::to_string(kRounds),
                  {}, &desktop);
    quarantine.reset();

    // Per round: two named and two linked downloads of every five, a fourth of them failing.
    const long tracked = kDownloads / 5 * 4;
    // getFcmInfo is also asked once after each pop-up.
    const std::vector<long> expected{kMessages / 4, kMessages / 4 + kPopups, tracked, tracked * 3 / 4, tracked / 4};
    std::vector<long> resident;
    const auto started = std::chrono::steady_clock::now();
    for (int round = 1; round <= kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string prefix = std::to_string(round) + " ";
        const auto done = service().waitForReport(
            "load", [&](std::string_view t) { return t.starts_with(prefix + "done "); }, kRoundTimeout);
        ASSERT_TRUE(done) << "reports so far:\n"
                          << ::testing::PrintToString(service().reports("load")) << "\n"
                          << app.transcript().substr(0, 20000);
        std::cout
            << "round " << round << " done after "
            << std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started).count()
            << " s" << std::endl;
        const auto rss = residentKiB(app.pid());
        ASSERT_TRUE(rss) << "the app has gone";
        resident.push_back(*rss);
        EXPECT_EQ(numbers(done->text.substr(prefix.size() + 5)), expected) << done->text;
        EXPECT_EQ(service().reports("load").size(), static_cast<size_t>(round) * 5) << "a phase did not report once";
    }
    std::cout << "UI process resident after each round (KiB):";
    for (long kib : resident) std::cout << " " << kib;
    std::cout << std::endl;
    EXPECT_LE(resident.back(), resident.front() + resident.front() / 10) << "the app grew by a round of load";

    // Every download ended exactly once, on the app's side too.
    const auto equal = [](const char* text) { return [text](std::string_view l) { return l == text; }; };
    EXPECT_EQ(countLines(app, equal("image Download Complete")), static_cast<size_t>(kRounds * tracked / 2 * 3 / 4));
    EXPECT_EQ(countLines(app, equal("파일다운로드 실패")), static_cast<size_t>(kRounds * tracked / 4));
    EXPECT_EQ(countLines(app, equal("파일다운로드 완료")), static_cast<size_t>(kRounds * tracked / 2));
    const size_t engineEnds = countLines(app, equal("download finish")) +
                              countLines(app, [](std::string_view l) { return l.starts_with("download error "); });
    EXPECT_EQ(engineEnds, static_cast<size_t>(kRounds * kDownloads / 5));

    // No pop-up is left on the screen.
    std::string transcript;
    EXPECT_TRUE(actAsPerson("wait_button.py", {"Close", "gone"}, transcript)) << transcript;

    app.stop();
    for (const auto& line : app.lines(Stream::err)) {
        EXPECT_EQ(line.find("Sanitizer"), std::string::npos) << line;
        EXPECT_EQ(line.find("runtime error"), std::string::npos) << line;
    }
}

}  // namespace
}  // namespace e2e
