// Samba's client library, loaded at run time with dlopen, its calls looked up with dlsym.
#include "platform/smb/SmbLibrary.h"

#ifndef _WIN32

#include "platform/Errors.h"

#include <dlfcn.h>

#include <cstdio>

namespace vireziriv::platform {
namespace {

// The library's log, which would otherwise go to standard output: nothing of it is kept.
void DropLog(void*, int, const char*) {}

template <class Function>
Function Look(void* handle, const char* name) {
    return reinterpret_cast<Function>(dlsym(handle, name));
}

template <class Function>
void Require(void* handle, const char* name, Function& into) {
    into = Look<Function>(handle, name);
    if (!into) {
        throw EShareError(std::string(kSmbLibraryFile) + " lacks " + name, ShareFault::OldLibrary, kSmbLibraryPackage);
    }
}

SmbLibrary Load() {
    // RTLD_LOCAL: its C++ run-time and ICU stay its own, beside the command's linked-in run-time.
    void* handle = dlopen(kSmbLibraryFile, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        throw EShareError(std::string("Cannot load ") + kSmbLibraryFile, ShareFault::NoLibrary, kSmbLibraryPackage);
    }
    SmbLibrary library{};
    Require(handle, "smbc_new_context", library.newContext);
    Require(handle, "smbc_init_context", library.initContext);
    Require(handle, "smbc_free_context", library.freeContext);
    Require(handle, "smbc_setDebug", library.setDebug);
    Require(handle, "smbc_setTimeout", library.setTimeout);
    Require(handle, "smbc_setOptionOpenShareMode", library.setOpenShareMode);
    Require(handle, "smbc_setOptionUseKerberos", library.setUseKerberos);
    Require(handle, "smbc_setOptionFallbackAfterKerberos", library.setFallbackAfterKerberos);
    Require(handle, "smbc_setOptionNoAutoAnonymousLogin", library.setNoAutoAnonymousLogin);
    Require(handle, "smbc_setFunctionAuthDataWithContext", library.setAuthData);
    Require(handle, "smbc_setOptionUserData", library.setUserData);
    Require(handle, "smbc_getOptionUserData", library.userData);
    Require(handle, "smbc_getFunctionOpen", library.open);
    Require(handle, "smbc_getFunctionRead", library.read);
    Require(handle, "smbc_getFunctionClose", library.close);
    Require(handle, "smbc_getFunctionStat", library.stat);
    Require(handle, "smbc_getFunctionOpendir", library.opendir);
    Require(handle, "smbc_getFunctionReaddirPlus", library.readdirplus);
    Require(handle, "smbc_getFunctionClosedir", library.closedir);
    void (*setLogCallback)(SMBCCTX*, void*, smbc_debug_callback_fn) = nullptr;
    Require(handle, "smbc_setLogCallback", setLogCallback);
    // Optional, from the libraries it brings in: Samba's configuration.
    library.unixCharset = Look<const char* (*)()>(handle, "lp_unix_charset");

    // Before the first context, whose set-up logs to standard output until told otherwise; the
    // callback is the library's for the whole process, whatever context it is given.
    setLogCallback(nullptr, nullptr, DropLog);
    // The library prints some failures with printf rather than through its log (a path it cannot
    // resolve on a DFS share, for one), which would land in standard output's buffer and reach it at
    // exit, after the listing. This command writes its streams with write(2) alone, so the C library's
    // stream variables, which glibc lets a program assign, are pointed at /dev/null (never at
    // descriptor 1 or 2: PrepareConsole keeps those taken).
    if (std::FILE* nowhere = std::fopen("/dev/null", "w")) {
        stdout = nowhere;
        stderr = nowhere;
    }
    return library;
}

}  // namespace

const SmbLibrary& LoadSmbLibrary() {
    static const SmbLibrary library = Load();
    return library;
}

}  // namespace vireziriv::platform

#endif
