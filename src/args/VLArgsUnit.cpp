// The lister's switches: validation, help text and the shared directory.
#include "args/VLArgsUnit.h"

#include "base/Exceptions.h"
#include "base/Texts.h"
#include "platform/Cp932.h"
#include "platform/Files.h"
#include "platform/Registry.h"
#include "platform/ReplacedFile.h"
#include "platform/smb/SmbPath.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace vireziriv {
namespace {

// Switches that stand for the whole run wherever they stand, as /? does for a Windows console
// program. Named as every switch is (/?:x is /?), case counting.
constexpr struct {
    std::string_view name;
    TVLArgs::Request request;
} kRequests[] = {
    {"/?", TVLArgs::Request::kHelp},
    {"--help", TVLArgs::Request::kHelp},
    {"--version", TVLArgs::Request::kVersion},
};

// The command's message for a file server that cannot be used: what the platform found, in the
// command's words, naming what the platform named.
std::string ShareMessage(const EShareError& e) {
    auto named = [&](std::string_view before, std::string_view after) {
        return std::string(before) + e.Subject() + std::string(after);
    };
    switch (e.Fault()) {
        case ShareFault::NoLibrary: return std::string(text::kSmbLibraryMissing);
        case ShareFault::OldLibrary: return std::string(text::kSmbLibraryTooOld);
        case ShareFault::CredentialsInUrl: return std::string(text::kSmbUrlWithCredentials);
        case ShareFault::CredentialsUnreadable:
            return named(text::kSmbCredentialsBefore, text::kSmbCredentialsUnreadableAfter);
        case ShareFault::CredentialsExposed:
            return named(text::kSmbCredentialsBefore, text::kSmbCredentialsExposedAfter);
        case ShareFault::CredentialsWritable:
            return named(text::kSmbCredentialsBefore, text::kSmbCredentialsWritableAfter);
        case ShareFault::CredentialsBadLine:
            return named(text::kSmbCredentialsBefore, text::kSmbCredentialsLineAfter) + std::to_string(e.Line()) +
                   std::string(text::kSmbCredentialsLineEnd);
        case ShareFault::CredentialsNoUser:
            return named(text::kSmbCredentialsBefore, text::kSmbCredentialsNoUserAfter);
        case ShareFault::ServerNotFound: return named(text::kSmbServerBefore, text::kSmbNotFoundAfter);
        case ShareFault::ServerSilent: return named(text::kSmbServerBefore, text::kSmbServerSilentAfter);
        case ShareFault::ShareNotFound: return named(text::kSmbShareBefore, text::kSmbNotFoundAfter);
        case ShareFault::Refused: return named(text::kSmbShareBefore, text::kSmbShareRefusedAfter);
    }
    return e.Message();
}

// The command's message for an /O path that cannot take the listing's file.
std::string OutputPathMessage(const std::string& path, platform::ReplacedFileFault fault) {
    using platform::ReplacedFileFault;
    constexpr struct {
        ReplacedFileFault fault;
        std::string_view after;
    } kAfter[] = {
        {ReplacedFileFault::IsDirectory, text::kOutputFileIsFolderAfter},
        {ReplacedFileFault::NoFolder, text::kOutputFileNoFolderAfter},
        {ReplacedFileFault::NotAFile, text::kOutputFileNotAFileAfter},
        {ReplacedFileFault::SmbUrl, text::kOutputFileSmbAfter},
    };
    const auto found = std::find_if(std::begin(kAfter), std::end(kAfter), [&](const auto& a) { return a.fault == fault; });
    return std::string(text::kOutputFileBefore) + path + std::string(found->after);
}

}  // namespace

TVLArgs& TVLArgs::GetInstance() {
    TOstrelArgs& instance = Instance([] { return std::unique_ptr<TOstrelArgs>(new TVLArgs); });
    if (auto* args = dynamic_cast<TVLArgs*>(&instance)) return *args;
    throw Exception("The switch list was created as " + instance.ClassName() + ", not as TVLArgs");
}

std::string TVLArgs::GetUsage() const { return std::string(text::kUsage); }

std::string TVLArgs::GetShareDir() const {
    std::string dir = Values("/D");
    if (dir.empty()) dir = platform::ReadBoardShareDir();
    if (dir.empty()) return dir;
    // One script or setting serves both platforms: \\server\share is read as smb:// where the system
    // has no such paths.
    dir = platform::SmbUrlOfNetworkPath(dir);
    // The last character, not the last byte: a double-byte character may end in the separator's byte.
    const std::size_t last = cp932::LastCharStart(dir);
    if (last + 1 != dir.size() || dir.back() != platform::kPathDelimiter) dir += platform::kPathDelimiter;
    return dir;
}

TVLArgs::Request TVLArgs::GetRequest() const {
    for (int i = 0; i < Count(); ++i) {
        const std::string_view name = Names(i);
        const auto found = std::find_if(std::begin(kRequests), std::end(kRequests),
                                        [&](const auto& r) { return r.name == name; });
        if (found != std::end(kRequests)) return found->request;
    }
    return Request::kListing;
}

void TVLArgs::Validate() {
    const Request request = GetRequest();
    if (Count() == 0 || request == Request::kHelp) throw EVeltoCommandArgsException(GetUsage());
    // The version needs no board.
    if (request == Request::kVersion) return;
    if (const std::string output = GetOutputPath(); !output.empty()) {
        try {
            platform::CheckReplaceablePath(output);
        } catch (const platform::EReplacedFileError& e) {
            throw EVeltoCommandArgsException(OutputPathMessage(output, e.Fault()));
        }
    }
    const std::string dir = GetShareDir();
    if (dir.empty()) throw EVeltoCommandArgsException(std::string(text::kNoShareDir));
    bool exists = false;
    try {
        exists = platform::DirectoryExists(dir);
    } catch (const EShareError& e) {
        throw EVeltoCommandArgsException(ShareMessage(e));
    }
    if (!exists) throw EVeltoCommandArgsException(std::string(text::kShareDirNotFound));
}

}  // namespace vireziriv
