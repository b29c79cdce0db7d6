// Samba's client library, loaded at run time when a board on an SMB file server is first read, so that
// the command runs without it everywhere else (it is a hundred libraries, its own C++ run-time and ICU
// among them). Compiled against libsmbclient.h; only the library's oldest calls are looked up, those
// of Debian 11's Samba 4.13 and before, and the one it may lack is optional.
#pragma once

#ifndef _WIN32

#include <libsmbclient.h>

#include <string>

namespace vireziriv::platform {

// The soname that is loaded, and the package that provides it on Debian and Ubuntu.
inline constexpr const char* kSmbLibraryFile = "libsmbclient.so.0";
inline constexpr const char* kSmbLibraryPackage = "libsmbclient";

struct SmbLibrary {
    SMBCCTX* (*newContext)();
    SMBCCTX* (*initContext)(SMBCCTX*);
    int (*freeContext)(SMBCCTX*, int shutdown);
    void (*setDebug)(SMBCCTX*, int);
    void (*setTimeout)(SMBCCTX*, int);
    void (*setOpenShareMode)(SMBCCTX*, smbc_share_mode);
    void (*setUseKerberos)(SMBCCTX*, smbc_bool);
    void (*setFallbackAfterKerberos)(SMBCCTX*, smbc_bool);
    void (*setNoAutoAnonymousLogin)(SMBCCTX*, smbc_bool);
    void (*setAuthData)(SMBCCTX*, smbc_get_auth_data_with_context_fn);
    void (*setUserData)(SMBCCTX*, void*);
    void* (*userData)(SMBCCTX*);
    smbc_open_fn (*open)(SMBCCTX*);
    smbc_read_fn (*read)(SMBCCTX*);
    smbc_close_fn (*close)(SMBCCTX*);
    smbc_stat_fn (*stat)(SMBCCTX*);
    smbc_opendir_fn (*opendir)(SMBCCTX*);
    smbc_readdirplus_fn (*readdirplus)(SMBCCTX*);
    smbc_closedir_fn (*closedir)(SMBCCTX*);
    // Samba's configuration's character set, which names reach and leave the library in; asked once
    // the first context exists, "UTF-8" (Samba's default) where the call is missing.
    const char* (*unixCharset)();
};

// The library, loaded and prepared on the first call (which no other thread may make at the same
// time as another call here): its log goes to a function that drops it, and the C library's own
// standard streams, which this command never uses but the library prints to on some failures, to
// /dev/null. Raises EShareError with ShareFault::NoLibrary where it is not installed, OldLibrary where
// it lacks a call.
const SmbLibrary& LoadSmbLibrary();

}  // namespace vireziriv::platform

#endif
