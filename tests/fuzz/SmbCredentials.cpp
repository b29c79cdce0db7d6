// Fuzzes the credentials file reader: every text is taken with a user name or refused by a line's
// number, and no refusal repeats anything of the text.
#include "Fuzz.h"
#include "platform/Errors.h"
#include "platform/smb/SmbCredentials.h"

#include <string>

using namespace vireziriv;
using fuzz::Require;

namespace {

// True when the value holds a "\n"; a value read from one line of the file can hold none.
bool HoldsLineEnd(std::string_view value) { return value.find('\n') != std::string_view::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // A fixed short path, so that the messages below can be compared word for word.
    const std::string path = "/c";
    try {
        const platform::SmbCredentials credentials = platform::ParseSmbCredentials(text, path);
        Require(!credentials.username.empty(), "a file taken names a user");
        Require(!HoldsLineEnd(credentials.username) && !HoldsLineEnd(credentials.password) &&
                    !HoldsLineEnd(credentials.domain),
                "a value is one line's");
        // The user name must occur in the text as it stands, so it comes from the file's bytes and
        // is not made up.
        Require(text.find(credentials.username) != std::string_view::npos, "the user name is the file's own bytes");
    } catch (const EShareError& e) {
        Require(e.Subject() == path, "a refusal names the file");
        // The file has one line more than its "\n" bytes: "a\nb\n" counts three, an empty text
        // one.
        std::size_t lines = 1;
        for (const char c : text) lines += c == '\n';
        if (e.Fault() == ShareFault::CredentialsBadLine) {
            Require(e.Line() >= 1 && e.Line() <= lines, "the line named is one of the file's");
            Require(e.Message() == "Line " + std::to_string(e.Line()) + " of the credentials file \"/c\" is none of its settings",
                    "a bad line is named by its number alone");
        } else {
            // Any refusal that is not a bad line must be a missing user, and it names no line
            // (zero).
            Require(e.Fault() == ShareFault::CredentialsNoUser && e.Line() == 0, "the other refusal is a missing user");
            Require(e.Message() == "The credentials file \"/c\" names no user", "a missing user repeats nothing");
        }
    }
    return 0;
}
