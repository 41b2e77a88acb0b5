// Where the app looks for its message catalogs: a build tree, an installed
// prefix wherever it was moved, or the folder fixed at build time.
#include <gtest/gtest.h>

#include <filesystem>

#include "linux/base/translations.h"
#include "support/temp_dir.h"

namespace {

TEST(MessageCatalogFolderTest, BuildTreeThenInstalledPrefixThenTheBuiltInFolder) {
    test_support::TempDir root;
    const auto bin = root.path() / "prefix" / "bin";
    std::filesystem::create_directories(bin);
    const std::string built = "/usr/share/locale";

    // Nothing beside the program and no share/locale above it.
    EXPECT_EQ(linuxrt::messageCatalogFolder(bin.string(), built), built);
    EXPECT_EQ(linuxrt::messageCatalogFolder("", built), built);

    // Installed into (and perhaps moved with) a prefix.
    std::filesystem::create_directories(root.path() / "prefix" / "share" / "locale");
    EXPECT_EQ(linuxrt::messageCatalogFolder(bin.string(), built),
              (root.path() / "prefix" / "share" / "locale").string());

    // A build tree: the catalogs are built beside the program, and win.
    std::filesystem::create_directories(bin / "locale");
    EXPECT_EQ(linuxrt::messageCatalogFolder(bin.string(), built), bin.string() + "/locale");
}

}  // namespace
