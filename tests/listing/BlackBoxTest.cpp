// The built command end to end: listing bytes on standard output, messages and exit statuses.
#include "base/Texts.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "support/BoardSetting.h"
#include "support/Process.h"
#include "support/Sjis.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace vireziriv {
namespace {

using test::Sjis;

// One person file's ten lines, in UTF-8; a field given as several lines is written as they are.
struct Person {
    // The file's base name in UTF-8; Add writes it with ".vlt" after it.
    std::string file;
    // Written one to a file line, each converted to code page 932 and ended with "\r\n"; as the
    // cases show, they are furigana, name, group, memo, absence, return date, return time,
    // telephone, IP address and status.
    std::vector<std::string> lines;
    // Written as an empty ".off" file beside the person file.
    bool powerOff = false;
};

class Board : public testing::Test {
protected:
    void Add(const Person& p) {
        std::string bytes;
        for (const auto& line : p.lines) bytes += Sjis(line) + "\r\n";
        board.Write(Sjis(p.file) + ".vlt", bytes);
        if (p.powerOff) board.Write(Sjis(p.file) + ".off", "");
    }

    // Runs the command with `args`; no board setting of the user's leaks in.
    test::ProcessResult Run(const std::vector<std::string>& args) const {
        // HOME and XDG_CONFIG_HOME point into the fixture's own empty home.
        return test::RunProcess(test::NativePath(VIREZIRIV_BINARY), args,
                                {"HOME=" + home.Path(), "XDG_CONFIG_HOME=" + home.PathOf("config")});
    }

    // Lists the board with `switches` (the directory is added at the end) and expects `utf8` out.
    void ExpectListing(std::vector<std::string> switches, std::string_view utf8) const {
        // The directory goes last, so the switches' order is the order of the fields in the line.
        switches.push_back("/D:" + board.Path());
        const auto r = Run(switches);
        // The expected text is written in UTF-8 and converted, as the listing is code page 932.
        EXPECT_EQ(r.out, Sjis(utf8)) << testing::PrintToString(switches);
        EXPECT_EQ(r.err, "") << testing::PrintToString(switches);
        EXPECT_EQ(r.status, 0) << testing::PrintToString(switches);
    }

    // Runs the command with `args` and expects exactly `out`, as bytes.
    void ExpectOutput(const std::vector<std::string>& args, std::string_view out) const {
        // No conversion: for output that is already bytes, such as JSON in UTF-8 or the version
        // line.
        const auto r = Run(args);
        EXPECT_EQ(r.out, out) << testing::PrintToString(args);
        EXPECT_EQ(r.err, "") << testing::PrintToString(args);
        EXPECT_EQ(r.status, 0) << testing::PrintToString(args);
    }

    // A failure prints nothing on standard output and one message line, ended with "\r\n", on
    // standard error.
    void ExpectFailure(const std::vector<std::string>& args, int status, std::string_view message) const {
        const auto r = Run(args);
        EXPECT_EQ(r.out, "") << testing::PrintToString(args);
        EXPECT_EQ(r.err, std::string(message) + "\r\n") << testing::PrintToString(args);
        EXPECT_EQ(r.status, status) << testing::PrintToString(args);
    }

    // board.Path() ends with its separator (see DirectoryWithOrWithoutItsSeparator), so this
    // switch does as well.
    std::string Dir() const { return "/D:" + board.Path(); }

    test::TempDir board;
    test::TempDir home;
};

const Person kYamada{"yamada", {"やまだ", "山田", "営業", "メモ", "外出", "2099/12/31", "17:00", "03-1234", "192.168.0.5", "2"}};
// The absence spans two lines between quotes and comes out as two entries; the date has no time,
// and the person is powered off.
const Person kSuzuki{"suzuki", {"すずき", "鈴木", "総務", "", "\"休暇", "連絡可\"", "2001/04/02", "", "03-9999", "192.168.0.6", "3"}, true};
// The return date "来週" is no date and is shown as written.
const Person kAbe{"abe", {"Abe", "阿部", "開発", "", "", "来週", "10:00", "", "10.0.0.1", "0"}};

// Fields come in the switches' order, a repeated switch repeats its field and /Q anywhere quotes
// every field; /H ends each absence line with two blanks, /R gives the date as month/day with a
// weekday; no switch, or /Q alone, names no field and gives no line.
TEST_F(Board, FieldsFollowTheSwitches) {
    Add(kYamada);
    const struct {
        std::vector<std::string> switches;
        std::string_view out;
    } cases[] = {
        {{"/N", "/G"}, "山田,営業\r\n"},
        {{"/G", "/N"}, "営業,山田\r\n"},
        {{"/N", "/N"}, "山田,山田\r\n"},
        {{"/N", "/G", "/Q"}, "\"山田\",\"営業\"\r\n"},
        {{"/Q", "/N"}, "\"山田\"\r\n"},
        {{"/F", "/I", "/K", "/B"}, "yamada,192.168.0.5,やまだ,メモ\r\n"},
        {{"/H"}, "外出  \r\n"},
        {{"/P"}, "電源オン\r\n"},
        {{"/R"}, "12/31(木) 17:00\r\n"},
        {{"/T", "/S"}, "03-1234,2\r\n"},
        {{"/S", "/Q", "/N", "/T"}, "\"2\",\"山田\",\"03-1234\"\r\n"},
        {{}, ""},
        {{"/Q"}, ""},
    };
    for (const auto& c : cases) ExpectListing(c.switches, c.out);
}

TEST_F(Board, JsonLinesInUtf8) {
    // An empty board prints nothing, even in JSON.
    ExpectOutput({"/J", Dir()}, "");  // no person, no line
    Add(kYamada);
    Add(kSuzuki);
    const std::string dir = Dir();
    // /J alone gives every field; field switches pick and order the members, a repeated one
    // appears once, /Q changes nothing, a value after "/J:" is ignored and the directory may stand
    // anywhere; suzuki comes before yamada in furigana order.
    const struct {
        std::vector<std::string> switches;
        std::string_view out;
    } cases[] = {
        {{"/J", dir},
         R"({"name":"鈴木","file":"suzuki","ip":"192.168.0.6","group":"総務","furigana":"すずき","memo":"",)"
         R"("return":{"wording":"4/2(月) ","date":"2001/04/02","time":""},"absence":["休暇","連絡可"],)"
         R"("power":"off","tel":"03-9999","status":3})"
         "\r\n"
         R"({"name":"山田","file":"yamada","ip":"192.168.0.5","group":"営業","furigana":"やまだ","memo":"メモ",)"
         R"("return":{"wording":"12/31(木) 17:00","date":"2099/12/31","time":"17:00"},"absence":["外出"],)"
         R"("power":"on","tel":"03-1234","status":2})"
         "\r\n"},
        {{"/S", "/J", "/Q", dir, "/N", "/S"}, "{\"status\":3,\"name\":\"鈴木\"}\r\n{\"status\":2,\"name\":\"山田\"}\r\n"},
        {{dir, "/J:x", "/P"}, "{\"power\":\"off\"}\r\n{\"power\":\"on\"}\r\n"},
    };
    for (const auto& c : cases) ExpectOutput(c.switches, c.out);
}

// The board of `make demo`, in examples/board.
TEST_F(Board, SampleBoard) {
    const std::string dir = "/D:" + test::NativePath(VIREZIRIV_SAMPLE_BOARD);
    // The ASCII furigana "Smith John" comes first; an empty absence gives [""], an empty return "
    // ", and a date that is no date ("来週") stays as written in both date and wording.
    const struct {
        std::vector<std::string> switches;
        std::string_view out;
    } cases[] = {
        {{dir, "/F", "/T", "/S", "/Q"},
         "\"smith\",\"03-1234-0011\",\"2\"\r\n\"abe\",\"03-1234-0012\",\"0\"\r\n\"ito\",\"03-1234-0005\",\"0\"\r\n"
         "\"kato\",\"03-1234-0009\",\"5\"\r\n\"kobayashi\",\"03-1234-0008\",\"0\"\r\n\"sato\",\"03-1234-0003\",\"0\"\r\n"
         "\"suzuki\",\"03-1234-0002\",\"3\"\r\n\"tanaka\",\"03-1234-0004\",\"4\"\r\n\"nakamura\",\"03-1234-0007\",\"2\"\r\n"
         "\"yamada\",\"03-1234-0001\",\"2\"\r\n\"yoshida\",\"03-1234-0010\",\"0\"\r\n\"watanabe\",\"03-1234-0006\",\"1\"\r\n"},
        {{dir, "/J", "/F", "/S", "/P", "/H", "/R"},
         R"({"file":"smith","status":2,"power":"on","absence":["Visiting a client"],"return":{"wording":"3/3(火) 09:00","date":"2099/03/03","time":"09:00"}})" "\r\n"
         R"({"file":"abe","status":0,"power":"on","absence":[""],"return":{"wording":" ","date":"","time":""}})" "\r\n"
         R"({"file":"ito","status":0,"power":"on","absence":[""],"return":{"wording":" ","date":"","time":""}})" "\r\n"
         R"({"file":"kato","status":5,"power":"off","absence":["通院"],"return":{"wording":"4/2(月) 15:00","date":"2001/04/02","time":"15:00"}})" "\r\n"
         R"({"file":"kobayashi","status":0,"power":"on","absence":[""],"return":{"wording":" ","date":"","time":""}})" "\r\n"
         R"({"file":"sato","status":0,"power":"on","absence":[""],"return":{"wording":" ","date":"","time":""}})" "\r\n"
         R"({"file":"suzuki","status":3,"power":"off","absence":["休暇","緊急時は携帯へ"],"return":{"wording":"4/2(月) ","date":"2001/04/02","time":""}})" "\r\n"
         R"({"file":"tanaka","status":4,"power":"on","absence":["出張","大阪支社"],"return":{"wording":"来週 ","date":"来週","time":""}})" "\r\n"
         R"({"file":"nakamura","status":2,"power":"on","absence":["外出","直帰"],"return":{"wording":"6/1(月) ","date":"2099/06/01","time":""}})" "\r\n"
         R"({"file":"yamada","status":2,"power":"on","absence":["外出"],"return":{"wording":"12/31(木) 17:00","date":"2099/12/31","time":"17:00"}})" "\r\n"
         R"({"file":"yoshida","status":0,"power":"on","absence":[""],"return":{"wording":" ","date":"","time":""}})" "\r\n"
         R"({"file":"watanabe","status":1,"power":"on","absence":["会議"],"return":{"wording":"1/15(木) 10:30","date":"2099/01/15","time":"10:30"}})" "\r\n"},
        {{dir, "/J", "/N", "/I", "/G", "/K", "/B", "/T"},
         R"({"name":"John Smith","ip":"192.168.0.21","group":"開発部","furigana":"Smith John","memo":"English OK","tel":"03-1234-0011"})" "\r\n"
         R"({"name":"阿部 さくら","ip":"192.168.0.22","group":"総務部","furigana":"あべ さくら","memo":"","tel":"03-1234-0012"})" "\r\n"
         R"({"name":"伊藤 健","ip":"192.168.0.15","group":"開発部","furigana":"いとう けん","memo":"在宅勤務","tel":"03-1234-0005"})" "\r\n"
         R"({"name":"加藤 誠","ip":"192.168.0.19","group":"経理部","furigana":"かとう まこと","memo":"月末は多忙","tel":"03-1234-0009"})" "\r\n"
         R"({"name":"小林 愛","ip":"192.168.0.18","group":"開発部","furigana":"こばやし あい","memo":"","tel":"03-1234-0008"})" "\r\n"
         R"({"name":"佐藤 次郎","ip":"192.168.0.13","group":"開発部","furigana":"さとう じろう","memo":"内線 2203","tel":"03-1234-0003"})" "\r\n"
         R"({"name":"鈴木 花子","ip":"192.168.0.12","group":"総務部","furigana":"すずき はなこ","memo":"","tel":"03-1234-0002"})" "\r\n"
         R"({"name":"田中 美紀","ip":"192.168.0.14","group":"営業部","furigana":"たなか みき","memo":"","tel":"03-1234-0004"})" "\r\n"
         R"({"name":"中村 翔","ip":"192.168.0.17","group":"営業部","furigana":"なかむら しょう","memo":"案件「特急」担当","tel":"03-1234-0007"})" "\r\n"
         R"({"name":"山田 太郎","ip":"192.168.0.11","group":"営業部","furigana":"やまだ たろう","memo":"外回り中心","tel":"03-1234-0001"})" "\r\n"
         R"({"name":"吉田 奈央","ip":"192.168.0.20","group":"経理部","furigana":"よしだ なお","memo":"","tel":"03-1234-0010"})" "\r\n"
         R"({"name":"渡辺 結衣","ip":"192.168.0.16","group":"総務部","furigana":"わたなべ ゆい","memo":"","tel":"03-1234-0006"})" "\r\n"},
    };
    for (const auto& c : cases) ExpectOutput(c.switches, c.out);
}

TEST_F(Board, PersonsComeInFuriganaOrderWithTheirOwnBytes) {
    Add(kYamada);
    Add(kSuzuki);
    Add(kAbe);
    Add({"so", {"そ", "ソ十表", "", "", "", "", "", "", "", ""}});  // trail bytes 0x5C stay as they are
    // Abe, whose furigana is ASCII, comes before the kana ones.
    ExpectListing({"/K", "/N", "/P"}, "Abe,阿部,電源オン\r\nすずき,鈴木,電源オフ\r\nそ,ソ十表,電源オン\r\nやまだ,山田,電源オン\r\n");
    // An empty absence still gives its two blanks, an empty return date and time leave one blank,
    // and a date without a time keeps its trailing blank.
    ExpectListing({"/F", "/H", "/R"}, "abe,  ,来週 10:00\r\nsuzuki,休暇  連絡可  ,4/2(月) \r\nso,  , \r\nyamada,外出  ,12/31(木) 17:00\r\n");
}

TEST_F(Board, EmptyFieldsAndLines) {
    Add({"empty", {"から", "", "", "", "", "", "", "", "", ""}});
    // With one empty field the line is empty and left out; with two it is a lone comma, and quoted
    // it is "\"\"", so only an empty line is dropped.
    ExpectListing({"/N"}, "");
    ExpectListing({"/N", "/G"}, ",\r\n");
    ExpectListing({"/N", "/Q"}, "\"\"\r\n");
}

TEST_F(Board, ReturnDateAgainstTheClock) {
    const auto now = platform::LocalNow();
    // The expected words are fixed before the command reads the clock; near midnight the day could
    // change in between.
    if (now.hour == 23 && now.minute >= 58) GTEST_SKIP() << "too close to midnight to name today";
    // The date `days` after today as a person file writes it; the C library counts the days across
    // months and years.
    auto written = [&now](int days) {
        std::tm date{};
        date.tm_year = now.year - 1900;
        date.tm_mon = now.month - 1;
        // mktime normalizes a day past the month's end: 31 January plus one becomes 1 February.
        date.tm_mday = now.day + days;
        date.tm_hour = 12;  // noon: no change of daylight saving time moves it into another day
        // -1 lets mktime find whether daylight saving time is in force.
        date.tm_isdst = -1;
        std::mktime(&date);
        char text[16];
        // Zero-padded year/month/day; the 16 bytes hold its ten characters and the terminator.
        std::strftime(text, sizeof text, "%Y/%m/%d", &date);
        return std::string(text);
    };
    Add({"a", {"a", "today", "", "", "", written(0), "", "", "", ""}});
    Add({"b", {"b", "tomorrow", "", "", "", written(1), "08:00", "", "", ""}});
    Add({"c", {"c", "after", "", "", "", written(2), "", "", "", ""}});
    // Today, tomorrow and the day after get their words; a missing time still leaves the blank.
    ExpectListing({"/N", "/R"}, "today,本日 \r\ntomorrow,明日 08:00\r\nafter,明後日 \r\n");
}

TEST_F(Board, InvalidSwitches) {
    // Lower-case letters, extra letters after a switch and a value after ":" all make a switch
    // invalid.
    for (const char* bad : {"/X", "/X:abc", "/n", "/q", "/Nx", "/j", "/t", "/s", "/JS"}) {
        // The message names the part before ":", so "/X:abc" is reported as "/X".
        const std::string name = std::string(bad).substr(0, std::string(bad).find(':'));
        // On an empty board no line is formatted, so the invalid switch is never examined and the
        // run succeeds.
        ExpectListing({bad}, "");  // no person: no switch is examined
        Add(kYamada);
        // With a person on the board the first invalid switch ends the run with status 1.
        ExpectFailure({"/N", bad, Dir()}, 1, name + std::string(text::kInvalidSwitch));
        // The person is removed so that the next switch's empty-board run again lists nothing.
        std::remove(board.PathOf("yamada.vlt").c_str());
    }
    Add(kYamada);
    // "/d:" leads to the board, as the failure is the invalid switch and not a missing directory,
    // yet in the line it is no field switch and is named.
    ExpectFailure({"/N", "/d:" + board.Path()}, 1, "/d" + std::string(text::kInvalidSwitch));
    // JSON output checks its switches as well.
    ExpectFailure({"/J", "/X", Dir()}, 1, "/X" + std::string(text::kInvalidSwitch));
}

TEST_F(Board, SharedDirectoryErrors) {
    ExpectFailure({}, 1, text::kUsage);
    ExpectFailure({"/N"}, 1, text::kNoShareDir);
    // "/D" without a colon gives no directory.
    ExpectFailure({"/N", "/D"}, 1, text::kNoShareDir);
    ExpectFailure({"/N", "/D:" + board.PathOf("missing")}, 1, text::kShareDirNotFound);
    // A file in place of the directory counts as not found.
    ExpectFailure({"/N", "/D:" + board.Write("file", "")}, 1, text::kShareDirNotFound);
}

// /? and --help show the help wherever they stand, as /? does for a Windows console program, whatever
// else the command line holds; --version needs no board. The first of them decides.
TEST_F(Board, HelpAndVersionStandForTheWholeRun) {
    Add(kYamada);
    const std::string help = std::string(text::kUsage) + "\r\n";
    // The project's version after the command's name.
    const std::string version = "vireziriv " VIREZIRIV_PROJECT_VERSION "\r\n";
    const std::string missing = "/D:" + board.PathOf("missing");
    auto invalid = [](std::string_view name) { return std::string(name) + std::string(text::kInvalidSwitch) + "\r\n"; };
    // Help goes to standard error with status 1, the version to standard output with status 0; an
    // invalid switch or a missing directory around them does not matter.
    const struct {
        std::vector<std::string> args;
        std::string out;
        std::string err;
        int status;
    } cases[] = {
        {{"/?"}, "", help, 1},
        {{"--help"}, "", help, 1},
        {{"/N", "/?", Dir()}, "", help, 1},
        {{"/?:x", "/N", Dir()}, "", help, 1},
        {{"/N", missing, "--help"}, "", help, 1},
        {{"/X", "/?"}, "", help, 1},
        {{"--version"}, version, "", 0},
        {{"/N", "--version", missing, "/X"}, version, "", 0},
        {{"--version", "/?"}, version, "", 0},
        {{"/?", "--version"}, "", help, 1},
        // Other spellings are switches like any other.
        {{"/N", "-?", Dir()}, "", invalid("-?"), 1},
        {{"/N", "-h", Dir()}, "", invalid("-h"), 1},
        {{"/N", "--HELP", Dir()}, "", invalid("--HELP"), 1},
        {{"/N", "/help", Dir()}, "", invalid("/help"), 1},
        {{"/N", "--Version", Dir()}, "", invalid("--Version"), 1},
        {{"/N", "/V", Dir()}, "", invalid("/V"), 1},
    };
    for (const auto& c : cases) {
        const auto r = Run(c.args);
        EXPECT_EQ(r.out, c.out) << testing::PrintToString(c.args);
        EXPECT_EQ(r.err, c.err) << testing::PrintToString(c.args);
        EXPECT_EQ(r.status, c.status) << testing::PrintToString(c.args);
    }
}

TEST_F(Board, DirectoryWithOrWithoutItsSeparator) {
    Add(kYamada);
    std::string bare = board.Path();
    // Drops the separator that Path() ends with.
    bare.pop_back();
    for (const auto& dir : {bare, board.Path()}) {
        const auto r = Run({"/N", "/D:" + dir});
        EXPECT_EQ(r.out, Sjis("山田\r\n")) << dir;
        EXPECT_EQ(r.status, 0);
    }
}

TEST_F(Board, SettingsFileIsReadAndIgnoredForTheListing) {
    Add(kYamada);
    // A settings file in the board is not listed as a person and changes nothing here; an
    // unreadable one ends the run (see UnreadableFilesEndWithStatusTwo).
    board.Write("velto.ini", "[Velto]\r\nUDPMessage,Port=\r\n");
    ExpectListing({"/N"}, "山田\r\n");
}

#ifndef _WIN32
TEST_F(Board, BoardSettingOfTheUserGivesTheDirectory) {
    Add(kYamada);
    // The setting lives under XDG_CONFIG_HOME, here in the fixture's home; with no /D its ShareDir
    // names the board.
    home.MakeDir("config/ostrel");
    home.Write("config/ostrel/velto.conf", "ShareDir=" + board.Path() + "\n");
    const auto r = Run({"/N"});
    EXPECT_EQ(r.out, Sjis("山田\r\n"));
    EXPECT_EQ(r.status, 0);
}

TEST_F(Board, UnreadableFilesEndWithStatusTwo) {
    Add(kYamada);
    // A FIFO named as a person file cannot be read as one: the run reports it with status 2 and
    // lists nothing, not even the readable yamada.
    ASSERT_EQ(mkfifo(board.PathOf("fifo.vlt").c_str(), 0600), 0);
    ExpectFailure({"/N", Dir()}, 2,
                  std::string(text::kPersonFileBefore) + board.PathOf("fifo.vlt") + std::string(text::kPersonFileAfter));
    // Removed so that the next failure comes from the settings file alone.
    std::remove(board.PathOf("fifo.vlt").c_str());
    ASSERT_EQ(mkfifo(board.PathOf("velto.ini").c_str(), 0600), 0);
    // An unreadable settings file gets its own message, led by its path.
    ExpectFailure({"/N", Dir()}, 2, board.PathOf("velto.ini") + std::string(text::kSettingsUnreadable));
}

// On a terminal the command shows what it writes converted and with its controls made visible; these
// runs give it one (a pseudo-terminal in raw mode, so that what it wrote arrives unchanged). Windows
// has no such thing for a child of the tests: its console is checked by wine-console, on a terminal
// that Wine turns into a console.
class OnATerminal : public Board {
protected:
    // Whoever writes into the shared directory controls these bytes: a window title and a screen
    // clear, a DEL, a byte that begins no character, a double-byte code without one, and a lead byte
    // before an ESC.
    void AddHostile() const {
        // Only the furigana, name and group lines are written.
        board.Write("hostile.vlt", Sjis("あくい") + "\r\n" + kHostileName + "\r\n" + kHostileGroup + "\r\n");
    }

    test::ProcessResult RunOnTerminal(const std::string& program, const std::vector<std::string>& args,
                                      const std::vector<std::string>& locale) const {
        std::vector<std::string> env = {"HOME=" + home.Path(), "XDG_CONFIG_HOME=" + home.PathOf("config")};
        // The locale settings follow the home ones.
        env.insert(env.end(), locale.begin(), locale.end());
        return test::RunOnTerminal(program, args, env);
    }

    const std::string kHostileName = Sjis("悪意") + "\x1b]0;pwned\x07\x1b[2J\x7f\xff\x85\x40";
    const std::string kHostileGroup = Sjis("営業") + "\x82\x1b[31m";
    // The listing of the hostile person with /N /G /P, as the files hold it.
    const std::string kHostileLine = kHostileName + "," + kHostileGroup + "," + std::string(text::kPowerOn) + "\r\n";
    // The same as a terminal shows it, in UTF-8.
    const std::string kHostileLineShown = "悪意^[]0;pwned^G^[[2J^?\\xFF\\x85\\x40,営業\\x82^[[31m,電源オン\r\n";
    const std::vector<std::string> kUtf8 = {"LC_ALL=C.UTF-8"};
};

TEST_F(OnATerminal, TheListingIsReadableAndItsControlsVisible) {
    AddHostile();
    const std::vector<std::string> args = {"/N", "/G", "/P", Dir()};
    // On the terminal the line arrives in UTF-8, controls in caret form and bytes that form no
    // character as \xNN.
    const auto shown = RunOnTerminal(VIREZIRIV_BINARY, args, kUtf8);
    EXPECT_EQ(shown.out, kHostileLineShown);
    EXPECT_EQ(shown.status, 0);
    // Redirected, or piped on the same terminal, the bytes are the files' own.
    const auto piped = Run(args);
    EXPECT_EQ(piped.out, kHostileLine);
    EXPECT_EQ(piped.status, 0);
    // sh runs "$0" with the remaining arguments, the command and its switches, and pipes it
    // through cat, so the command writes to a pipe though the shell sits on a terminal.
    std::vector<std::string> shell = {"-c", "\"$0\" \"$@\" | cat", VIREZIRIV_BINARY};
    shell.insert(shell.end(), args.begin(), args.end());
    EXPECT_EQ(RunOnTerminal("/bin/sh", shell, kUtf8).out, kHostileLine);
}

TEST_F(OnATerminal, JsonReachesItAsItsOwnBytesInAnyLocale) {
    // Its controls are escapes already, and it is UTF-8 whatever the terminal's character set.
    AddHostile();
    const std::vector<std::string> args = {"/J", "/N", "/G", Dir()};
    const std::string json = R"({"name":"悪意\u001b]0;pwned\u0007\u001b[2J\u007f��","group":"営業�\u001b[31m"})" "\r\n";
    EXPECT_EQ(Run(args).out, json);
    // The C and POSIX locales change nothing in JSON.
    for (const auto& locale : {kUtf8, {"LC_ALL=C"}, {"LC_ALL=POSIX"}}) {
        const auto shown = RunOnTerminal(VIREZIRIV_BINARY, args, locale);
        EXPECT_EQ(shown.out, json) << locale.front();
        EXPECT_EQ(shown.status, 0);
    }
}

TEST_F(OnATerminal, ACodePage932TerminalGetsItsOwnBytesWithTheControlsVisible) {
    // A Shift_JIS locale of the user's own, compiled for the test: machines seldom have one.
    const test::TempDir locales;
    // localedef compiles ja_JP with SHIFT_JIS into a temporary directory, which LOCPATH names
    // below.
    const auto made = test::RunProcess("localedef", {"--no-warnings=ascii", "-i", "ja_JP", "-f", "SHIFT_JIS",
                                                     locales.PathOf("ja_JP.SJIS")});
    if (made.status != 0) GTEST_SKIP() << "cannot compile a ja_JP.SJIS locale: " << made.err;
    // glibc's newlocale never frees its copy of LOCPATH: the sanitizer build's leak check is told so.
    const std::string suppressions = locales.Write("lsan.supp", "leak:argz_add_sep\n");
    const std::vector<std::string> sjis = {"LOCPATH=" + locales.Path(), "LC_ALL=ja_JP.SJIS",
                                           "LSAN_OPTIONS=print_suppressions=0:suppressions=" + suppressions};
    // The locale must be in force before the test relies on it.
    ASSERT_EQ(test::RunProcess("locale", {"charmap"}, sjis).out, "SHIFT_JIS\n");
    AddHostile();
    const auto shown = RunOnTerminal(VIREZIRIV_BINARY, {"/N", "/G", "/P", Dir()}, sjis);
    // The shown line converted back to code page 932; its caret and \x forms are ASCII and stay as
    // they are.
    EXPECT_EQ(shown.out, Sjis(kHostileLineShown));
    EXPECT_EQ(shown.status, 0);
}

TEST_F(OnATerminal, AFieldLargerThanTheOutputBufferIsShownLikeAnyOther) {
    // A lead byte that the next field does not continue, then a name of 40,000 double-byte
    // characters and a control: more than the output buffer holds, so it is written on its own.
    std::string name, nameShown;
    // 40,000 double-byte characters make 80,000 bytes of name.
    for (int i = 0; i < 40000; ++i) {
        name += Sjis("名");
        nameShown += "名";
    }
    // The furigana ends in a lone lead byte and the name in an ESC.
    board.Write("long.vlt", Sjis("ながい") + "\x82\r\n" + name + "\x1b\r\n");
    const auto shown = RunOnTerminal(VIREZIRIV_BINARY, {"/K", "/N", "/P", Dir()}, kUtf8);
    // Compared with == rather than EXPECT_EQ, so that a failure prints the size and not the whole
    // line.
    EXPECT_TRUE(shown.out == "ながい\\x82," + nameShown + "^[,電源オン\r\n") << shown.out.size() << " bytes shown";
    EXPECT_EQ(shown.status, 0);
}

TEST_F(OnATerminal, MessagesShowTheControlsOfFileNames) {
    // A name holding an ESC sequence, made a FIFO below so that it cannot be read.
    const std::string name = "\x1b[2J" + Sjis("表") + ".vlt";
    ASSERT_EQ(mkfifo(board.PathOf(name).c_str(), 0600), 0);
    const std::vector<std::string> args = {"/N", Dir()};
    const auto shown = RunOnTerminal(VIREZIRIV_BINARY, args, kUtf8);
    // On the terminal the message arrives in UTF-8 with the ESC as "^[".
    EXPECT_EQ(shown.out, "Veltoファイル(" + board.Path() + "^[[2J表.vlt)を開けないか、またはアクセスできません\r\n");
    EXPECT_EQ(shown.status, 2);
    const auto piped = Run(args);
    // Piped, standard error carries the name's own bytes.
    EXPECT_EQ(piped.err,
              std::string(text::kPersonFileBefore) + board.PathOf(name) + std::string(text::kPersonFileAfter) + "\r\n");
    EXPECT_EQ(piped.status, 2);
}

TEST_F(Board, FailedWriteIsReportedNotSwallowed) {
    Add(kYamada);
    for (const std::string& args : {std::string("/N ") + Dir(), std::string("--version")}) {
        // /dev/full fails every write; $1 is left unquoted so "/N /D:..." splits into two
        // arguments.
        const auto r = test::RunProcess("/bin/sh", {"-c", "exec \"$0\" $1 > /dev/full", VIREZIRIV_BINARY, args});
        EXPECT_EQ(r.status, 99) << args;
        // rfind(..., 0) == 0 tests that standard error begins with the unexpected-error line.
        EXPECT_EQ(r.err.rfind(std::string(text::kUnexpectedError) + "\r\n", 0), 0u) << r.err;
        EXPECT_EQ(r.err.substr(r.err.size() - 2), "\r\n");
    }
}
#endif

#ifdef _WIN32
TEST_F(Board, RegistrySettingGivesTheDirectory) {
    using namespace std::string_literals;
    const test::SavedBoardSetting saved;
    Add(kYamada);
    // The same board path without its trailing backslash.
    std::string bare = board.Path();
    bare.pop_back();
    // Each string value holds its terminating NUL, as registry strings do; an expandable string is
    // not expanded, so "%TEMP%" is looked for as written, and a number gives no directory.
    const struct {
        const char* what;
        DWORD type;
        std::string value;
        std::string out;
        std::string err;
        int status;
    } cases[] = {
        {"string without its backslash", REG_SZ, bare + "\0"s, Sjis("山田\r\n"), "", 0},
        {"expandable string", REG_EXPAND_SZ, board.Path() + "\0"s, Sjis("山田\r\n"), "", 0},
        {"not expanded", REG_EXPAND_SZ, "%TEMP%\0"s, "", std::string(text::kShareDirNotFound) + "\r\n", 1},
        {"number", REG_DWORD, "\x01\0\0\0"s, "", std::string(text::kNoShareDir) + "\r\n", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(test::WriteBoardSetting(c.type, c.value));
        const auto r = Run({"/N"});
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, c.status);
    }
}

// The system's code page 932 form of "¥" is "\\" (or "?" where it has no best fit): either way the
// person is reported, never looked up one folder down and left out.
TEST_F(Board, ANameWhoseCodePageFormHoldsASeparatorIsUnreadable) {
    Add(kYamada);
    wchar_t wideDir[MAX_PATH] = {};
    // The board path is converted from the ANSI code page to UTF-16, to name a file that code page
    // cannot hold.
    ASSERT_GT(MultiByteToWideChar(CP_ACP, 0, board.Path().c_str(), -1, wideDir, MAX_PATH), 0);
    const std::wstring wide = std::wstring(wideDir) + L"\u5C71\u7530\u00A5.vlt";  // 山田¥.vlt
    // CREATE_NEW refuses a file that already exists.
    const HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // Its lines make a readable person file, so only its name keeps it out.
    const std::string bytes = Sjis("さとう\r\n佐藤\r\n");
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    const auto r = Run({"/N", Dir()});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 2) << r.err;
    const std::string before = std::string(text::kPersonFileBefore) + board.Path() + Sjis("山田");
    // The message begins with the path up to "山田"; what follows depends on the system's best fit.
    EXPECT_EQ(r.err.rfind(before, 0), 0u) << r.err;
    EXPECT_TRUE(r.err == before + "\\.vlt" + std::string(text::kPersonFileAfter) + "\r\n" ||
                r.err == before + "?.vlt" + std::string(text::kPersonFileAfter) + "\r\n")
        << r.err;
}

TEST_F(Board, CommandLineIsSplitByTheCommandsOwnRules) {
    board.MakeDir("My Share");
    // The subdirectory has a blank in its name, so the directory must reach the command as one
    // argument.
    board.Write("My Share\\yamada.vlt", Sjis("やまだ\r\n山田\r\n"));
    const std::string share = board.Path() + "My Share";
    // Quotes open and close anywhere in an argument, "" alone vanishes, and a backslash escapes nothing.
    const std::string tails[] = {" \"/D:" + share + "\" /N", " /N /D:\"" + share + "\"", "\t/N \"\" /D:\"" + share + "\\\""};
    for (const std::string& tail : tails) {
        // The tail is given as text, so the command splits it itself.
        const auto r = test::RunCommandLine(test::NativePath(VIREZIRIV_BINARY), tail);
        EXPECT_EQ(r.out, Sjis("山田\r\n")) << tail;
        EXPECT_EQ(r.err, "") << tail;
        EXPECT_EQ(r.status, 0) << tail;
    }
}

TEST_F(Board, DirectoryEndingInADoubleByteCharacterWithABackslashTrailByte) {
    // 表 ends with the 0x5C byte in code page 932 (see the person "so"), and the directory is given
    // with no separator after it.
    board.MakeDir(Sjis("表"));
    board.Write(Sjis("表") + "\\yamada.vlt", Sjis("やまだ\r\n山田\r\n"));
    const auto r = Run({"/N", "/D:" + board.PathOf(Sjis("表"))});
    EXPECT_EQ(r.out, Sjis("山田\r\n"));
    EXPECT_EQ(r.status, 0);
}
#endif

TEST_F(Board, NothingIsWrittenIntoTheSharedDirectory) {
    Add(kYamada);
    Add(kSuzuki);
    const auto before = test::ListDirectory(board.Path());
    // Every field switch, quoted, so every field of both persons is read.
    Run({"/N", "/F", "/I", "/G", "/K", "/B", "/R", "/H", "/P", "/Q", Dir()});
    // The names in the directory are the same after the run.
    EXPECT_EQ(test::ListDirectory(board.Path()), before);
}

}  // namespace
}  // namespace vireziriv
