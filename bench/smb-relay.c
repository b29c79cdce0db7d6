// A network between an SMB client and smbd on one machine: forwards TCP from LISTEN (address:port) to
// SERVER, holding back every byte in each direction for DELAY milliseconds, as a link with that
// one-way latency and ample bandwidth does. Usage: smb-relay LISTEN SERVER DELAY_MS [REPORT]
//
// Exactness before anything else, since a relay that adds its own delays makes every figure behind it
// a lie: TCP_NODELAY on both sides, so that no small request waits for an acknowledgement; per
// direction one thread that reads and stamps each chunk with the time it may leave, and one that
// sleeps until that time on the monotonic clock (absolute deadlines, timer slack 1 µs) and writes it,
// so that reading never waits for writing and a chunk never leaves more than the delay after it came.
//
// It measures itself: each chunk's lateness, the time it left past its due time (waking up, a
// core to run on, the write), summed and at most, which the report gives per connection.
//
// It counts turns: a connection's turn is a chunk from the client that follows data from the server
// (or opens the connection). A serial client waits for each answer before it asks again, so its
// turns are its round trips, each costing two delays. When a connection closes, a line
// "connection N: T turns, C bytes from the client, S bytes from the server, late A us on average
// and M us at most" goes to REPORT (standard
// error by default); SIGTERM ends the relay.
#define _GNU_SOURCE
#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <signal.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

enum { kChunk = 64 * 1024 };

struct chunk {
    struct chunk *next;
    struct timespec due;
    size_t size;  // 0: the sender closed its side
    char data[];
};

struct connection;

// One direction of a connection: what `from` sends reaches `to` after the delay.
struct direction {
    struct connection *connection;
    int from, to;
    int client_side;  // from the client
    pthread_mutex_t lock;
    pthread_cond_t arrived;
    struct chunk *head, *tail;
    unsigned long long bytes;
    // How late chunks left, beyond their due time: the relay's own error, which the writer measures.
    unsigned long long chunks, late_ns, latest_ns;
};

struct connection {
    unsigned long number;
    struct direction up, down;  // client to server, server to client
    pthread_mutex_t turn_lock;
    int last_was_server;  // the last chunk read came from the server (or none yet: 1)
    unsigned long long turns;
    atomic_int open_directions;
};

static struct timespec delay;
static FILE *report;
static pthread_mutex_t report_lock = PTHREAD_MUTEX_INITIALIZER;

static struct timespec add(struct timespec t, struct timespec d) {
    t.tv_sec += d.tv_sec;
    t.tv_nsec += d.tv_nsec;
    if (t.tv_nsec >= 1000000000L) {
        t.tv_nsec -= 1000000000L;
        ++t.tv_sec;
    }
    return t;
}

static int parse_address(const char *text, struct sockaddr_in *address) {
    char host[64];
    const char *colon = strrchr(text, ':');
    if (!colon || (size_t)(colon - text) >= sizeof host) return -1;
    memcpy(host, text, (size_t)(colon - text));
    host[colon - text] = '\0';
    memset(address, 0, sizeof *address);
    address->sin_family = AF_INET;
    address->sin_port = htons((unsigned short)atoi(colon + 1));
    return inet_pton(AF_INET, host, &address->sin_addr) == 1 ? 0 : -1;
}

static void no_delay(int fd) {
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

static void push(struct direction *d, struct chunk *c) {
    pthread_mutex_lock(&d->lock);
    c->next = NULL;
    if (d->tail) d->tail->next = c; else d->head = c;
    d->tail = c;
    pthread_cond_signal(&d->arrived);
    pthread_mutex_unlock(&d->lock);
}

static void finish(struct connection *c) {
    if (atomic_fetch_sub(&c->open_directions, 1) != 1) return;
    pthread_mutex_lock(&report_lock);
    const unsigned long long chunks = c->up.chunks + c->down.chunks;
    const unsigned long long latest = c->up.latest_ns > c->down.latest_ns ? c->up.latest_ns : c->down.latest_ns;
    fprintf(report,
            "connection %lu: %llu turns, %llu bytes from the client, %llu bytes from the server, "
            "late %.0f us on average and %.0f us at most\n",
            c->number, c->turns, c->up.bytes, c->down.bytes,
            chunks ? (double)(c->up.late_ns + c->down.late_ns) / (double)chunks / 1000 : 0.0, (double)latest / 1000);
    fflush(report);
    pthread_mutex_unlock(&report_lock);
    close(c->up.from);
    close(c->down.from);
    free(c);
}

static void *reader(void *arg) {
    struct direction *d = arg;
    struct connection *c = d->connection;
    for (;;) {
        struct chunk *chunk = malloc(sizeof *chunk + kChunk);
        if (!chunk) abort();
        ssize_t got;
        do got = read(d->from, chunk->data, kChunk); while (got < 0 && errno == EINTR);
        clock_gettime(CLOCK_MONOTONIC, &chunk->due);
        chunk->due = add(chunk->due, delay);
        chunk->size = got > 0 ? (size_t)got : 0;
        if (got > 0) {
            pthread_mutex_lock(&c->turn_lock);
            if (d->client_side && c->last_was_server) ++c->turns;
            c->last_was_server = !d->client_side;
            pthread_mutex_unlock(&c->turn_lock);
            d->bytes += (unsigned long long)got;
        }
        push(d, chunk);
        if (got <= 0) return NULL;
    }
}

static void *writer(void *arg) {
    struct direction *d = arg;
    for (;;) {
        pthread_mutex_lock(&d->lock);
        while (!d->head) pthread_cond_wait(&d->arrived, &d->lock);
        struct chunk *chunk = d->head;
        d->head = chunk->next;
        if (!d->head) d->tail = NULL;
        pthread_mutex_unlock(&d->lock);
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &chunk->due, NULL) == EINTR) {
        }
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        const long long late = (long long)(now.tv_sec - chunk->due.tv_sec) * 1000000000LL + (now.tv_nsec - chunk->due.tv_nsec);
        ++d->chunks;
        d->late_ns += (unsigned long long)late;
        if ((unsigned long long)late > d->latest_ns) d->latest_ns = (unsigned long long)late;
        if (chunk->size == 0) {
            free(chunk);
            shutdown(d->to, SHUT_WR);
            break;
        }
        size_t sent = 0;
        while (sent < chunk->size) {
            const ssize_t n = write(d->to, chunk->data + sent, chunk->size - sent);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            sent += (size_t)n;
        }
        const int failed = sent < chunk->size;
        free(chunk);
        if (failed) {
            // The other side has gone: so has this direction, and the reader learns it from the socket.
            shutdown(d->from, SHUT_RDWR);
            break;
        }
    }
    // Whatever the reader still queues is freed once it has ended.
    return NULL;
}

static void *direction_main(void *arg) {
    struct direction *d = arg;
    pthread_t read_thread;
    pthread_create(&read_thread, NULL, reader, d);
    writer(d);
    pthread_join(read_thread, NULL);
    for (struct chunk *c = d->head, *next; c; c = next) {
        next = c->next;
        free(c);
    }
    finish(d->connection);
    return NULL;
}

static void start_direction(struct direction *d, struct connection *c, int from, int to, int client_side) {
    d->connection = c;
    d->from = from;
    d->to = to;
    d->client_side = client_side;
    pthread_mutex_init(&d->lock, NULL);
    pthread_cond_init(&d->arrived, NULL);
    pthread_t thread;
    pthread_attr_t detached;
    pthread_attr_init(&detached);
    pthread_attr_setdetachstate(&detached, PTHREAD_CREATE_DETACHED);
    pthread_create(&thread, &detached, direction_main, d);
    pthread_attr_destroy(&detached);
}

int main(int argc, char **argv) {
    struct sockaddr_in listen_at, server;
    if (argc < 4 || argc > 5 || parse_address(argv[1], &listen_at) || parse_address(argv[2], &server)) {
        fprintf(stderr, "usage: smb-relay LISTEN_ADDRESS:PORT SERVER_ADDRESS:PORT DELAY_MS [REPORT]\n");
        return 2;
    }
    const double ms = atof(argv[3]);
    delay.tv_sec = (time_t)(ms / 1000);
    delay.tv_nsec = (long)((ms - (double)delay.tv_sec * 1000) * 1e6);
    report = argc == 5 ? fopen(argv[4], "a") : stderr;
    if (!report) {
        perror(argv[4]);
        return 1;
    }
    prctl(PR_SET_TIMERSLACK, 1000UL);  // nanoseconds: the default 50 µs would be a twentieth of a delay
    // On a loaded machine a thread woken at its deadline may wait for a core for as long as a delay:
    // real-time priority (as root; its threads only ever block) puts the relay ahead of other work.
    const struct sched_param priority = {.sched_priority = 10};
    if (sched_setscheduler(0, SCHED_FIFO, &priority) != 0) perror("smb-relay: no real-time priority");
    signal(SIGPIPE, SIG_IGN);
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (bind(listener, (struct sockaddr *)&listen_at, sizeof listen_at) || listen(listener, 128)) {
        perror(argv[1]);
        return 1;
    }
    printf("listening\n");
    fflush(stdout);
    for (unsigned long number = 1;; ++number) {
        const int client = accept4(listener, NULL, NULL, SOCK_CLOEXEC);
        if (client < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            perror("accept");
            return 1;
        }
        const int upstream = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (connect(upstream, (struct sockaddr *)&server, sizeof server)) {
            perror(argv[2]);
            close(upstream);
            close(client);
            continue;
        }
        no_delay(client);
        no_delay(upstream);
        struct connection *c = calloc(1, sizeof *c);
        if (!c) abort();
        c->number = number;
        c->last_was_server = 1;
        pthread_mutex_init(&c->turn_lock, NULL);
        atomic_init(&c->open_directions, 2);
        start_direction(&c->up, c, client, upstream, 1);
        start_direction(&c->down, c, upstream, client, 0);
    }
}
