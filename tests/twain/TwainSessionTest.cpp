/*
 * Exercises the session's state machine and manager handling against the real manager and flatbed,
 * plus a second, faulty source module. One table runs each state-changing operation from each of
 * the seven states and checks the result and the state it leaves. Other tests cover stepping down,
 * source selection and the remembered default, listing identities, and managers that cannot load
 * or open. The rest cover a missing sources folder, faulty sources and two independent sessions.
 */
#include <functional>
#include <fstream>

#include "TwainTestEnv.h"

namespace vlx::test {
namespace {

class TwainSessionTest : public TwainEnvTest {};

// Each operation from each state, through the real manager and flatbed:
// the result and the state it leaves.
TEST_F(TwainSessionTest, EveryOperationFromEveryState) {
    UseConfig("pages = 1\n");
    struct Op {
        const char* name;
        std::function<bool(TwainSession&)> run;
        // {result, state after} for states 1..7
        std::pair<bool, int> expected[7];
    };
    // OpenManager from 1 or 2 opens to 3 and succeeds without change above that. Disable and close
    // operations succeed without change below their state and fail in 6 and 7, where a transfer is
    // under way. EndTransfer from 7 drops to 5 because pages = 1 leaves nothing pending, and
    // ResetTransfers ends at 5 from 6 or 7.
    const Op ops[] = {
        {"OpenManager", [](TwainSession& s) { return s.OpenManager(); },
         {{true, 3}, {true, 3}, {true, 3}, {true, 4}, {true, 5}, {true, 6}, {true, 7}}},
        {"OpenSource", [](TwainSession& s) { return s.OpenSource(); },
         {{false, 1}, {false, 2}, {true, 4}, {false, 4}, {false, 5}, {false, 6}, {false, 7}}},
        {"EnableSource", [](TwainSession& s) { return s.EnableSource(); },
         {{false, 1}, {false, 2}, {false, 3}, {true, 5}, {false, 5}, {false, 6}, {false, 7}}},
        {"DisableSource", [](TwainSession& s) { return s.DisableSource(); },
         {{true, 1}, {true, 2}, {true, 3}, {true, 4}, {true, 4}, {false, 6}, {false, 7}}},
        {"CloseSource", [](TwainSession& s) { return s.CloseSource(); },
         {{true, 1}, {true, 2}, {true, 3}, {true, 3}, {true, 3}, {false, 6}, {false, 7}}},
        {"CloseManager", [](TwainSession& s) { return s.CloseManager(); },
         {{true, 1}, {true, 2}, {true, 2}, {true, 2}, {true, 2}, {false, 6}, {false, 7}}},
        {"UnloadManager", [](TwainSession& s) { return s.UnloadManager(); },
         {{true, 1}, {true, 1}, {false, 3}, {false, 4}, {false, 5}, {false, 6}, {false, 7}}},
        {"EndTransfer", [](TwainSession& s) { return s.EndTransfer(); },
         {{true, 1}, {true, 2}, {true, 3}, {true, 4}, {true, 5}, {true, 6}, {true, 5}}},
        {"ResetTransfers", [](TwainSession& s) { return s.ResetTransfers(); },
         {{true, 1}, {true, 2}, {true, 3}, {true, 4}, {true, 5}, {true, 5}, {true, 5}}},
    };
    for (const Op& op : ops) {
        for (int state = 1; state <= 7; ++state) {
            SCOPED_TRACE(std::string(op.name) + " from state " + std::to_string(state));
            RecordingSession session;
            ASSERT_TRUE(BringToState(session, state));
            EXPECT_EQ(op.run(session), op.expected[state - 1].first);
            EXPECT_EQ(session.GetState(), op.expected[state - 1].second);
            // Each cell starts from a fresh session, and every one must be able to return to state
            // 1.
            EXPECT_TRUE(session.DropToState(1));
        }
    }
}

TEST_F(TwainSessionTest, DropToStateWalksDownOneStepAtATime) {
    UseConfig("pages = 2\n");  // one more image pending after the first
    RecordingSession session;
    ASSERT_TRUE(BringToState(session, 7));
    EXPECT_TRUE(session.DropToState(1));
    // Every intermediate state is logged, including 6 for the pending second page, rather than
    // jumping straight down.
    EXPECT_EQ(session.states, (std::vector<int>{6, 5, 4, 3, 2, 1}));

    ASSERT_TRUE(BringToState(session, 5));
    // Dropping stops at the requested state, and only the two steps down from 5 are expected in
    // the log.
    EXPECT_TRUE(session.DropToState(3));
    EXPECT_EQ(session.states, (std::vector<int>{4, 3}));
}

TEST_F(TwainSessionTest, SelectSourceLeavesTheStateAsFound) {
    UseTestSources();
    struct Case {
        // VELLUMIX_TWAIN_SELECT gives the answer of the selection dialog: an empty or unknown name
        // chooses nothing, and when the variable is unset nobody answers. In every case the state
        // after SelectSource equals the state before.
        int state;
        const char* answer;  // null: nobody answers
        bool chosen;
    };
    const Case cases[] = {
        {1, kFaultyName, true}, {3, kFlatbedName, true}, {4, kFaultyName, true},
        {1, "", false},         {3, "No Such Scanner", false}, {4, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.state) + (c.answer ? c.answer : "(none)"));
        if (c.answer)
            ::setenv("VELLUMIX_TWAIN_SELECT", c.answer, 1);
        else
            ::unsetenv("VELLUMIX_TWAIN_SELECT");
        RecordingSession session;
        ASSERT_TRUE(BringToState(session, c.state));
        EXPECT_EQ(session.SelectSource(), c.chosen);
        EXPECT_EQ(session.GetState(), c.state);
    }
}

TEST_F(TwainSessionTest, TheChosenSourceBecomesTheDefaultAndIsRemembered) {
    UseTestSources();
    {
        RecordingSession session;
        ASSERT_TRUE(session.OpenManager());
        ASSERT_TRUE(session.OpenSource());
        // Nothing remembered yet: the first module's source.
        EXPECT_STREQ(session.GetSourceIdentity().productName, kFlatbedName);
        ::setenv("VELLUMIX_TWAIN_SELECT", kFaultyName, 1);
        ASSERT_TRUE(session.SelectSource());
        // The open source is still the one opened before.
        EXPECT_STREQ(session.GetSourceIdentity().productName, kFlatbedName);
        // Only reopening picks up the new choice.
        ASSERT_TRUE(session.CloseSource());
        ASSERT_TRUE(session.OpenSource());
        EXPECT_STREQ(session.GetSourceIdentity().productName, kFaultyName);
    }
    std::string remembered;
    // The choice is stored as the first line of the default file, which a later manager run reads.
    std::getline(std::ifstream(defaultFile_), remembered);
    EXPECT_EQ(remembered, kFaultyName);

    // A new manager run opens the remembered source.
    RecordingSession later;
    ASSERT_TRUE(later.OpenManager());
    ASSERT_TRUE(later.OpenSource());
    EXPECT_STREQ(later.GetSourceIdentity().productName, kFaultyName);
}

TEST_F(TwainSessionTest, IdentitiesAreListedInOrder) {
    UseTestSources();
    RecordingSession session;
    ASSERT_TRUE(session.OpenManager());
    std::vector<std::string> names;
    TwIdentity id{};
    // GETFIRST, then GETNEXT until a call fails; the last return code must be end-of-list rather
    // than a failure, with the flatbed listed first.
    for (bool ok = session.Call(tw::DG_CONTROL, tw::DAT_IDENTITY, tw::MSG_GETFIRST, &id); ok;
         ok = session.Call(tw::DG_CONTROL, tw::DAT_IDENTITY, tw::MSG_GETNEXT, &id))
        names.push_back(id.productName);
    EXPECT_EQ(session.GetLastReturnCode(), tw::TWRC_ENDOFLIST);
    EXPECT_EQ(names, (std::vector<std::string>{kFlatbedName, kFaultyName}));
}

TEST_F(TwainSessionTest, ManagerThatCannotBeLoaded) {
    struct Case {
        const char* what;
        std::string path;
    };
    const Case cases[] = {
        {"no file", "/nonexistent/libvellumix_twaindsm.so"},
        {"a folder", VELLUMIX_TEST_SOURCES_DIR},
        {"not a library", defaultFile_},
        {"no entry point", VELLUMIX_TEST_FLATBED},
    };
    // Each path fails at a different point of loading: no file, a directory, a file that is not a
    // shared library, and a library without the manager's entry point. Every call must fail and
    // leave state 1, with a single error 0 recorded across them all.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::setenv(kTwainManagerEnv, c.path.c_str(), 1);
        RecordingSession session;
        EXPECT_FALSE(session.IsAvailable());
        EXPECT_FALSE(session.LoadManager());
        EXPECT_FALSE(session.OpenManager());
        EXPECT_EQ(session.GetState(), 1);
        EXPECT_FALSE(session.PrepareAcquire());
        EXPECT_EQ(session.errors, (std::vector<int>{0}));
        EXPECT_FALSE(session.Call(tw::DG_CONTROL, tw::DAT_PARENT, tw::MSG_OPENDSM, nullptr));
    }
}

TEST_F(TwainSessionTest, ManagerThatDoesNotOpen) {
    ::setenv(kTwainManagerEnv, VELLUMIX_TEST_REFUSING_DSM, 1);
    RecordingSession session;
    // This manager loads but refuses to open, so the session stays at 2 with the library loaded.
    EXPECT_TRUE(session.IsAvailable());
    EXPECT_FALSE(session.OpenManager());
    EXPECT_EQ(session.GetState(), 2);
    EXPECT_EQ(session.GetLastReturnCode(), tw::TWRC_FAILURE);
    EXPECT_EQ(session.GetLastConditionCode(), tw::TWCC_LOWMEMORY);  // asked right after
    EXPECT_FALSE(session.SelectSource());
    EXPECT_EQ(session.GetState(), 2);
    EXPECT_TRUE(session.DropToState(1));
    // Acquire from state 1 loads the manager again, fails to open it and returns to 1, recording a
    // second error 0.
    EXPECT_FALSE(session.Acquire());
    EXPECT_EQ(session.errors, (std::vector<int>{0, 0}));
    EXPECT_EQ(session.GetState(), 1);
}

TEST_F(TwainSessionTest, AvailabilityIsTestedOnceAndLeavesNothingLoaded) {
    RecordingSession session;
    // The check leaves the session in state 1; its answer is kept, so a path broken later is not
    // looked at.
    EXPECT_TRUE(session.IsAvailable());
    EXPECT_EQ(session.GetState(), 1);
    ::setenv(kTwainManagerEnv, "/nonexistent", 1);
    EXPECT_TRUE(session.IsAvailable());  // remembered
}

TEST_F(TwainSessionTest, NoSourcesInstalled) {
    ::setenv("VELLUMIX_TWAIN_SOURCES", "/nonexistent-folder", 1);
    RecordingSession session;
    // With no sources folder, the manager opens but has no default source and reports no-source;
    // open and select both fail, and the session stays in state 3.
    ASSERT_TRUE(session.OpenManager());
    TwIdentity id{};
    EXPECT_FALSE(session.Call(tw::DG_CONTROL, tw::DAT_IDENTITY, tw::MSG_GETDEFAULT, &id));
    EXPECT_EQ(session.GetLastConditionCode(), tw::TWCC_NODS);
    EXPECT_FALSE(session.OpenSource());
    EXPECT_FALSE(session.SelectSource());
    EXPECT_EQ(session.GetState(), 3);
}

TEST_F(TwainSessionTest, ASourceThatThrowsIsContained) {
    UseTestSources();
    ::setenv("VELLUMIX_TWAIN_SELECT", kFaultyName, 1);
    RecordingSession session;
    // Selecting from state 1 makes the faulty module the source that opens next.
    ASSERT_TRUE(session.SelectSource());
    ASSERT_TRUE(session.OpenManager());
    ASSERT_TRUE(session.OpenSource());
    ASSERT_STREQ(session.GetSourceIdentity().productName, kFaultyName);
    uint16_t value = 0;
    // The module throws on capability requests; the session turns each throw into a failure with
    // the general condition code and stays in state 4 with the source open.
    EXPECT_FALSE(session.SetPixelType(tw::TWPT_RGB));
    EXPECT_EQ(session.GetLastConditionCode(), tw::TWCC_BUMMER);
    EXPECT_FALSE(session.GetCapCurrent(tw::ICAP_PIXELTYPE, tw::TWTY_UINT16, &value));
    EXPECT_FALSE(session.EnableSource());
    EXPECT_EQ(session.GetState(), 4);
    // The faulted source can still be closed, and the manager with it.
    EXPECT_TRUE(session.DropToState(1));
}

TEST_F(TwainSessionTest, ASourceAnsweringNonsenseFails) {
    UseTestSources();
    ::setenv("VELLUMIX_TWAIN_SELECT", kFaultyName, 1);
    RecordingSession session;
    ASSERT_TRUE(session.SelectSource());
    ASSERT_TRUE(session.OpenManager());
    ASSERT_TRUE(session.OpenSource());
    EXPECT_FALSE(session.EnableSource());  // the module answers 42
    // An unknown return code is reported as a failure with the general condition code.
    EXPECT_EQ(session.GetLastReturnCode(), tw::TWRC_FAILURE);
    EXPECT_EQ(session.GetLastConditionCode(), tw::TWCC_BUMMER);
    EXPECT_EQ(session.GetState(), 4);
}

TEST_F(TwainSessionTest, ManagerRefusesToCloseWithASourceOpen) {
    RecordingSession session;
    ASSERT_TRUE(BringToState(session, 4));
    // The manager refuses to close while a source is open, giving a sequence-error condition, and
    // the session's state is unchanged.
    EXPECT_FALSE(session.Call(tw::DG_CONTROL, tw::DAT_PARENT, tw::MSG_CLOSEDSM, nullptr));
    EXPECT_EQ(session.GetLastConditionCode(), tw::TWCC_SEQERROR);
    EXPECT_EQ(session.GetState(), 4);
}

TEST_F(TwainSessionTest, TwoSessionsHaveTheirOwnFlatbeds) {
    RecordingSession a, b;
    ASSERT_TRUE(BringToState(a, 5));
    ASSERT_TRUE(BringToState(b, 4));
    // Each session has its own application identity and its own flatbed, so b can still set
    // capabilities in state 4 while a's source is enabled.
    EXPECT_NE(a.GetAppIdentity().id, b.GetAppIdentity().id);
    EXPECT_TRUE(b.SetPixelType(tw::TWPT_GRAY));  // b's flatbed is not enabled
    EXPECT_TRUE(a.DropToState(1));
    EXPECT_TRUE(b.DropToState(1));
}

}  // namespace
}  // namespace vlx::test
