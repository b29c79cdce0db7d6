// Samba's client library, loaded at run time with dlopen, its calls looked up with dlsym.
#include "platform/SmbLibrary.h"

#ifndef _WIN32

#include "platform/Errors.h"

#include <dlfcn.h>
#include <pthread.h>

#include <cerrno>
#include <cstdio>
#include <new>

namespace vireziriv::platform {
namespace {

// The thread functions of Samba's utility library (smb_thread_set_functions), which its client
// library's own smbc_thread_posix would install but Debian's build leaves out. Without them the
// library keeps one stack of temporary memory for the whole process and runs its set-up again for
// every context, so two threads in it at once corrupt each other. The layout is that of Samba's
// lib/util/smb_threads.h, unchanged from 2009 to this day; from Samba 4.23 on the stack is per thread
// by itself and the functions only guard the set-up.
struct SambaThreadFunctions {
    int (*createMutex)(const char* name, void** lock, const char* location);
    void (*destroyMutex)(void* lock, const char* location);
    int (*lockMutex)(void* lock, int lockType, const char* location);
    int (*createKey)(const char* name, void** key, const char* location);
    void (*destroyKey)(void** key, const char* location);
    int (*setValue)(void* key, const void* value, const char* location);
    void* (*getValue)(void* key, const char* location);
};
constexpr int kSambaUnlock = 2;  // the lock type that unlocks; the other locks

int CreateMutex(const char*, void** lock, const char*) {
    auto* mutex = new (std::nothrow) pthread_mutex_t;
    if (!mutex) return ENOMEM;
    pthread_mutex_init(mutex, nullptr);
    *lock = mutex;
    return 0;
}

void DestroyMutex(void* lock, const char*) {
    auto* mutex = static_cast<pthread_mutex_t*>(lock);
    pthread_mutex_destroy(mutex);
    delete mutex;
}

int LockMutex(void* lock, int lockType, const char*) {
    auto* mutex = static_cast<pthread_mutex_t*>(lock);
    return lockType == kSambaUnlock ? pthread_mutex_unlock(mutex) : pthread_mutex_lock(mutex);
}

int CreateKey(const char*, void** key, const char*) {
    auto* created = new (std::nothrow) pthread_key_t;
    if (!created) return ENOMEM;
    if (const int error = pthread_key_create(created, nullptr)) {
        delete created;
        return error;
    }
    *key = created;
    return 0;
}

void DestroyKey(void** key, const char*) {
    if (!*key) return;
    auto* created = static_cast<pthread_key_t*>(*key);
    pthread_key_delete(*created);
    delete created;
    *key = nullptr;
}

// Samba asks for its stack's value before it creates the key: nothing is there yet.
int SetValue(void* key, const void* value, const char*) {
    return key ? pthread_setspecific(*static_cast<pthread_key_t*>(key), value) : EINVAL;
}

void* GetValue(void* key, const char*) {
    return key ? pthread_getspecific(*static_cast<pthread_key_t*>(key)) : nullptr;
}

constexpr SambaThreadFunctions kThreadFunctions = {CreateMutex, DestroyMutex, LockMutex, CreateKey,
                                                   DestroyKey,  SetValue,     GetValue};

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
    // Optional, from the libraries it brings in: Samba's configuration, and the thread functions.
    library.unixCharset = Look<const char* (*)()>(handle, "lp_unix_charset");
    const auto setThreadFunctions = Look<int (*)(const SambaThreadFunctions*)>(handle, "smb_thread_set_functions");
    library.threadsAllowed = setThreadFunctions && setThreadFunctions(&kThreadFunctions) == 0;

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
