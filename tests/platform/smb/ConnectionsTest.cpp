// The connections to an SMB server: how many pay, and the command's end of a reading process that
// fails in the ways a crash or a fault of the library would make it fail.
#include "platform/smb/ReadingProcesses.h"
#include "platform/smb/SmbFiles.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace vireziriv::platform::smb {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

TEST(SmbConnections, AsManyAsPayUpToTheMost) {
    const struct {
        const char* board;
        Measured measured;  // logon, its processor time, a file, files left
        std::size_t connections;
    } cases[] = {
        // Logons of some ten round trips and 40 ms of processor time, person files of four round trips.
        {"the sample board at 1 ms each way", {milliseconds(20), milliseconds(15), milliseconds(7), 10}, 1},
        {"500 persons at 1 ms each way", {milliseconds(30), milliseconds(40), milliseconds(11), 498}, 8},
        {"5,000 persons at 0.5 ms each way", {milliseconds(20), milliseconds(40), microseconds(6400), 4998}, 16},
        {"200 persons at 10 ms each way", {milliseconds(250), milliseconds(40), milliseconds(89), 198}, 15},
        {"a board read whole already", {milliseconds(20), milliseconds(40), milliseconds(7), 0}, 1},
        // Nothing measured costs no less than a millisecond.
        {"120 persons on loopback, no processor time measured", {milliseconds(40), {}, milliseconds(2), 120}, 11},
    };
    for (const auto& c : cases) EXPECT_EQ(ConnectionsThatPay(c.measured), c.connections) << c.board;
}

// A socket pair: the command's end for a Reader, the other as the reading process.
struct Pair {
    int command = -1;
    int process = -1;
    Pair() {
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0) {
            command = fds[0];
            process = fds[1];
        }
    }
    ~Pair() {
        if (process >= 0) close(process);
    }
    void EndProcess() {
        close(process);
        process = -1;
    }
};

TEST(SmbConnections, AReadingProcessThatDiesIsADroppedConnection) {
    Pair pair;
    ASSERT_GE(pair.command, 0);
    Reader reader(pair.command);
    pair.EndProcess();
    std::string bytes = "kept";
    try {
        reader.Read("smb://server/share/board/a.vlt", 10, bytes);
        FAIL() << "read from a process that has gone";
    } catch (const SessionFailure& failure) {
        EXPECT_EQ(failure.fault, FileFault::Dropped);
    }
    EXPECT_EQ(bytes, "kept");
    EXPECT_TRUE(reader.Broken());
    EXPECT_THROW(reader.LookUp("smb://server/share/board/a.off"), SessionFailure);
    EXPECT_TRUE(reader.LogonAnswer().has_value());
}

TEST(SmbConnections, AReadingProcessThatAnswersNonsenseIsADroppedConnection) {
    const std::string answers[] = {
        std::string("\xff\x01\x00\x00\x00x", 6),  // a kind no process sends
        std::string("\x07\x00\x00\x00\x40", 5),   // a piece larger than any, cut off
        std::string("\x07", 1),                   // a header cut off by a crash
    };
    for (const std::string& answer : answers) {
        Pair pair;
        ASSERT_GE(pair.command, 0);
        Reader reader(pair.command);
        ASSERT_EQ(write(pair.process, answer.data(), answer.size()), static_cast<ssize_t>(answer.size()));
        pair.EndProcess();
        std::string bytes = "kept";
        try {
            reader.Read("smb://server/share/board/a.vlt", std::nullopt, bytes);
            ADD_FAILURE() << "an answer of " << answer.size() << " bytes was taken";
        } catch (const SessionFailure& failure) {
            EXPECT_EQ(failure.fault, FileFault::Dropped) << answer.size();
        }
        EXPECT_EQ(bytes, "kept") << answer.size();
        EXPECT_TRUE(reader.Broken()) << answer.size();
    }
}

}  // namespace
}  // namespace vireziriv::platform::smb
