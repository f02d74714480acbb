/*
 * Runs a table of pending signal sets through pendingSignalsCancelSuspension and compares the
 * answers with the expected ones. The sets are built in memory with sigaddset, so no signal is
 * raised or blocked on the way. The last row joins SIGTSTP with SIGINT: a signal that cancels must
 * count even beside one that does not.
 */
#include "app/suspension_check.h"

#include "support/case_name.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct PendingCase {
    const char* what;
    std::vector<int> pending;
    bool cancels;
};

class SuspensionCheckTest : public testing::TestWithParam<PendingCase> {};

TEST_P(SuspensionCheckTest, OnlyAContinueACtrlCOrACtrlBackslashCallsTheSuspensionOff)
{
    sigset_t pending;
    // A local sigset_t starts with indeterminate contents, so it must be emptied before signals
    // are added.
    sigemptyset(&pending);
    for (int signal : GetParam().pending) {
        sigaddset(&pending, signal);
    }
    EXPECT_EQ(pendingSignalsCancelSuspension(pending), GetParam().cancels);
}

INSTANTIATE_TEST_SUITE_P(PendingSets, SuspensionCheckTest,
                         testing::Values(PendingCase{"nothing", {}, false}, PendingCase{"a continue", {SIGCONT}, true},
                                         PendingCase{"a Ctrl-C", {SIGINT}, true},
                                         PendingCase{"a Ctrl-backslash", {SIGQUIT}, true},
                                         PendingCase{"a second Ctrl-Z", {SIGTSTP}, false},
                                         PendingCase{"a Ctrl-C behind a second Ctrl-Z", {SIGTSTP, SIGINT}, true}),
                         caseName<PendingCase>);

}  // namespace
