/*
 * Runs the scanner probe command against a test TWAIN source manager and checks the key=value
 * record it prints, its exit status, and what it leaves in the user settings. Before each run the
 * fixture points the command, through environment variables, at a private settings folder, a
 * default-source file and a flatbed configuration. The command's output and error streams are
 * captured, and its input comes from a string, which answers any question it asks. SetUp must
 * therefore run before every command, and TearDown deletes the whole folder afterwards.
 */
#include "cli/ProbeCommand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/TempFile.h"

namespace vlx {
namespace {

// The product name of the test source. It is passed to --source and is also the first value of the
// printed record.
constexpr const char* kFlatbed = "Vellumix Virtual Flatbed";

// Runs the command with its own user settings folder, remembered default
// and flatbed configuration.
class ProbeCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp rewrites the array in place, so this must be a writable char array and not a
        // string literal.
        char pattern[] = "/tmp/vlxprobecliXXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        home_ = pattern;
        ::setenv("XDG_CONFIG_HOME", home_.c_str(), 1);
        ::setenv("VELLUMIX_TWAIN_DSM", VELLUMIX_TEST_DSM, 1);
        ::setenv("VELLUMIX_TWAIN_DEFAULT_FILE", (home_ + "/default-source").c_str(), 1);
        ::setenv("VELLUMIX_FLATBED_CONFIG", (home_ + "/flatbed.conf").c_str(), 1);
        ::unsetenv("VELLUMIX_TWAIN_SOURCES");
        // An empty flatbed configuration makes each test start from the source's defaults, unless
        // the test writes its own.
        Write("flatbed.conf", "");
    }
    void TearDown() override {
        // The folder name comes from the mkdtemp pattern and holds no quote, so the single quotes
        // keep it one shell argument.
        std::string command = "rm -rf '" + home_ + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
    void Write(const std::string& name, const std::string& text) {
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before Run. Its folder is not created here.
        std::ofstream(home_ + "/" + name) << text;
    }
    std::string Read(const std::string& name) const {
        std::ifstream file(home_ + "/" + name);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    // Streams are emptied before each run, and `input` is what the command reads when it asks a
    // question.
    int Run(std::vector<std::string> args, const std::string& input = "") {
        out_.str({});
        err_.str({});
        std::istringstream in(input);
        return RunProbeCommand(args, out_, err_, in);
    }

    std::string home_;
    std::ostringstream out_, err_;
};

TEST_F(ProbeCommandTest, PrintsTheRecordAndKeepsWhatItMeasured) {
    // The configuration gives an x range of 75 to 600 in steps of 1 and a bed of 8.5 by 11; the
    // record below reports that range unchanged.
    Write("flatbed.conf", "hide_range = x\nxrange = 75, 600, 1\nbed = 8.5, 11\n");
    EXPECT_EQ(Run({"--probe"}), kProbeUsable);
    const std::string out = out_.str();
    // rfind with position 0 only matches at the start, so this tests that the output begins with
    // the product name.
    EXPECT_EQ(out.rfind("productName=Vellumix Virtual Flatbed\nproductFamily=", 0), 0u);
    EXPECT_NE(out.find("\nvalid=1\nstatusText=Aucune\nstatusId=2000\nxMin=75\nxMax=600\nxStep=1\n"),
              std::string::npos);
    EXPECT_NE(out.find("\nmanualResX=1\nmanualResY=0\nbedWidth=8.499\nbedHeight=10.999\n"),
              std::string::npos);
    // The record must have exactly 38 newline characters, so a line added or lost fails here.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 38);
    // The measured range is kept in the user settings file, in a section named after the product
    // with each space written as %20.
    const std::string ini = Read("Holvarine Labs/Vellumix.conf");
    EXPECT_NE(ini.find("[Vellumix%20Virtual%20Flatbed]"), std::string::npos);
    EXPECT_NE(ini.find("SrcMinResX=75"), std::string::npos);
    EXPECT_NE(ini.find("SrcMaxResX=600"), std::string::npos);
}

TEST_F(ProbeCommandTest, BadArgumentsAndUnknownSources) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {{"--probe", "--source"}, kProbeBadArguments, "unexpected argument --source"},
        {{"--probe", "extra"}, kProbeBadArguments, "unexpected argument extra"},
        {{"--probe", "--source", "A", "--source", "B"}, kProbeBadArguments, "unexpected argument"},
        {{"--probe", "--source", "No Such Scanner"}, kProbeNoSource,
         "no source named \"No Such Scanner\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Bad arguments must only produce a message on the error stream, never a partial record on
        // the output stream.
        EXPECT_EQ(Run(c.args), c.status);
        EXPECT_NE(err_.str().find(c.message), std::string::npos) << err_.str();
        EXPECT_EQ(out_.str(), "");
    }
    ::setenv("VELLUMIX_TWAIN_DSM", "/nonexistent/libvellumix_twaindsm.so", 1);
    // A source manager library that cannot be loaded is reported with the same status as an
    // unknown source name.
    EXPECT_EQ(Run({"--probe"}), kProbeNoSource);
    EXPECT_NE(err_.str().find("no scanner source manager"), std::string::npos);
}

TEST_F(ProbeCommandTest, NamedSourceIsProbedWithoutChangingTheDefault) {
    ::setenv("VELLUMIX_TWAIN_SOURCES", VELLUMIX_TEST_SOURCES_DIR, 1);
    // The default file names another source, so a probe of the flatbed shows that --source wins,
    // and the checks after it show the file and its variable unchanged.
    Write("default-source", "Faulty Source\n");
    const std::string defaultFile = home_ + "/default-source";
    EXPECT_EQ(Run({"--probe", "--source", kFlatbed}), kProbeUsable) << err_.str();
    EXPECT_EQ(out_.str().rfind("productName=Vellumix Virtual Flatbed\n", 0), 0u);
    EXPECT_EQ(Read("default-source"), "Faulty Source\n");
    EXPECT_EQ(std::getenv("VELLUMIX_TWAIN_DEFAULT_FILE"), defaultFile);
}

TEST_F(ProbeCommandTest, OfflineScannerQuestionIsAnsweredFromInput) {
    // With offline queries on, the source reports itself offline. The "1" on the input answers the
    // question the command asks, and the result is a not-usable record with status 2002.
    Write("flatbed.conf", "offline_queries = 1\n");
    EXPECT_EQ(Run({"--probe"}, "1\n"), kProbeNotUsable);
    EXPECT_NE(out_.str().find("\nvalid=0\nstatusText=La source est éteinte ou non connectée\n"
                              "statusId=2002\n"),
              std::string::npos);
    EXPECT_NE(err_.str().find("Le scanner choisi n'est pas disponible.\n"), std::string::npos);

    // With the user's setting to ignore a missing scanner, nothing is asked.
    ASSERT_EQ(::mkdir((home_ + "/Holvarine Labs").c_str(), 0700), 0);
    // Write does not create folders, which is why the settings folder is made just above. The
    // setting skips the offline question, so the probe counts as usable and prints no error.
    Write("Holvarine Labs/Vellumix.conf", "[Settings]\nIgnoreDisconnectScanner=1\n");
    EXPECT_EQ(Run({"--probe"}, "1\n"), kProbeUsable);
    EXPECT_EQ(err_.str(), "");
}

}  // namespace
}  // namespace vlx
