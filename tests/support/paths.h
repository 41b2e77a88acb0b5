#pragma once

// Where the build put the programs under test; set by tests/support/CMakeLists.txt.
namespace test_support::paths {
inline constexpr const char* kApp = VANTORELL_APP_PATH;
inline constexpr const char* kPushAgent = VANTORELL_PUSH_AGENT_PATH;
inline constexpr const char* kDemoService = VANTORELL_DEMO_SERVICE_PATH;
inline constexpr const char* kDemoSite = VANTORELL_DEMO_SITE_DIR;
inline constexpr const char* kLinuxRuntimeSources = VANTORELL_LINUX_RUNTIME_DIR;
}  // namespace test_support::paths
