// A file that a run writes whole or not at all: written beside its place under a name of the run's
// own, flushed to the disk, then put in place in one step, so that a reader finds the old file or the
// new one, and a run that fails leaves the old one as it was.
#pragma once

#include "platform/Errors.h"
#include "platform/Output.h"

#include <chrono>
#include <string>
#include <string_view>

namespace vireziriv::platform {

// Why a path cannot take such a file, found before anything is written.
enum class ReplacedFileFault {
    IsDirectory,  // a directory stands at the path
    NoFolder,     // the folder it would go into is not there (or is no folder)
    NotAFile,     // something other than a file stands there (a device, a FIFO), which a rename would take away
    SmbUrl,       // an smb:// URL, which only the board is read from
};

class EReplacedFileError : public Exception {
public:
    explicit EReplacedFileError(ReplacedFileFault fault)
        : Exception("The output file's path cannot take a file"), fault_(fault) {}
    ReplacedFileFault Fault() const noexcept { return fault_; }

private:
    ReplacedFileFault fault_;
};

// The file to replace stayed held by another program for longer than the run would wait.
class EReplacedFileHeld : public EOutputError {
    using EOutputError::EOutputError;
};

// Raises EReplacedFileError when `path` cannot take the file.
void CheckReplaceablePath(const std::string& path);

class ReplacedFile : public Output {
public:
    // Creates the file of the run beside `path` (or beside the file a symbolic link at `path` leads
    // to, which is the one replaced, as a shell's ">" writes through the link): hidden, named by the
    // process and a random number, never one that exists. On POSIX it takes the mode (and the group,
    // where the user may set it) of the file it replaces, or 0666 less the umask; on Windows the
    // folder's permissions. Raises EOutputError naming `path` when it cannot be created.
    explicit ReplacedFile(std::string path);
    // Removes the run's file unless it was put in place.
    ~ReplacedFile() override;
    ReplacedFile(const ReplacedFile&) = delete;
    ReplacedFile& operator=(const ReplacedFile&) = delete;

    void Write(std::string_view bytes) override;
    void Flush() override;

    // Flushes the file to the disk and puts it in place of `path`. Where another program holds the
    // old file so that it cannot be replaced (Windows: a sharing violation or access denied), tries
    // again for up to `patience`, then raises EReplacedFileHeld. Any other failure raises
    // EOutputError with the cause.
    void Commit(std::chrono::milliseconds patience);

    const std::string& Path() const { return path_; }

private:
    void Send();
    [[noreturn]] void Fail(std::string_view doing, const std::string& cause) const;

    std::string path_;    // as given, for messages
    std::string target_;  // what is replaced: `path_`, or where its links lead
    std::string temporary_;
    std::string buffer_;
#ifdef _WIN32
    void* handle_ = nullptr;  // INVALID_HANDLE_VALUE once closed
#else
    int fd_ = -1;
#endif
    bool committed_ = false;
};

}  // namespace vireziriv::platform
