// The photo album on the user's Pictures and Videos folders, named by a
// user-dirs.dirs in this run's own config dir.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "linux/desktop/pixbuf_image_codec.h"
#include "linux/desktop/user_folder_photo_album.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::namesIn;
using test_support::readFile;

// GLib reads the user dirs once, on first use: point it at this run's folders
// before anything asks.
struct UserDirs {
    // The folder belongs to the function-local static in userDirs(), so it stays in place for
    // every test in the run.
    test_support::TempDir root{"vantorell-album-"};
    UserDirs() {
        fs::create_directories(root.path() / "config");
        std::ofstream(root.path() / "config" / "user-dirs.dirs")
            << "XDG_PICTURES_DIR=\"" << (root.path() / "Bilder").string() << "\"\n"
            << "XDG_VIDEOS_DIR=\"" << (root.path() / "Filme").string() << "\"\n";
        // The last argument replaces a value already in the environment, so the config folder of
        // whoever runs the tests is not read.
        setenv("XDG_CONFIG_HOME", (root.path() / "config").c_str(), 1);
    }
    fs::path pictures() const { return root.path() / "Bilder"; }
    fs::path videos() const { return root.path() / "Filme"; }
};
UserDirs& userDirs() {
    static UserDirs dirs;
    return dirs;
}
// Initialized with the other globals, before the tests run, which sets XDG_CONFIG_HOME early
// enough. The comma operator drops the reference and leaves true, so the value itself carries no
// information; the call is what matters.
const bool kUserDirsSet = (userDirs(), true);

class PhotoAlbumTest : public ::testing::Test {
protected:
    // Each test starts with neither folder present, so the album has to make the one it saves
    // into, and a numbered name such as "photo (2).jpg" cannot stem from an earlier test.
    void SetUp() override {
        fs::remove_all(userDirs().pictures());
        fs::remove_all(userDirs().videos());
    }

    // A picture 4 pixels wide and 3 high, without alpha, so the last byte of the fill colour has
    // no effect. The check is an EXPECT because ASSERT macros need a function that returns void.
    fs::path writeJpeg(const std::string& name) {
        GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 4, 3);
        gdk_pixbuf_fill(pixbuf, 0x3366ccff);
        const fs::path path = work_.path() / name;
        EXPECT_TRUE(gdk_pixbuf_save(pixbuf, path.c_str(), "jpeg", nullptr, nullptr));
        g_object_unref(pixbuf);
        return path;
    }
    // The stream is a temporary: it is flushed and closed at the end of its statement, so the
    // bytes are on disk before the path is returned.
    fs::path writeBytes(const std::string& name, const std::string& bytes) {
        const fs::path path = work_.path() / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    test_support::TempDir work_{"vantorell-album-work-"};
    linuxrt::PixbufImageCodec codec_;
    linuxrt::UserFolderPhotoAlbum album_;
};

// An MP4's first box, as a camera writes it.
const std::string kMp4Head = std::string(
                                 "\0\0\0\x18"
                                 "ftypmp42\0\0\0\0mp42isom",
                                 24) +
                             std::string(64, '\0');

// Saving twice must yield a second name, not replace the first file. The expected names are in
// byte order, where the space in "photo (2).jpg" comes before the dot in "photo.jpg". Comparing
// bytes with the source asks for the file itself, not a picture encoded anew.
TEST_F(PhotoAlbumTest, AnImageIsCopiedIntoPicturesAndNeverOverwritesOne) {
    ASSERT_TRUE(kUserDirsSet);
    const fs::path source = writeJpeg("photo.jpg");
    auto image = codec_.imageWithContentsOfFile(source.string());
    ASSERT_TRUE(image);

    album_.writeImageToSavedPhotosAlbum(image);
    album_.writeImageToSavedPhotosAlbum(image);

    EXPECT_EQ(namesIn(userDirs().pictures()), (std::vector<std::string>{"photo (2).jpg", "photo.jpg"}));
    EXPECT_EQ(readFile(userDirs().pictures() / "photo.jpg"), readFile(source));
    EXPECT_EQ(readFile(userDirs().pictures() / "photo (2).jpg"), readFile(source));
    EXPECT_TRUE(namesIn(userDirs().videos()).empty());
}

// A photo in Pictures is the member's document, not the app's private copy:
// it and the folder made for it get what the umask leaves.
TEST_F(PhotoAlbumTest, ASavedImageFollowsTheUmaskNotThePrivateFileItCameFrom) {
    // The source gets mode 0600, so the group and other bits expected below cannot have been
    // copied from it.
    const fs::path source = writeJpeg("tsp_photo.jpg");
    fs::permissions(source, fs::perms::owner_read | fs::perms::owner_write);
    auto image = codec_.imageWithContentsOfFile(source.string());
    ASSERT_TRUE(image);
    // With umask 002 a new file gets 0666 & ~002 = 0664 and a new folder 0777 & ~002 = 0775. The
    // umask holds for the whole process, so it is put back before any assertion can leave the test
    // early.
    const mode_t previous = ::umask(002);
    album_.writeImageToSavedPhotosAlbum(image);
    ::umask(previous);

    struct stat info {};
    ASSERT_EQ(::stat((userDirs().pictures() / "tsp_photo.jpg").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0664u);
    ASSERT_EQ(::stat(userDirs().pictures().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0775u);
}

TEST_F(PhotoAlbumTest, AnImageWithoutAFileIsSavedAsPng) {
    // Unequal sides, 5 by 7, so that swapped width and height would show.
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 5, 7);
    gdk_pixbuf_fill(pixbuf, 0xff0000ff);
    auto image = std::make_shared<linuxrt::PixbufImage>(linuxrt::GObjectPtr<GdkPixbuf>::adopt(pixbuf), "");

    album_.writeImageToSavedPhotosAlbum(image);

    ASSERT_EQ(namesIn(userDirs().pictures()), std::vector<std::string>{"Image.png"});
    auto saved = codec_.imageWithContentsOfFile((userDirs().pictures() / "Image.png").string());
    ASSERT_TRUE(saved);
    // This raw pointer takes no reference of its own; saved has to stay in scope while it is used.
    const auto* savedPixbuf = static_cast<linuxrt::PixbufImage*>(saved.get())->pixbuf();
    EXPECT_EQ(gdk_pixbuf_get_width(savedPixbuf), 5);
    EXPECT_EQ(gdk_pixbuf_get_height(savedPixbuf), 7);
}

// Names and contents are crossed on purpose: MP4 bytes under a .txt name count as video, PDF bytes
// under .mp4 do not, and neither does an empty .mov.
TEST_F(PhotoAlbumTest, AVideoIsKnownByItsContentNotItsName) {
    struct Case {
        const char* name;
        std::string bytes;
        bool video;
    };
    const std::vector<Case> cases = {
        {"clip.txt", kMp4Head, true},
        {"clip.mp4", "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<< >>\nendobj\n", false},
        {"charts.pdf", "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n", false},
        {"empty.mov", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(album_.videoAtPathIsCompatibleWithSavedPhotosAlbum(writeBytes(c.name, c.bytes).string()), c.video);
    }
    // A path with no file behind it is answered with false as well.
    EXPECT_FALSE(album_.videoAtPathIsCompatibleWithSavedPhotosAlbum((work_.path() / "missing.mp4").string()));
}

TEST_F(PhotoAlbumTest, AVideoIsCopiedIntoVideosAndANonVideoIsNot) {
    const fs::path clip = writeBytes("tsp_7clip.mp4", kMp4Head);
    album_.saveVideoAtPathToSavedPhotosAlbum(clip.string());
    album_.saveVideoAtPathToSavedPhotosAlbum(clip.string());
    // Only the content gives this one away; the two names expected below show that it was left
    // out.
    album_.saveVideoAtPathToSavedPhotosAlbum(writeBytes("fake.mp4", "not a video at all").string());

    EXPECT_EQ(namesIn(userDirs().videos()), (std::vector<std::string>{"tsp_7clip (2).mp4", "tsp_7clip.mp4"}));
    EXPECT_EQ(readFile(userDirs().videos() / "tsp_7clip.mp4"), kMp4Head);
    EXPECT_TRUE(namesIn(userDirs().pictures()).empty());
}

}  // namespace
