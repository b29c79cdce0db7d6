// Paths of a board on an SMB file server, read without a mount on POSIX: the Windows form, the smb://
// URL the command keeps, and the URLs and names of the SMB client library.
#pragma once

#ifndef _WIN32
#include "platform/Owned.h"

#include <iconv.h>
#endif

#include <optional>
#include <string>
#include <string_view>

namespace vireziriv::platform {

// True for a path that is read through the SMB client library: one that starts with "smb://", in any
// case. Always false on Windows, which reaches network paths itself.
bool IsSmbUrl(std::string_view path);

// On POSIX, a Windows network path (\\server\share\dir) as the smb:// URL of the same place: every
// "\" becomes "/", but never the trail byte of a double-byte character. Anything else, and
// everything on Windows, comes back as it is.
std::string SmbUrlOfNetworkPath(std::string_view path);

#ifndef _WIN32

// An smb:// path of the command: code page 932 text, every byte as written (no percent escapes).
struct SmbPath {
    std::string server;  // as written, with a port after ":" if one is given
    std::string share;   // empty when the path names the server alone
    std::string rest;    // what follows the share and its "/", possibly empty
};

// Whether `path` (smb://server/share or \\server\share, as typed) may carry a user or a password: its
// server part, up to the first "/" byte (in the Windows form also a "\" that is no trail byte), holds
// an "@" byte, or a ":" that no port number follows.
bool MayCarryCredentials(std::string_view path);

// The parts of `url` (IsSmbUrl must hold). Raises EShareError with ShareFault::CredentialsInUrl when
// MayCarryCredentials, whose message names nothing of it.
SmbPath ParseSmbPath(std::string_view url);

// Text between the command's code page and the character set the library speaks. Not for use by
// several threads at once.
class LibraryText {
public:
    explicit LibraryText(const std::string& charset);

    // The URL that the library takes for the command's smb:// path: its text in the library's
    // character set, every byte but A-Z a-z 0-9 - . _ ~ and the separators percent-encoded, so that
    // nothing in a name can read as an option, a user or an escape. Nothing when the text has no form
    // there, or names a file no server holds ("?" stands for a character a listing could not show).
    std::optional<std::string> UrlOf(std::string_view path) const;

    // A name the library gave, in code page 932; a character without a form there becomes "?", as
    // the Windows build's calls show it.
    std::string NameOf(std::string_view libraryName) const;

private:
    Owned<iconv_t, iconv_close> toLibrary_;
    Owned<iconv_t, iconv_close> fromLibrary_;
    bool fromUtf8_;  // the library's text is UTF-8, whose characters are stepped over whole
};

#endif

}  // namespace vireziriv::platform
