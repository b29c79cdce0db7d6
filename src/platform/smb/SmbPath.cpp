// Paths of a board on an SMB file server: the Windows form, the command's smb:// URL and the library's.
#include "platform/smb/SmbPath.h"

#include "platform/Cp932.h"

#ifndef _WIN32
#include "platform/Errors.h"

#include <algorithm>
#include <cerrno>
#include <strings.h>
#endif

namespace vireziriv::platform {

namespace {

constexpr std::string_view kScheme = "smb://";

}  // namespace

#ifdef _WIN32

bool IsSmbUrl(std::string_view) { return false; }

std::string SmbUrlOfNetworkPath(std::string_view path) { return std::string(path); }

#else

bool IsSmbUrl(std::string_view path) {
    return path.size() >= kScheme.size() && cp932::EqualsIgnoringAsciiCase(path.substr(0, kScheme.size()), kScheme);
}

std::string SmbUrlOfNetworkPath(std::string_view path) {
    if (!path.starts_with("\\\\")) return std::string(path);
    std::string url(kScheme);
    for (std::size_t i = 2; i < path.size();) {
        const std::size_t n = cp932::CharLength(path, i);
        if (n == 1 && path[i] == '\\') {
            url += '/';
        } else {
            url.append(path.substr(i, n));
        }
        i += n;
    }
    return url;
}

bool MayCarryCredentials(std::string_view path) {
    // Bytes, not characters: a user part may hold any bytes, and in code page 932 "@" is also a trail
    // byte, which a character search would step over. So a server name whose double-byte form holds
    // 0x40 is refused too: a rare name refused beats a password shown. "/" is never a trail byte.
    const std::string url = SmbUrlOfNetworkPath(path);
    const std::string_view rest = std::string_view(url).substr(std::min(url.size(), kScheme.size()));
    const std::string_view server = rest.substr(0, rest.find('/'));
    if (server.find('@') != std::string_view::npos) return true;
    const std::size_t colon = server.find(':');
    if (colon == std::string_view::npos) return false;
    const std::string_view port = server.substr(colon + 1);
    return port.empty() || port.find_first_not_of("0123456789") != std::string_view::npos;
}

SmbPath ParseSmbPath(std::string_view url) {
    // The library would log on with it, and it already stands in the process's arguments or a
    // setting: refused outright, and never repeated in a message.
    if (MayCarryCredentials(url)) {
        throw EShareError("An smb:// URL that carries a user or a password", ShareFault::CredentialsInUrl);
    }
    // "/" is never a trail byte: after a lead byte it ends a broken character, not the separator.
    const std::string_view rest = url.substr(kScheme.size());
    const std::size_t serverEnd = rest.find('/');
    const std::string_view server = rest.substr(0, serverEnd);
    SmbPath parts{std::string(server), {}, {}};
    if (serverEnd == std::string_view::npos) return parts;
    const std::string_view afterServer = rest.substr(serverEnd + 1);
    const std::size_t shareEnd = afterServer.find('/');
    parts.share = afterServer.substr(0, shareEnd);
    if (shareEnd != std::string_view::npos) parts.rest = afterServer.substr(shareEnd + 1);
    return parts;
}

namespace {

const iconv_t kNoConversion = reinterpret_cast<iconv_t>(-1);

bool IsUtf8(const std::string& charset) {
    return strcasecmp(charset.c_str(), "UTF-8") == 0 || strcasecmp(charset.c_str(), "UTF8") == 0;
}

// Bytes of the character at the start of `text`: in UTF-8 its first byte and the continuation bytes
// that it announces and that follow it (a byte that starts nothing counts alone).
std::size_t CharSize(std::string_view text, bool utf8) {
    if (!utf8) return cp932::CharLength(text, 0);
    const auto first = static_cast<unsigned char>(text[0]);
    const std::size_t announced = first >= 0xF8 ? 1 : first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
    std::size_t n = 1;
    while (n < announced && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) ++n;
    return n;
}

// Converts `text` with `convert`; a character that does not convert becomes `replacement`, or ends
// the conversion with nothing when there is none.
std::optional<std::string> Convert(iconv_t convert, std::string_view text, std::optional<char> replacement,
                                   bool fromUtf8) {
    if (convert == kNoConversion) return std::nullopt;
    iconv(convert, nullptr, nullptr, nullptr, nullptr);
    std::string converted;
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    while (inLeft > 0) {
        char buffer[1024];
        char* to = buffer;
        std::size_t toLeft = sizeof buffer;
        const std::size_t done = iconv(convert, &in, &inLeft, &to, &toLeft);
        converted.append(buffer, static_cast<std::size_t>(to - buffer));
        if (done != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
        if (!replacement) return std::nullopt;
        converted += *replacement;
        const std::size_t skipped = CharSize(std::string_view(in, inLeft), fromUtf8);
        in += skipped;
        inLeft -= skipped;
    }
    return converted;
}

bool IsUnreserved(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

void AppendEncoded(std::string& url, std::string_view text, std::string_view keep) {
    constexpr char kHex[] = "0123456789ABCDEF";
    for (const char c : text) {
        if (IsUnreserved(c) || keep.find(c) != std::string_view::npos) {
            url += c;
        } else {
            const auto b = static_cast<unsigned char>(c);
            url += '%';
            url += kHex[b >> 4];
            url += kHex[b & 0xF];
        }
    }
}

}  // namespace

LibraryText::LibraryText(const std::string& charset)
    : toLibrary_(iconv_open(charset.c_str(), "CP932"), kNoConversion),
      fromLibrary_(iconv_open("CP932", charset.c_str()), kNoConversion),
      fromUtf8_(IsUtf8(charset)) {}

std::optional<std::string> LibraryText::UrlOf(std::string_view path) const {
    const std::string_view rest = path.substr(kScheme.size());
    if (cp932::Find(rest, '?') != std::string_view::npos) return std::nullopt;
    const std::optional<std::string> converted = Convert(toLibrary_.get(), rest, std::nullopt, false);
    if (!converted) return std::nullopt;
    const std::size_t serverEnd = converted->find('/');
    std::string url(kScheme);
    // A port after the server's name keeps its colon; a slash is no separator of a name on a server.
    AppendEncoded(url, std::string_view(*converted).substr(0, serverEnd), ":");
    if (serverEnd != std::string::npos) AppendEncoded(url, std::string_view(*converted).substr(serverEnd), "/");
    return url;
}

std::string LibraryText::NameOf(std::string_view libraryName) const {
    return Convert(fromLibrary_.get(), libraryName, '?', fromUtf8_).value_or(std::string(libraryName.size(), '?'));
}

#endif

}  // namespace vireziriv::platform
