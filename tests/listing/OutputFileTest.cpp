// The listing written with /O: to a file put in place whole: the bytes standard output would get, and
// a failed run that leaves the old file as it was.
#include "base/Texts.h"
#include "support/Process.h"
#include "support/Sjis.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vireziriv {
namespace {

using test::Sjis;

constexpr std::string_view kOldList = "the last good list\r\n";

class OutputFile : public testing::Test {
protected:
    test::ProcessResult Run(std::vector<std::string> args) const {
        return test::RunProcess(test::NativePath(VIREZIRIV_BINARY), args,
                                {"HOME=" + home.Path(), "XDG_CONFIG_HOME=" + home.PathOf("config")});
    }

    std::string Sample() const { return "/D:" + test::NativePath(VIREZIRIV_SAMPLE_BOARD); }
    std::string Target() const { return out.PathOf("users.csv"); }

    // A run that fails must leave the earlier file byte for byte, and nothing of its own beside it.
    void ExpectOldFileKept(const test::ProcessResult& r, std::string_view why) const {
        EXPECT_EQ(r.out, "") << why;
        EXPECT_EQ(test::ReadBytes(Target()), kOldList) << why;
        EXPECT_EQ(test::ListDirectory(out.Path()), std::vector<std::string>{"users.csv 20"}) << why;
    }

    test::TempDir board;
    test::TempDir out;
    test::TempDir home;
};

TEST_F(OutputFile, HoldsWhatStandardOutputGetsAndNothingElse) {
    out.Write("users.csv", kOldList);
    const std::vector<std::vector<std::string>> cases = {
        {"/N", "/G"},
        {"/N", "/F", "/I", "/G", "/K", "/B", "/R", "/H", "/P", "/T", "/S", "/Q"},
        {"/J"},
        {"/J", "/N", "/P"},
    };
    for (std::vector<std::string> switches : cases) {
        switches.push_back(Sample());
        const auto piped = Run(switches);
        ASSERT_EQ(piped.status, 0) << piped.err;
        for (const std::string& spelled : {"/O:" + Target(), "/o:" + Target()}) {
            std::vector<std::string> args = switches;
            args.insert(args.begin(), spelled);
            // Repeated, the first one counts, as for /D:.
            args.push_back("/O:" + out.PathOf("other.csv"));
            const auto written = Run(args);
            if (spelled.starts_with("/o")) {
                // Its value is taken whatever its case, but the listing knows only /O, as /d is no switch.
                EXPECT_EQ(written.status, 1) << testing::PrintToString(args);
                continue;
            }
            EXPECT_EQ(written.status, 0) << written.err;
            EXPECT_EQ(written.out, "");
            EXPECT_EQ(written.err, "");
            EXPECT_EQ(test::ReadBytes(Target()), piped.out) << testing::PrintToString(args);
            EXPECT_EQ(test::ListDirectory(out.Path()).size(), 1u) << "no file of the run is left";
        }
        out.Write("users.csv", kOldList);
    }
}

#ifndef _WIN32
// A name as long as the file system takes is written too: the run's own file beside it is named
// within the same bound. (Windows' bound is the whole path's.)
TEST_F(OutputFile, ANameOfTheLongestLength) {
    const std::string name(250, 'x');
    const auto r = Run({"/N", Sample(), "/O:" + out.PathOf(name)});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(test::ReadBytes(out.PathOf(name)), Run({"/N", Sample()}).out);
    EXPECT_EQ(test::ListDirectory(out.Path()).size(), 1u);
}
#endif

TEST_F(OutputFile, AFailedRunLeavesTheOldFileAsItWas) {
    out.Write("users.csv", kOldList);
    board.Write("yamada.vlt", Sjis("やまだ\r\n山田\r\n"));
    const std::string dir = "/D:" + board.Path();
    const struct {
        const char* why;
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {"an invalid switch on a board with a person", {"/N", "/X", dir}, 1, "/X" + std::string(text::kInvalidSwitch)},
        {"a missing directory", {"/N", "/D:" + board.PathOf("nowhere")}, 1, std::string(text::kShareDirNotFound)},
        {"no directory at all", {"/N"}, 1, std::string(text::kNoShareDir)},
        {"the help text", {"/N", "/?", dir}, 1, std::string(text::kUsage)},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back("/O:" + Target());
        const auto r = Run(args);
        EXPECT_EQ(r.status, c.status) << c.why;
        EXPECT_EQ(r.err, c.err + "\r\n") << c.why;
        ExpectOldFileKept(r, c.why);
    }
#ifndef _WIN32
    // A person file that cannot be read: status 2 with its message, and the old list stays.
    ASSERT_EQ(mkfifo(board.PathOf("fifo.vlt").c_str(), 0600), 0);
    const auto r = Run({"/N", dir, "/O:" + Target()});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, std::string(text::kPersonFileBefore) + board.PathOf("fifo.vlt") + std::string(text::kPersonFileAfter) + "\r\n");
    ExpectOldFileKept(r, "an unreadable person file");
#endif
}

TEST_F(OutputFile, APathThatCannotTakeTheFileIsRefusedBeforeTheBoardIsRead) {
    out.MakeDir("folder");
    const struct {
        const char* why;
        std::string path;
        std::string_view after;
    } cases[] = {
        {"a folder", out.PathOf("folder"), text::kOutputFileIsFolderAfter},
        {"a folder with its separator", out.PathOf("folder") + out.Path().back(), text::kOutputFileIsFolderAfter},
        {"a folder that is not there", out.PathOf("nowhere") + out.Path().back() + "users.csv",
         text::kOutputFileNoFolderAfter},
#ifndef _WIN32
        {"an SMB URL", "smb://fileserver/velto/users.csv", text::kOutputFileSmbAfter},
        {"a device, never replaced", "/dev/null", text::kOutputFileNotAFileAfter},
        {"a link to a device", "/dev/stdout", text::kOutputFileNotAFileAfter},
        {"a Windows network path", "\\\\fileserver\\velto\\users.csv", text::kOutputFileSmbAfter},
#endif
    };
    for (const auto& c : cases) {
        // Its message wins over the board's: the board is not looked at.
        const auto r = Run({"/N", "/D:" + board.PathOf("nowhere"), "/O:" + c.path});
        EXPECT_EQ(r.status, 1) << c.why;
        EXPECT_EQ(r.out, "") << c.why;
        EXPECT_EQ(r.err, std::string(text::kOutputFileBefore) + c.path + std::string(c.after) + "\r\n") << c.why;
    }
    EXPECT_EQ(test::ListDirectory(out.Path()), std::vector<std::string>{"folder 0"});
}

#ifndef _WIN32
TEST_F(OutputFile, AReplacedFileKeepsItsModeAndANewOneIsMadeAsTheShellMakesIt) {
    const std::string target = Target();
    out.Write("users.csv", kOldList);
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    ASSERT_EQ(Run({"/N", Sample(), "/O:" + target}).status, 0);
    struct stat info {};
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);

    const mode_t saved = umask(027);  // the child inherits it
    const auto r = Run({"/N", Sample(), "/O:" + out.PathOf("new.csv")});
    umask(saved);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(stat(out.PathOf("new.csv").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u) << "0666 less the umask 027";
}

TEST_F(OutputFile, ALinkIsWrittenThroughAsTheShellWritesThroughIt) {
    out.MakeDir("exports");
    out.Write("exports/users.csv", kOldList);
    ASSERT_EQ(symlink("exports/users.csv", Target().c_str()), 0);
    ASSERT_EQ(symlink("exports/none.csv", out.PathOf("dangling.csv").c_str()), 0);
    const auto piped = Run({"/N", Sample()});
    for (const char* link : {"users.csv", "dangling.csv"}) {
        ASSERT_EQ(Run({"/N", Sample(), "/O:" + out.PathOf(link)}).status, 0) << link;
        struct stat info {};
        ASSERT_EQ(lstat(out.PathOf(link).c_str(), &info), 0);
        EXPECT_TRUE(S_ISLNK(info.st_mode)) << link << " is still the link";
    }
    EXPECT_EQ(test::ReadBytes(out.PathOf("exports/users.csv")), piped.out);
    EXPECT_EQ(test::ReadBytes(out.PathOf("exports/none.csv")), piped.out);
}
#endif

// A board large enough that writing it takes a while, and a reader that opens and reads the file
// again and again meanwhile: every read is the old list or the new one, whole. On Windows the reader
// holds the file while it reads, so that each run waits for it within the bound.
TEST_F(OutputFile, AReaderNeverSeesHalfAList) {
    constexpr int kPersons = 5000;
    constexpr int kRuns = VIREZIRIV_READER_LOOP_RUNS;
#ifdef _WIN32
    constexpr auto kReaderPause = std::chrono::milliseconds(200);
#else
    constexpr auto kReaderPause = std::chrono::milliseconds(1);
#endif
    for (int i = 0; i < kPersons; ++i) {
        const std::string n = std::to_string(i);
        board.Write("p" + n + ".vlt", Sjis("やまだ" + n + "\r\n山田 " + n + "\r\n営業\r\n"));
    }
    const std::string dir = "/D:" + board.Path();
    // Two lists by turns, and a run that fails between them, so that every replace changes what a
    // reader sees and a failed run is met too.
    const std::vector<std::string> lists[] = {{"/N", "/G", "/K", dir}, {"/K", "/N", dir}, {"/N", "/X", dir}};
    std::vector<std::string> expected;
    for (const auto& args : lists) expected.push_back(Run(args).out);
    out.Write("users.csv", kOldList);
    std::atomic<bool> done{false};
    std::atomic<int> reads{0}, unopened{0}, torn{0};
    std::size_t tornSize = 0;  // of the first such read, beside the lists' sizes
    std::thread reader([&] {
        while (!done) {
            // No list is empty: nothing read is an open that failed, as one may on Windows while the
            // file is being replaced, never half a list.
            const std::string seen = test::ReadBytes(Target());
            if (seen.empty()) {
                ++unopened;
            } else {
                ++reads;
                if (seen != kOldList && seen != expected[0] && seen != expected[1] && torn++ == 0) {
                    tornSize = seen.size();
                }
            }
            std::this_thread::sleep_for(kReaderPause);
        }
    });
    int failed = 0;
    std::string firstFailure;
    for (int run = 0; run < kRuns; ++run) {
        std::vector<std::string> args = lists[run % 3];
        args.push_back("/O:" + Target());
        const auto r = Run(args);
        if (r.status != (run % 3 == 2 ? 1 : 0) && failed++ == 0) {
            firstFailure = "status " + std::to_string(r.status) + ": " + r.err;
        }
    }
    done = true;
    reader.join();
    std::printf("reader loop: %d runs, %d reads, %d torn, %d opens refused\n", kRuns, reads.load(), torn.load(),
                unopened.load());
    EXPECT_EQ(failed, 0) << "the first: " << firstFailure;
    EXPECT_EQ(torn.load(), 0) << "of " << reads.load() << " reads; the first had " << tornSize << " bytes, the lists "
                              << expected[0].size() << " and " << expected[1].size();
    EXPECT_GT(reads.load(), kRuns) << "the reader met the runs";
    EXPECT_EQ(test::ListDirectory(out.Path()).size(), 1u) << "no file of a run is left";
}

#ifdef _WIN32
// Another program holds the file so that it cannot be replaced (Wine refuses to replace any open
// file, whatever its sharing): the run waits for it within the bound the command waits for a busy
// person file, then gives up with the file's message and leaves it as it was.
TEST_F(OutputFile, AHeldFileIsWaitedForThenLeftAsItWas) {
    out.Write("users.csv", kOldList);
    const auto hold = [&] {
        return CreateFileA(Target().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    HANDLE held = hold();
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        CloseHandle(held);
    });
    const auto waited = Run({"/N", Sample(), "/O:" + Target()});
    releaser.join();
    EXPECT_EQ(waited.status, 0) << waited.err;
    EXPECT_EQ(test::ReadBytes(Target()), Run({"/N", Sample()}).out);

    out.Write("users.csv", kOldList);
    held = hold();
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const auto start = std::chrono::steady_clock::now();
    const auto r = Run({"/N", Sample(), "/O:" + Target()});
    const auto took = std::chrono::steady_clock::now() - start;
    CloseHandle(held);
    EXPECT_EQ(r.status, 99);
    EXPECT_EQ(r.err, std::string(text::kOutputFileBefore) + Target() + std::string(text::kOutputFileHeldAfter) + "\r\n");
    EXPECT_GE(took, std::chrono::milliseconds(2900));
    ExpectOldFileKept(r, "held past the bound");
}
#endif

}  // namespace
}  // namespace vireziriv
