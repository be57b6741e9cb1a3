#!/usr/bin/env bash
# Plays offline on one machine: a local IRC server and the sample encyclopedia
# on loopback ports, and two copies of the game pointed at them, each with a
# settings folder (and so a nick) and a race history of its own, both gone
# with the session. When every copy has ended, restarted copies included, the
# servers are stopped.
# Called by `./play.sh local` after the build.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/packages.sh

work=$(mktemp -d)
pids=()
cleanup() {
  [ ${#pids[@]} -gt 0 ] && kill "${pids[@]}" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

irc_port=16667
while port_in_use "$irc_port"; do irc_port=$((irc_port + 1)); done

# ngircd switches to user nobody when started as root; it reads its
# configuration before that.
cat > "$work/ngircd.conf" <<CONF
[Global]
Name = irc.quorvane.local
Info = Quorvane local server
Listen = 127.0.0.1
Ports = $irc_port
MotdPhrase = Welcome to the local Quorvane server.
[Limits]
MaxConnectionsIP = 0
MaxPenaltyTime = 0
MaxNickLength = 30
[Options]
DNS = no
Ident = no
PAM = no
CONF
chmod 755 "$work"
/usr/sbin/ngircd -n -f "$work/ngircd.conf" >"$work/ngircd.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do port_in_use "$irc_port" && break; sleep 0.05; done
port_in_use "$irc_port" || { echo "The local IRC server did not start:"; cat "$work/ngircd.log"; exit 1; }

"$GAME_BUILD_DIR/tools/sampleencyclopedia/sample-encyclopedia" 0 >"$work/encyclopedia.url" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/encyclopedia.url" ] && break; sleep 0.05; done
article_base=$(head -n 1 "$work/encyclopedia.url")
[ -n "$article_base" ] || { echo "The sample encyclopedia did not start."; exit 1; }
echo "IRC server on 127.0.0.1:$irc_port, sample encyclopedia at $article_base"

# Every copy carries this marker, the fresh copies started after a game too.
session="quorvane-local-$$-$RANDOM"
for player in 1 2; do
  mkdir -p "$work/player$player"
  env XDG_CONFIG_HOME="$work/player$player" XDG_DATA_HOME="$work/player$player" \
    QUORVANE_LOCAL_SESSION="$session" \
    QUORVANE_IRC_SERVER=127.0.0.1 QUORVANE_IRC_PORT="$irc_port" QUORVANE_IRC_TLS=0 \
    QUORVANE_ARTICLE_BASE_URL="$article_base" "$GAME_BUILD_DIR/quorvane" &
done

copies_running() { grep -qsl "QUORVANE_LOCAL_SESSION=$session" /proc/[0-9]*/environ 2>/dev/null; }
sleep 1
while copies_running; do sleep 1; done
echo "Every copy has ended; stopping the local servers."
