// Fuzzes the reading of an SMB path as typed (smb://... or \\server\share): whatever its bytes, a
// user part never gets past the check, and nothing of what is refused reaches a message.
#include "Fuzz.h"
#include "platform/Errors.h"
#include "platform/smb/SmbPath.h"

#include <string>

using namespace vireziriv;
using fuzz::Require;

namespace {

// The server part of an smb:// URL, as the rule draws it: from the scheme to the first "/" byte.
std::string_view ServerPart(std::string_view url) {
    const std::string_view rest = url.substr(6);
    return rest.substr(0, rest.find('/'));
}

bool IsPort(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input input(data, size);
    const bool windowsForm = input.Byte() & 1;
    const std::string typed = std::string(windowsForm ? "\\\\" : "smb://") + std::string(input.Rest());
    const std::string url = platform::SmbUrlOfNetworkPath(typed);
    Require(platform::IsSmbUrl(url), "a typed network path becomes an smb:// URL");

    const std::string_view server = ServerPart(url);
    const std::size_t colon = server.find(':');
    const bool carries = server.find('@') != std::string_view::npos ||
                         (colon != std::string_view::npos && !IsPort(server.substr(colon + 1)));
    Require(platform::MayCarryCredentials(typed) == carries, "the check sees what the typed path carries");
    Require(platform::MayCarryCredentials(url) == carries, "the check sees the same in the URL it becomes");

    try {
        const platform::SmbPath parts = platform::ParseSmbPath(url);
        Require(!carries, "a path that may carry a user is never taken apart");
        Require(parts.server.find('@') == std::string::npos, "no server taken holds an @ byte");
        Require(url.find(parts.server) != std::string::npos && url.find(parts.share) != std::string::npos &&
                    url.find(parts.rest) != std::string::npos,
                "every part is the URL's own bytes");
        const platform::LibraryText text("UTF-8");
        if (const auto libraryUrl = text.UrlOf(url)) {
            const std::string_view libraryServer = ServerPart(*libraryUrl);
            Require(libraryServer.find('@') == std::string_view::npos, "no @ reaches the library's server part");
        }
    } catch (const EShareError& e) {
        Require(carries && e.Fault() == ShareFault::CredentialsInUrl, "only a user part is refused");
        Require(e.Subject().empty(), "the refusal names nothing of the path");
        Require(std::string_view(e.Message()) == "An smb:// URL that carries a user or a password",
                "the refusal repeats nothing of the path");
    }
    return 0;
}
