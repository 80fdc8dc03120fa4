/*
 * Tests the file-backed QtSettingsStore against a real INI file. Values written by one store
 * object are read back by a new one. Hand-edited text that is not a valid 32-bit number reads as
 * the default. Keys that could reach another section are refused, and a path that cannot be
 * created fails both writes and Sync. The last test checks that the default file lies under
 * XDG_CONFIG_HOME.
 */
#include "platform/qt/QtSettingsStore.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "platform/TempFile.h"

namespace vlx {
namespace {

// A fresh INI path in the temporary folder, removed afterwards.
class QtSettingsStoreTest : public ::testing::Test {
protected:
    // Each test gets its own unique path, which TearDown deletes.
    void SetUp() override {
        auto file = CreateUniqueTempFile("settings", ".ini");
        ASSERT_TRUE(file);
        path_ = *file;
    }
    void TearDown() override { std::remove(path_.c_str()); }

    std::string FileText() const {
        std::ifstream in(path_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string path_;
};

TEST_F(QtSettingsStoreTest, ValuesSurviveReopening) {
    {
        // This store is destroyed at the end of the block, before a second store opens the same
        // file.
        QtSettingsStore store(path_);
        EXPECT_TRUE(store.SetInt("Settings", "FrameX", -12));
        EXPECT_TRUE(store.SetUInt("HP ScanJet 5300C/5370C", "SrcMaxResX", 4294967295u));
        EXPECT_TRUE(store.SetString("HP ScanJet 5300C/5370C", "DimScanX", "8.500000"));
        EXPECT_TRUE(store.SetString("HP ScanJet 5300C", "DimScanX", "a, b; c=\"d\""));
        EXPECT_TRUE(store.SetString("", "Name", "\xC3\xA9t\xC3\xA9"));
        EXPECT_TRUE(store.SetString("General", "Name", "g"));
    }
    QtSettingsStore store(path_);
    EXPECT_EQ(store.GetInt("Settings", "FrameX", 0), -12);
    // 4294967295 stored unsigned reads back signed as -1, since both are one 32-bit word.
    EXPECT_EQ(store.GetInt("HP ScanJet 5300C/5370C", "SrcMaxResX", 0), -1);
    EXPECT_EQ(store.GetString("HP ScanJet 5300C/5370C", "DimScanX", ""), "8.500000");
    EXPECT_EQ(store.GetString("HP ScanJet 5300C", "DimScanX", ""), "a, b; c=\"d\"");
    EXPECT_EQ(store.GetString("", "Name", ""), "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(store.GetString("General", "Name", ""), "g");
    // The slash did not open a nested section.
    EXPECT_FALSE(store.Contains("HP ScanJet 5300C", "SrcMaxResX"));
    EXPECT_TRUE(store.Remove("Settings", "FrameX"));
    EXPECT_EQ(store.GetInt("Settings", "FrameX", 5), 5);
}

TEST_F(QtSettingsStoreTest, HandEditedValuesReadSafely) {
    {
        std::ofstream out(path_);
        // FrameX has trailing letters, FrameY holds only spaces, List holds a comma, and Big needs
        // more than 32 bits.
        out << "[Settings]\nFrameX=12abc\nFrameY=  \nList=a, b\nBig=99999999999\n";
    }
    QtSettingsStore store(path_);
    EXPECT_EQ(store.GetInt("Settings", "FrameX", 3), 3);
    EXPECT_EQ(store.GetInt("Settings", "FrameY", 4), 4);
    // A comma does not split the value into a list; the text comes back whole.
    EXPECT_EQ(store.GetString("Settings", "List", ""), "a, b");
    EXPECT_EQ(store.GetUInt("Settings", "Big", 6), 6u);
}

TEST_F(QtSettingsStoreTest, KeysThatWouldReachAnotherSectionAreRefused) {
    QtSettingsStore store(path_);
    // A slash in the key, or an empty key, is refused, and nothing reaches the file.
    EXPECT_FALSE(store.SetInt("Settings", "Other/FrameX", 1));
    EXPECT_FALSE(store.SetInt("Settings", "", 1));
    EXPECT_EQ(store.GetInt("Settings", "Other/FrameX", 9), 9);
    EXPECT_EQ(FileText().find("FrameX"), std::string::npos);
}

TEST_F(QtSettingsStoreTest, UnwritableFileIsReportedAsAFailedWrite) {
    // The parent "folder" is a regular file, so nothing can be created there,
    // even by root.
    QtSettingsStore store(path_ + "/sub/settings.ini");
    EXPECT_FALSE(store.SetInt("Settings", "FrameX", 1));
    EXPECT_FALSE(store.Sync());
}

TEST(QtSettingsStoreDefault, LivesUnderTheUsersConfigFolder) {
    char pattern[] = "/tmp/vlxcfgXXXXXX";
    // mkdtemp fills in the Xs and creates a fresh directory that serves as the config home.
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    std::string dir = pattern;
    ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    {
        // Given no path, the store builds its file name from XDG_CONFIG_HOME plus a fixed folder
        // and file name.
        QtSettingsStore store;
        EXPECT_EQ(store.FileName(), dir + "/Holvarine Labs/Vellumix.conf");
        EXPECT_TRUE(store.SetInt("Settings", "FrameX", 42));
    }
    std::ifstream in(dir + "/Holvarine Labs/Vellumix.conf");
    std::stringstream text;
    text << in.rdbuf();
    // The value appears in the file as a plain key=value line.
    EXPECT_NE(text.str().find("FrameX=42"), std::string::npos);
    std::string cleanup = "rm -rf '" + dir + "'";
    // The shell removes the temporary config tree at the mkdtemp path.
    EXPECT_EQ(std::system(cleanup.c_str()), 0);
}

}  // namespace
}  // namespace vlx
