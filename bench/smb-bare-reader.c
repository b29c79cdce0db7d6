// The floor of reading a board on an SMB server through libsmbclient: lists the directory, then opens,
// reads and closes every person file on CONNECTIONS connections, and nothing else (no parsing, no
// marker look-ups, no retries). A guest logon. Usage: smb-bare-reader smb://SERVER/SHARE/DIR CONNECTIONS
//
// The listing's connection reads too; the others are processes of their own, forked once the listing
// is in, each logging on anew: Debian's library is safe on several threads only with thread functions
// it does not install itself, and processes need none. Library loading, logons and connection set-up
// all count, as they do for the command. Files are dealt out in turn (file i to connection i % N).
#include <fcntl.h>
#include <libsmbclient.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

static void guest(SMBCCTX *context, const char *server, const char *share, char *workgroup, int workgroup_size,
                  char *user, int user_size, char *password, int password_size) {
    (void)context, (void)server, (void)share, (void)workgroup, (void)workgroup_size;
    (void)user, (void)user_size, (void)password, (void)password_size;
}

static SMBCCTX *connect_context(void) {
    SMBCCTX *context = smbc_new_context();
    if (!context) return NULL;
    smbc_setDebug(context, 0);
    smbc_setFunctionAuthDataWithContext(context, guest);
    smbc_setOptionOpenShareMode(context, SMBC_SHAREMODE_DENY_WRITE);
    return smbc_init_context(context);
}

// Reads files first, first + step, ... of `names`; the number of bytes read, or -1.
static long long read_files(SMBCCTX *context, const char *dir, char **names, size_t count, size_t first,
                            size_t step) {
    static char buffer[64 * 1024];
    long long total = 0;
    smbc_open_fn open_file = smbc_getFunctionOpen(context);
    smbc_read_fn read_file = smbc_getFunctionRead(context);
    smbc_close_fn close_file = smbc_getFunctionClose(context);
    for (size_t i = first; i < count; i += step) {
        char url[4096];
        snprintf(url, sizeof url, "%s/%s", dir, names[i]);
        SMBCFILE *file = open_file(context, url, O_RDONLY, 0);
        if (!file) {
            perror(url);
            return -1;
        }
        // Less than asked for is the end, as for the command.
        for (ssize_t got; (got = read_file(context, file, buffer, sizeof buffer)) > 0;) {
            total += got;
            if ((size_t)got < sizeof buffer) break;
        }
        close_file(context, file);
    }
    return total;
}

int main(int argc, char **argv) {
    if (argc != 3 || atoi(argv[2]) < 1) {
        fprintf(stderr, "usage: smb-bare-reader smb://SERVER/SHARE/DIR CONNECTIONS\n");
        return 2;
    }
    const char *dir = argv[1];
    const size_t connections = (size_t)atoi(argv[2]);
    SMBCCTX *context = connect_context();
    if (!context) {
        perror("smbc_init_context");
        return 1;
    }
    SMBCFILE *listing = smbc_getFunctionOpendir(context)(context, dir);
    if (!listing) {
        perror(dir);
        return 1;
    }
    size_t count = 0, capacity = 1024;
    char **names = malloc(capacity * sizeof *names);
    for (struct smbc_dirent *entry; (entry = smbc_getFunctionReaddir(context)(context, listing));) {
        const size_t length = strlen(entry->name);
        if (entry->smbc_type != SMBC_FILE || length <= 4 || strcmp(entry->name + length - 4, ".vlt") != 0) continue;
        if (count == capacity) names = realloc(names, (capacity *= 2) * sizeof *names);
        names[count++] = strdup(entry->name);
    }
    smbc_getFunctionClosedir(context)(context, listing);

    for (size_t k = 1; k < connections; ++k) {
        const pid_t child = fork();
        if (child < 0) {
            perror("fork");
            return 1;
        }
        if (child == 0) {
            SMBCCTX *own = connect_context();
            const long long got = own ? read_files(own, dir, names, count, k, connections) : -1;
            _exit(got < 0 ? 1 : 0);
        }
    }
    long long total = read_files(context, dir, names, count, 0, connections);
    int failed = total < 0;
    for (int status; wait(&status) > 0;) failed |= !WIFEXITED(status) || WEXITSTATUS(status) != 0;
    printf("%zu files on %zu connections, %lld bytes on the first\n", count, connections, total);
    return failed;
}
