// Requests against the real program, one run per row: long range and below installed, ultra-long
// missing, no group running at start (so every accepted request switches).

#include "rangeswitch_fixture.h"

namespace {

// One row of the table: the datagram to send and everything the program may do in response. The
// name also becomes part of the test's name.
struct RequestCase {
    const char* name;
    Bytes datagram;
    // Empty when no acknowledgement may come.
    Bytes acknowledgement;
    // The whole of standard error, in order; an empty list means nothing may be written there.
    std::vector<std::string> error_lines;
    // Supervisor calls after the start-up detection.
    std::vector<std::string> calls;
};

// GoogleTest prints a parameter through this operator, so a failure shows the row's name instead
// of its raw bytes.
std::ostream& operator<<(std::ostream& out, const RequestCase& row)
{
    return out << row.name;
}

// The extra byte must not show up in the answer, which is still 12 bytes long.
Bytes withExtraByte(Bytes datagram)
{
    datagram.push_back(0x99);
    return datagram;
}

// An acknowledgement is type 3, version 1, the request's echo and mode, then a four-byte error
// code. For echo 0x1234 and mode 2 that is 00 03 00 01 12 34 00 02, followed by 0 when accepted, 1
// when unsupported or 0x47 (71) for a wrong version. The version decides the code even when the
// mode is unsupported too, but the error line is still expected. Mode 3 is known and merely lacks
// its file, so it gives one line; 4 and above give two.
const std::vector<RequestCase> request_cases = {
    {"installed_mode_accepted",
     {0x00, 0x02, 0x00, 0x01, 0x12, 0x34, 0x00, 0x02},
     {0x00, 0x03, 0x00, 0x01, 0x12, 0x34, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00},
     {},
     switchCalls(long_group)},
    {"version_2_refused_with_71",
     {0x00, 0x02, 0x00, 0x02, 0x12, 0x34, 0x00, 0x02},
     {0x00, 0x03, 0x00, 0x01, 0x12, 0x34, 0x00, 0x02, 0x00, 0x00, 0x00, 0x47},
     {},
     {}},
    {"version_2_for_missing_file_refused_with_71",
     requestBytes(2, 2, 0x0001, 3),
     {0x00, 0x03, 0x00, 0x01, 0x00, 0x01, 0x00, 0x03, 0x00, 0x00, 0x00, 0x47},
     {"rangeswitch: Unsupported mode change requested: 3"},
     {}},
    {"missing_config_file_unsupported",
     requestBytes(2, 1, 0xABCD, 3),
     {0x00, 0x03, 0x00, 0x01, 0xAB, 0xCD, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01},
     {"rangeswitch: Unsupported mode change requested: 3"},
     {}},
    {"mode_7_unsupported",
     requestBytes(2, 1, 0x0007, 7),
     {0x00, 0x03, 0x00, 0x01, 0x00, 0x07, 0x00, 0x07, 0x00, 0x00, 0x00, 0x01},
     {"Unkown radar mode: 7", "rangeswitch: Unsupported mode change requested: 7"},
     {}},
    {"mode_4_unsupported",
     requestBytes(2, 1, 0x0004, 4),
     {0x00, 0x03, 0x00, 0x01, 0x00, 0x04, 0x00, 0x04, 0x00, 0x00, 0x00, 0x01},
     {"Unkown radar mode: 4", "rangeswitch: Unsupported mode change requested: 4"},
     {}},
    {"mode_4_version_2_refused_with_71",
     requestBytes(2, 2, 0x0004, 4),
     {0x00, 0x03, 0x00, 0x01, 0x00, 0x04, 0x00, 0x04, 0x00, 0x00, 0x00, 0x47},
     {"Unkown radar mode: 4", "rangeswitch: Unsupported mode change requested: 4"},
     {}},
    {"unknown_mode_value_unsupported",
     requestBytes(2, 1, 0xFFFF, 0xFFFF),
     {0x00, 0x03, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x01},
     {"Unkown radar mode: 65535", "rangeswitch: Unsupported mode change requested: 65535"},
     {}},
    {"nine_bytes_handled_as_first_eight",
     withExtraByte(requestBytes(2, 1, 0x0900, 1)),
     {0x00, 0x03, 0x00, 0x01, 0x09, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00},
     {},
     switchCalls(medium_group)},
    {"six_bytes_ignored", {0x00, 0x02, 0x00, 0x01, 0x12, 0x34}, {}, {}, {}},
    {"point_cloud_type_ignored", requestBytes(1, 1, 0x1234, 2), {}, {}, {}},
    {"acknowledgement_type_ignored", requestBytes(3, 1, 0x1234, 2), {}, {}, {}},
};

// Inherits the suite set-up and the per-test cleaning, so each row gets a fresh program and call
// log.
class RequestTable : public RangeswitchTest, public ::testing::WithParamInterface<RequestCase> {};

TEST_P(RequestTable, AnswersAndSwitchesAsExpected)
{
    const RequestCase& row = GetParam();
    installConfigFiles({0, 1, 2});
    auto service = start();
    ModeChangeClient client(service_port);

    client.send(row.datagram);
    // A follow-up the service always answers (version 2 never switches): when it is the first answer
    // to arrive, the datagram under test got none.
    const Bytes follow_up = requestBytes(2, 2, 0xF00D, 0);
    client.send(follow_up);

    // Rows without an acknowledgement skip this, so their first receive is the one for the
    // follow-up.
    if (!row.acknowledgement.empty()) {
        EXPECT_EQ(client.receive(answer_limit), std::optional<Bytes>(row.acknowledgement));
    }
    const std::optional<Bytes> follow_up_ack = client.receive(answer_limit);
    ASSERT_TRUE(follow_up_ack.has_value());
    // Bytes 4 and 5 carry the echo. Had a datagram with echo 0x1234 been answered against
    // expectation, 12 34 would stand here instead of F0 0D.
    EXPECT_EQ((Bytes{follow_up_ack->begin() + 4, follow_up_ack->begin() + 6}), (Bytes{0xF0, 0x0D}));

    service->interrupt();
    // Waiting for the exit first means the error output and call log are complete when read below.
    EXPECT_EQ(service->waitForExit(exit_limit), 0);
    EXPECT_EQ(service->errorLines(), row.error_lines);
    // Four status calls come first as no group runs; an accepted request adds five more, nine in
    // all.
    EXPECT_EQ(supervisorCalls(), joined(statusCallsUntil(nullptr), row.calls));
}

// Row names have to be unique and made of letters, digits and underscores, or GoogleTest rejects
// them.
INSTANTIATE_TEST_SUITE_P(Rangeswitch, RequestTable, ::testing::ValuesIn(request_cases),
                         [](const ::testing::TestParamInfo<RequestCase>& info) { return info.param.name; });

}  // namespace
