# Sourced by the SMB tests: Samba's own smbd on 127.0.0.1:445, with its configuration, user database
# and state in a scratch folder, serving boards as a Windows server does (names looked up without
# case). Run as root, under `flock /work/locks/smbd.lock` where other work may listen on port 445.
#
# smb_server_start DIR: writes DIR/smb.conf and starts smbd; shares:
#   velto    DIR/velto, for guests and for the account, writable by the account
#   members  the same folder, for the account only
#   audited  the same folder, for guests and for the account, writable by the account, where every
#            open the server refuses is written to its log (vfs_full_audit): a line
#            "  USER|SMBD_PID|create_file|fail (REASON)|...|PATH", REASON "Operation not permitted"
#            for a sharing violation
# The account is a Unix user of its own (SMB_USER), so that permissions keep it out of what root may
# read; its password is random, in DIR/credentials (0600, the form of smbclient --authentication-file).
# smb_server_stop: stops it.

SMB_USER=vireziriv-smb
smb_dir=

smb_conf() {
    cat <<CONF
[global]
    server role = standalone server
    workgroup = WORKGROUP
    netbios name = VIREZIRIV-TEST
    interfaces = 127.0.0.1
    bind interfaces only = yes
    smb ports = 445
    disable netbios = yes
    pid directory = $smb_dir/run
    lock directory = $smb_dir/lock
    state directory = $smb_dir/state
    cache directory = $smb_dir/cache
    private dir = $smb_dir/private
    ncalrpc dir = $smb_dir/ncalrpc
    binddns dir = $smb_dir/bind-dns
    log file = $smb_dir/log/smbd.log
    log level = 1
    max log size = 0
    passdb backend = tdbsam:$smb_dir/private/passdb.tdb
    map to guest = bad user
    guest account = nobody
    load printers = no
    printing = bsd
    printcap name = /dev/null
    disable spoolss = yes
    rpc start on demand helpers = no
    unix charset = UTF-8
    case sensitive = no
    preserve case = yes
    short preserve case = yes
[velto]
    path = $smb_dir/velto
    guest ok = yes
    read only = no
    valid users = $SMB_USER nobody
[audited]
    path = $smb_dir/velto
    guest ok = yes
    read only = no
    valid users = $SMB_USER nobody
    vfs objects = full_audit
    full_audit:syslog = false
    full_audit:prefix = %u|%d
    full_audit:success = none
    full_audit:failure = create_file
[members]
    path = $smb_dir/velto
    guest ok = no
    read only = yes
    valid users = $SMB_USER
CONF
}

smb_server_start() {
    smb_dir=$1
    mkdir -p "$smb_dir"/{run,lock,state,cache,private,ncalrpc,bind-dns,log,velto}
    chmod 755 "$smb_dir" "$smb_dir/velto"
    smb_conf >"$smb_dir/smb.conf"
    id "$SMB_USER" >/dev/null 2>&1 ||
        useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$SMB_USER"
    local password
    password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
    (umask 077 && printf 'username = %s\npassword = %s\ndomain = WORKGROUP\n' "$SMB_USER" "$password" >"$smb_dir/credentials")
    printf '%s\n%s\n' "$password" "$password" |
        smbpasswd -c "$smb_dir/smb.conf" -s -a "$SMB_USER" >"$smb_dir/log/smbpasswd.out" 2>&1
    # A process group of its own (smbd's default), which it signals as a whole when it stops.
    smbd --foreground -s "$smb_dir/smb.conf" </dev/null >"$smb_dir/log/smbd.out" 2>&1 &
    smb_pid=$!
    local i
    for ((i = 0; i < 100; ++i)); do
        smbclient -N //127.0.0.1/velto -s "$smb_dir/smb.conf" -c 'ls' >/dev/null 2>&1 && return 0
        kill -0 "$smb_pid" 2>/dev/null || break
        sleep 0.1
    done
    echo "smbd did not start; its log:" >&2
    cat "$smb_dir/log/smbd.out" "$smb_dir"/log/smbd 2>/dev/null | tail -20 >&2
    return 1
}

smb_server_stop() {
    [ -n "${smb_pid:-}" ] || return 0
    kill -- -"$smb_pid" 2>/dev/null
    local i
    for ((i = 0; i < 50; ++i)); do
        kill -0 -- -"$smb_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -9 -- -"$smb_pid" 2>/dev/null
    wait "$smb_pid" 2>/dev/null
    smb_pid=
}
