// Paths of a board on an SMB file server: the Windows form read as an smb:// URL, the parts of one, and
// the URLs and names of the SMB client library, in its character set.
#include "platform/smb/SmbPath.h"

#include "platform/Errors.h"
#include "platform/PersonFiles.h"
#include "support/Sjis.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vireziriv::platform {
namespace {

using test::Sjis;

#ifndef _WIN32

TEST(SmbPath, WindowsNetworkPathsBecomeUrls) {
    const struct {
        std::string path;
        std::string url;
    } cases[] = {
        {"\\\\fileserver\\velto\\board", "smb://fileserver/velto/board"},
        {"\\\\fileserver\\velto\\board\\", "smb://fileserver/velto/board/"},
        {"\\\\fileserver/velto\\board", "smb://fileserver/velto/board"},
        // Trail bytes 0x5C (表, ソ) are no separators.
        {Sjis("\\\\サーバ\\共有\\表\\ソ"), Sjis("smb://サーバ/共有/表/ソ")},
        {"\\\\", "smb://"},
        // Anything else stays as it is.
        {"\\single\\board", "\\single\\board"},
        {"//fileserver/velto", "//fileserver/velto"},
        {"smb://fileserver/velto", "smb://fileserver/velto"},
        {"/srv/velto", "/srv/velto"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(SmbUrlOfNetworkPath(c.path), c.url) << c.path;
}

TEST(SmbPath, SmbUrlsAreToldByTheirScheme) {
    for (const char* url : {"smb://s/share", "SMB://s/share", "Smb://", "smb://"}) EXPECT_TRUE(IsSmbUrl(url)) << url;
    for (const char* path : {"smb:/s/share", "smb:", "/smb://s", "smbx://s", "\\\\s\\share", ""}) {
        EXPECT_FALSE(IsSmbUrl(path)) << path;
    }
}

TEST(SmbPath, PartsOfAUrl) {
    const struct {
        std::string url;
        std::string server, share, rest;
    } cases[] = {
        {"smb://fileserver/velto/board/", "fileserver", "velto", "board/"},
        {"smb://fileserver/velto/a/b", "fileserver", "velto", "a/b"},
        {"smb://fileserver/velto/", "fileserver", "velto", ""},
        {"smb://fileserver/velto", "fileserver", "velto", ""},
        {"smb://fileserver:4450/velto/x", "fileserver:4450", "velto", "x"},
        {"smb://fileserver/", "fileserver", "", ""},
        {"smb://fileserver", "fileserver", "", ""},
        {"smb://", "", "", ""},
        // An "@" or ":" after the server's name is a name's own.
        {"smb://fileserver/velto/a@b:c", "fileserver", "velto", "a@b:c"},
        {Sjis("smb://サーバ/共有　1"), Sjis("サーバ"), Sjis("共有　1"), ""},
    };
    for (const auto& c : cases) {
        const SmbPath parts = ParseSmbPath(c.url);
        EXPECT_EQ(parts.server, c.server) << c.url;
        EXPECT_EQ(parts.share, c.share) << c.url;
        EXPECT_EQ(parts.rest, c.rest) << c.url;
    }
}

// The server part is searched byte by byte: "@" is also a code page 932 trail byte, which a
// character search steps over, and a password may hold any bytes at all.
TEST(SmbPath, AUrlWithAUserOrPasswordIsRefusedWithoutRepeatingIt) {
    const std::string refused[] = {
        "smb://user:secret@fileserver/velto",
        "smb://user@fileserver/velto/",
        "smb://domain;user:secret@fileserver",
        "smb://@fileserver/velto",
        "SMB://user:secret@fileserver",
        "smb://alice:\xE3\x83\x91secret@nosuchhost/board",  // katakana typed on a UTF-8 terminal
        "smb://alice:\xD0\xBAsecret@nosuchhost/board",       // Cyrillic
        Sjis("smb://alice:パsecret@nosuchhost/board"),         // 0x83 0x70: code page 932 itself
        "smb://alice:\x83@secret@nosuchhost/board",          // "@" as the trail byte of a lead byte
        "smb://alice:pa/ss@host/board",                      // a naive split would show "alice:pa"
        "smb://alice:pa\\ss@host/board",
        "smb://alice:secret%40@host/board",                  // escapes are not decoded
        "smb://alice:secret/host/board",                     // no "@", but no port either
        "smb://fileserver:/velto",
        "smb://fileserver:44x/velto",
        "\\\\alice:secret@fileserver\\velto",
        Sjis("smb://サーバ　1/共有"),  // "　" is 0x81 0x40: a rare name refused beats a password shown
    };
    for (const std::string& url : refused) {
        EXPECT_TRUE(MayCarryCredentials(url)) << url;
        if (!IsSmbUrl(url)) continue;
        try {
            ParseSmbPath(url);
            ADD_FAILURE() << url << " was taken";
        } catch (const EShareError& e) {
            EXPECT_EQ(e.Fault(), ShareFault::CredentialsInUrl) << url;
            EXPECT_EQ(e.Subject(), "") << url;
            EXPECT_EQ(e.Message().find("secret"), std::string::npos) << e.Message();
        }
    }
    for (const char* url : {"smb://fileserver/velto", "smb://fileserver:445/velto", "smb://192.0.2.1:4450",
                            "\\\\fileserver\\velto", "smb://", "smb://fileserver/velto/a@b:c"}) {
        EXPECT_FALSE(MayCarryCredentials(url)) << url;
    }
}

TEST(SmbPath, LibraryUrlsAreConvertedAndEscaped) {
    const LibraryText utf8("UTF-8");
    const struct {
        std::string path;
        std::optional<std::string> url;
    } cases[] = {
        {"smb://fileserver/velto/board/", "smb://fileserver/velto/board/"},
        {Sjis("smb://fileserver/共有/表.vlt"), "smb://fileserver/%E5%85%B1%E6%9C%89/%E8%A1%A8.vlt"},
        // Nothing in a name can read as an option, a user, a port or an escape.
        {"smb://fileserver/velto/a b%20#;@:+.vlt", "smb://fileserver/velto/a%20b%2520%23%3B%40%3A%2B.vlt"},
        {"smb://fileserver:4450/velto/x", "smb://fileserver:4450/velto/x"},
        {"smb://fileserver/velto/a~b-c_d.e", "smb://fileserver/velto/a~b-c_d.e"},
        // The scheme is the library's own, whatever case it was written in.
        {"SMB://fileserver/velto/", "smb://fileserver/velto/"},
        // "?" stands for a character a listing could not show: no server holds such a name.
        {"smb://fileserver/velto/caf?.vlt", std::nullopt},
        // Bytes that form no character of code page 932.
        {"smb://fileserver/velto/x\x95", std::nullopt},
        {"smb://fileserver/velto/\xA0", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(utf8.UrlOf(c.path), c.url) << c.path;
}

TEST(SmbPath, NamesFromTheLibraryInCodePage932) {
    const LibraryText utf8("UTF-8");
    const struct {
        std::string name;
        std::string cp932;
    } cases[] = {
        {"yamada.vlt", "yamada.vlt"},
        {"山田.vlt", Sjis("山田.vlt")},
        {"表ソ.off", Sjis("表ソ.off")},
        {"ｙａｍａ.vlt", Sjis("ｙａｍａ.vlt")},
        // A character without a code page 932 form is one "?", as the Windows build's calls show it.
        {"café.vlt", "caf?.vlt"},
        {"a\xF0\x9F\x98\x80z.vlt", "a?z.vlt"},  // four bytes of UTF-8, one character
        {"\xFF.vlt", "?.vlt"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(utf8.NameOf(c.name), c.cp932) << c.name;
}

// A server may list a name that its conversion to code page 932 turns into a path: "¥" becomes "\",
// and a "/" (which no Samba share can hold) stays. Such a name is never looked up as it reads.
TEST(SmbPath, ANameThatTheConversionTurnsIntoAPathLeadsElsewhere) {
    const LibraryText utf8("UTF-8");
    const std::string board = "smb://s/velto/board/";
    const struct {
        std::string listed;
        std::string cp932;
        bool elsewhere;
    } cases[] = {
        {"山田¥.vlt", Sjis("山田") + "\\.vlt", true},
        {"a/b.vlt", "a/b.vlt", true},
        {"..\\x.vlt", "..\\x.vlt", true},
        {"表ソ.vlt", Sjis("表ソ.vlt"), false},  // trail bytes 0x5C are no separators
        {"山田.vlt", Sjis("山田.vlt"), false},
    };
    for (const auto& c : cases) {
        const std::string name = utf8.NameOf(c.listed);
        EXPECT_EQ(name, c.cp932) << c.listed;
        EXPECT_EQ(NameLeadsElsewhere(board, name), c.elsewhere) << c.listed;
    }
    // On a local folder of POSIX, "\" is a name's own character.
    EXPECT_FALSE(NameLeadsElsewhere("/srv/velto/", "a\\b.vlt"));
}

TEST(SmbPath, ALibraryThatSpeaksCodePage932) {
    const LibraryText cp932("CP932");
    EXPECT_EQ(cp932.UrlOf(Sjis("smb://s/共有/表")), "smb://s/%8B%A4%97L/%95%5C");
    EXPECT_EQ(cp932.NameOf(Sjis("表.vlt")), Sjis("表.vlt"));
}

#endif

}  // namespace
}  // namespace vireziriv::platform
