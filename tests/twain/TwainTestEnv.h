#pragma once
// What every test of the scanner path shares: the real manager and flatbed,
// an environment of its own (default-source file, flatbed configuration),
// and a session that records what it is told.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/TempFile.h"
#include "twain/TwainSession.h"

namespace vlx::test {

inline constexpr const char* kFlatbedName = "Vellumix Virtual Flatbed";
inline constexpr const char* kFaultyName = "Faulty Source";

#ifdef VELLUMIX_TEST_IMAGE_TOOL
// Runs vellumix-image with `arguments` as a shell would: its exit status (-1
// when it did not run to an end) and its output, both streams together.
inline int RunImageTool(const std::string& arguments, std::string& output) {
    const std::string command = std::string(VELLUMIX_TEST_IMAGE_TOOL) + " " + arguments + " 2>&1";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return -1;
    output.clear();
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    const int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
#endif

class TwainEnvTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv(kTwainManagerEnv, VELLUMIX_TEST_DSM, 1);
        ::unsetenv("VELLUMIX_TWAIN_SOURCES");
        ::unsetenv("VELLUMIX_TWAIN_SELECT");
        ::unsetenv("VELLUMIX_FLATBED_CONFIG");
        defaultFile_ = CreateUniqueTempFile("twain-default").value_or("");
        ASSERT_FALSE(defaultFile_.empty());
        ::setenv("VELLUMIX_TWAIN_DEFAULT_FILE", defaultFile_.c_str(), 1);
    }
    void TearDown() override {
        std::remove(defaultFile_.c_str());
        if (!configFile_.empty()) std::remove(configFile_.c_str());
    }
    // Gives the flatbed this configuration text.
    void UseConfig(const std::string& text) {
        if (configFile_.empty()) configFile_ = CreateUniqueTempFile("flatbed", ".conf").value_or("");
        std::ofstream(configFile_) << text;
        ::setenv("VELLUMIX_FLATBED_CONFIG", configFile_.c_str(), 1);
    }
    // The test folder of sources: the flatbed and the faulty source.
    void UseTestSources() { ::setenv("VELLUMIX_TWAIN_SOURCES", VELLUMIX_TEST_SOURCES_DIR, 1); }

    std::string defaultFile_;
    std::string configFile_;
};

// A session that records states, errors and images. With `holdTransfers`
// it leaves the source in state 6 when images are ready.
class RecordingSession : public TwainSession {
public:
    bool holdTransfers = false;
    bool fileTransfer = false;
    bool refuseNegotiation = false;
    std::vector<int> states;
    std::vector<int> errors;
    std::vector<TransferredImage> images;
    int closeRequests = 0;

    using TwainSession::TransferImages;

protected:
    bool NegotiateCapabilities() override { return !refuseNegotiation; }
    void OnTransferReady() override {
        if (!holdTransfers) TransferImages(fileTransfer);
    }
    void OnCloseRequest() override {
        ++closeRequests;
        TwainSession::OnCloseRequest();
    }
    void OnImage(TransferredImage image) override {
        images.push_back(std::move(image));
        DisableSource();
    }
    void OnStateChange(int state) override { states.push_back(state); }
    void OnError(int code) override { errors.push_back(code); }
};

// Brings a session to `state` (1 to 7) through the real manager and flatbed;
// 6 and 7 hold the transfers.
inline bool BringToState(RecordingSession& s, int state) {
    s.holdTransfers = true;
    if (state >= 2 && !s.LoadManager()) return false;
    if (state >= 3 && !s.OpenManager()) return false;
    if (state >= 4 && !s.OpenSource()) return false;
    if (state >= 5 && !s.EnableSource()) return false;
    for (int pass = 0; state >= 6 && s.GetState() == 5 && pass < 1000; ++pass) {
        LoopMessage message;
        s.ProcessEvent(message);
    }
    if (state >= 7) {
        TwHandle handle = nullptr;
        s.Call(tw::DG_IMAGE, tw::DAT_IMAGENATIVEXFER, tw::MSG_GET, &handle);
        std::free(handle);
    }
    s.states.clear();
    return s.GetState() == state;
}

}  // namespace vlx::test
