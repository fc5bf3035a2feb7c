#!/usr/bin/env bash
# Starts or stops a private sshd for the SSH tunnel tests. Must run as root.
#   scripts/sshd.sh start DIR   host key, client key, config and sshd in DIR; prints the settings
#   scripts/sshd.sh stop  DIR   stops that sshd and removes DIR
# The server listens on 127.0.0.1 only, on a free port, with its own host key,
# and lets one dedicated system user log in (password or the key made in DIR)
# for local port forwarding to 127.0.0.1 only. The user is created once and
# kept; its password is set on every start.
set -euo pipefail

cmd=${1:-}
dir=${2:-}
user=tarnwick-ssh-test
password=tarnwick-ssh-pw

[ -n "$dir" ] || { echo "usage: $0 start|stop DIR" >&2; exit 2; }
sshd=/usr/sbin/sshd

ensure_user() {
  # useradd and chpasswd both lock /etc/passwd; test programs may start servers side by side.
  (
    flock 9
    id -u "$user" >/dev/null 2>&1 \
      || useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$user"
    echo "$user:$password" | chpasswd
  ) 9>"${TMPDIR:-/tmp}/tarnwick-ssh-test.lock"
}

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()'
}

write_config() {
  cat >"$dir/sshd_config" <<EOT
Port $1
ListenAddress 127.0.0.1
HostKey $dir/host_ed25519_key
PidFile $dir/sshd.pid
AuthorizedKeysFile $dir/authorized_keys
StrictModes no
UsePAM no
PermitRootLogin no
AllowUsers $user
PasswordAuthentication yes
PubkeyAuthentication yes
KbdInteractiveAuthentication no
AllowTcpForwarding local
PermitOpen 127.0.0.1:*
GatewayPorts no
AllowAgentForwarding no
X11Forwarding no
PermitTTY no
LoginGraceTime 30
LogLevel VERBOSE
EOT
}

case "$cmd" in
  start)
    [ "$(id -u)" -eq 0 ] || { echo "sshd.sh must run as root" >&2; exit 2; }
    [ -x "$sshd" ] || { echo "$sshd not found (run scripts/install-deps.sh)" >&2; exit 2; }
    mkdir -p "$dir" /run/sshd
    chmod 0755 "$dir"
    ensure_user
    [ -f "$dir/host_ed25519_key" ] || ssh-keygen -q -t ed25519 -N '' -C tarnwick-test-host -f "$dir/host_ed25519_key"
    # The client's key lives in a folder of its own, named like a user's ~/.ssh.
    mkdir -p "$dir/client"
    [ -f "$dir/client/id_ed25519" ] || ssh-keygen -q -t ed25519 -N '' -C tarnwick-test-client -f "$dir/client/id_ed25519"
    cp "$dir/client/id_ed25519.pub" "$dir/authorized_keys"
    chmod 0644 "$dir/authorized_keys"
    started=""
    for attempt in 1 2 3 4 5; do
      port=$(free_port)
      write_config "$port"
      "$sshd" -t -f "$dir/sshd_config"
      rm -f "$dir/sshd.pid"
      if "$sshd" -f "$dir/sshd_config" -E "$dir/sshd.log"; then
        for wait in $(seq 50); do
          [ -s "$dir/sshd.pid" ] && break
          sleep 0.1
        done
        if [ -s "$dir/sshd.pid" ] && kill -0 "$(cat "$dir/sshd.pid")" 2>/dev/null; then
          started=yes
          break
        fi
      fi
    done
    [ -n "$started" ] || { cat "$dir/sshd.log" >&2; exit 2; }
    fingerprint=$(ssh-keygen -l -E sha256 -f "$dir/host_ed25519_key.pub" | awk '{print $2}')
    cat <<EOT
export TARNWICK_SSH_HOST=127.0.0.1
export TARNWICK_SSH_PORT=$port
export TARNWICK_SSH_USER=$user
export TARNWICK_SSH_PASSWORD=$password
export TARNWICK_SSH_KEY_FOLDER=$dir/client
export TARNWICK_SSH_FINGERPRINT=$fingerprint
export TARNWICK_SSH_HOST_KEY_FILE=$dir/host_ed25519_key.pub
export TARNWICK_SSH_PID=$(cat "$dir/sshd.pid")
EOT
    ;;
  stop)
    if [ -s "$dir/sshd.pid" ]; then
      pid=$(cat "$dir/sshd.pid")
      kill "$pid" 2>/dev/null || true
      for wait in $(seq 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
      done
    fi
    rm -rf "$dir"
    ;;
  *)
    echo "usage: $0 start|stop DIR" >&2
    exit 2
    ;;
esac
