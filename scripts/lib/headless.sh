# Sourced by the test and measuring scripts: the headless environment they run the program and the
# test binaries in. An Xvfb display on a free number, a JACK dummy server, the skin's script debugger,
# and one cleanup on exit that stops what was started here, last first.
#   source scripts/lib/headless.sh
# Works under `set -euo pipefail` and without it. Call the start functions in the script's own shell
# (not in $(...) or a pipe): what they start is the shell's child, which the cleanup waits for.
#
# The cleanup is the EXIT trap, which bash also runs when the script ends on a signal (TERM, INT,
# HUP). It is set by the first start or headless_at_exit, so a script that sources this file sets no
# EXIT trap of its own: it registers its own steps (its program's kill, its work folder's removal)
# with headless_at_exit instead. Traps on signals are the script's own.

_headless_steps=()
# The shell that sourced this file: steps registered in a subshell would stop its servers when the
# subshell ends, so they are refused there.
_headless_shell=$BASHPID

# " (its log: FILE)", nothing for /dev/null.
_headless_log_note() { # file
  [ "$1" = /dev/null ] || echo " (its log: $1)"
}

# Registers a step of the cleanup: a command and its arguments, run once on exit, after the steps
# registered later and before those registered earlier. A step that fails does not stop the others.
#   headless_at_exit <command> [arguments]
# Exports nothing; sets the EXIT trap (headless_cleanup).
headless_at_exit() {
  local step
  if [ "$BASHPID" != "$_headless_shell" ]; then
    echo "headless: $1 registered in a subshell (call the start functions in the script's own shell)" >&2
    return 1
  fi
  printf -v step '%q ' "$@"
  _headless_steps+=("$step")
  trap headless_cleanup EXIT
}

# Runs the registered steps, last registered first, each once (a second call runs none again). The
# EXIT trap; the script's exit status stays its own.
#   headless_cleanup
headless_cleanup() {
  local i
  [ "$BASHPID" = "$_headless_shell" ] || return 0
  for ((i = ${#_headless_steps[@]} - 1; i >= 0; i--)); do
    eval "${_headless_steps[$i]}" || true
  done
  _headless_steps=()
}

# Stops a process started here: SIGTERM, then SIGKILL after a few seconds, and reaps it.
#   headless_stop <pid>
headless_stop() {
  local pid=$1 i
  kill -TERM "$pid" 2>/dev/null || true
  for ((i = 0; i < 100; i++)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

# Whether display :n is taken (its socket or its lock file is there).
_headless_display_taken() { # n
  [ -e "/tmp/.X11-unix/X$1" ] || [ -e "/tmp/.X$1-lock" ]
}
# Whether the server of that pid serves display :n: its socket is there and the lock file, which a
# server writes before its socket, holds that pid (not another server's that took the number).
_headless_display_ours() { # n pid
  [ -S "/tmp/.X11-unix/X$1" ] && [ "$(tr -d ' \n' <"/tmp/.X$1-lock" 2>/dev/null)" = "$2" ] && kill -0 "$2" 2>/dev/null
}

# Starts an Xvfb display on the first free number from the given one (or on that number alone) and
# waits for its socket.
#   headless_start_display [--from N | --number N] [--size WxHxD] [--log FILE] [--reset] [--cores LIST]
#                          [--wait S]
#     --from N      the first number tried (99); the search goes up to 500 numbers past it
#     --number N    that number only: a taken number fails
#     --size WxHxD  the screen (1280x800x24)
#     --log FILE    the server's output (/dev/null)
#     --reset       lets the server reset when its last client leaves (by default -noreset)
#     --cores LIST  the server runs on those cores (taskset -c)
#     --wait S      seconds for the socket to show (10)
# The server always runs with -nolisten tcp. A number another server takes between the check and
# the start is given up for the next free one (a few times).
# Exports DISPLAY=:N; sets headless_display_number (N) and headless_xvfb_pid. Leaves the server
# running until the cleanup stops it, and its log. Fails (status 1, a message on stderr) when no
# number is free or the server does not come up.
headless_start_display() {
  local n=99 fixed=0 size=1280x800x24 log=/dev/null reset=(-noreset) cores="" wait_s=10
  while [ $# -gt 0 ]; do
    case $1 in
      --from) n=$2; shift 2 ;;
      --number) n=$2; fixed=1; shift 2 ;;
      --size) size=$2; shift 2 ;;
      --log) log=$2; shift 2 ;;
      --reset) reset=(); shift ;;
      --cores) cores=$2; shift 2 ;;
      --wait) wait_s=$2; shift 2 ;;
      *) echo "headless_start_display: unknown argument $1" >&2; return 2 ;;
    esac
  done
  local last=$((n + 500)) attempt pid i runner=()
  [ -z "$cores" ] || runner=(taskset -c "$cores")
  for ((attempt = 0; attempt < 5; attempt++)); do
    if [ "$fixed" = 0 ]; then
      while _headless_display_taken "$n" && [ "$n" -lt "$last" ]; do n=$((n + 1)); done
    fi
    if _headless_display_taken "$n"; then
      echo "headless: display :$n is taken$([ "$fixed" = 1 ] || echo ", as is every one from $((last - 500)))")" >&2
      return 1
    fi
    "${runner[@]}" Xvfb ":$n" -screen 0 "$size" -nolisten tcp "${reset[@]}" >"$log" 2>&1 &
    pid=$!
    for ((i = 0; i < wait_s * 10; i++)); do
      _headless_display_ours "$n" "$pid" && break
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    if _headless_display_ours "$n" "$pid"; then
      headless_display_number=$n
      headless_xvfb_pid=$pid
      export DISPLAY=":$n"
      headless_at_exit headless_stop "$pid" || { headless_stop "$pid"; return 1; }
      return 0
    fi
    if kill -0 "$pid" 2>/dev/null; then
      headless_stop "$pid"
      echo "headless: Xvfb :$n did not come up in $wait_s s$(_headless_log_note "$log")" >&2
      return 1
    fi
    wait "$pid" 2>/dev/null || true
    # It ended: another server took the number meanwhile, or it could not start at all.
    if [ "$fixed" = 1 ] || ! _headless_display_taken "$n"; then
      echo "headless: Xvfb :$n ended as it started$(_headless_log_note "$log")" >&2
      [ ! -f "$log" ] || tail -n 20 "$log" >&2
      return 1
    fi
    n=$((n + 1))
  done
  echo "headless: Xvfb found no free display in $attempt tries" >&2
  return 1
}

# Starts a JACK server on the dummy backend (a steady clock without a sound card) and waits until it
# takes clients.
#   headless_start_jack [options] <server name>
#     --rate R          sample rate (48000)
#     --frames F        frames a period (256)
#     --realtime        real-time scheduling where the machine grants it (-R; by default --no-realtime)
#     --log FILE        the server's output (/dev/null)
#     --log-filter FN   the output goes through the function FN, called with the log's name, instead
#                       of straight into the log (a stamp on each line, say)
#     --cores LIST      the server runs on those cores (taskset -c)
#     --as ARRAY        the name of an array of words put before jackd and jack_wait (another user's
#                       limits and ids: prlimit ... setpriv ... --)
#     --wait S          seconds for the server to take clients (10)
# -t 10000: a client may take 10 s to answer the server before it is thrown out (500 ms by default);
# under the sanitizers on a loaded machine a device restart took longer and the server closed our
# client.
# Exports JACK_DEFAULT_SERVER (the name), JACK_NO_START_SERVER=1 and JACK_NO_AUDIO_RESERVATION=1
# (before the server starts, so a failed start leaves no server started by a client); sets
# headless_jack_pid. Leaves the server running until the cleanup stops it, and its log. Fails
# (status 1, a message and the log's end on stderr) when the server does not come up in time; the
# server, if still running, stays for the cleanup.
headless_start_jack() {
  local rate=48000 frames=256 scheduling=(--no-realtime) log=/dev/null filter="" cores="" as="" wait_s=10
  while [ $# -gt 1 ]; do
    case $1 in
      --rate) rate=$2; shift 2 ;;
      --frames) frames=$2; shift 2 ;;
      --realtime) scheduling=(-R); shift ;;
      --log) log=$2; shift 2 ;;
      --log-filter) filter=$2; shift 2 ;;
      --cores) cores=$2; shift 2 ;;
      --as) as=$2; shift 2 ;;
      --wait) wait_s=$2; shift 2 ;;
      *) echo "headless_start_jack: unknown argument $1" >&2; return 2 ;;
    esac
  done
  if [ $# -ne 1 ] || [ -z "$1" ] || [ "${1#-}" != "$1" ]; then
    echo "headless_start_jack: no server name" >&2
    return 2
  fi
  local name=$1 prefix=() runner=()
  if [ -n "$as" ]; then
    local -n _headless_as_words=$as
    prefix=("${_headless_as_words[@]}")
  fi
  [ -z "$cores" ] || runner=(taskset -c "$cores")
  export JACK_DEFAULT_SERVER=$name JACK_NO_START_SERVER=1 JACK_NO_AUDIO_RESERVATION=1
  local command=("${prefix[@]}" "${runner[@]}" jackd "${scheduling[@]}" -n "$name" -t 10000 -d dummy -r "$rate" -p "$frames")
  if [ -n "$filter" ]; then
    "${command[@]}" > >("$filter" "$log") 2>&1 &
  else
    "${command[@]}" >"$log" 2>&1 &
  fi
  headless_jack_pid=$!
  headless_at_exit headless_stop "$headless_jack_pid" || { headless_stop "$headless_jack_pid"; return 1; }
  "${prefix[@]}" jack_wait -s "$name" -w -t "$wait_s" >/dev/null 2>&1 && return 0
  if kill -0 "$headless_jack_pid" 2>/dev/null; then
    echo "headless: the JACK server $name did not take clients in $wait_s s$(_headless_log_note "$log")" >&2
  else
    echo "headless: the JACK server $name ended as it started$(_headless_log_note "$log")" >&2
  fi
  [ ! -f "$log" ] || tail -n 40 "$log" >&2
  return 1
}

# An expression evaluated in the running program's skin, through its script debugger on
# 127.0.0.1:9222 (the program started with TARVELION_SKIN_DEBUGGER=1). Prints the reply's value,
# nothing when no reply came (nothing listens yet, the time ran out, an error came back).
#   headless_skin [--json] [--connect S] [--timeout S] [--as ARRAY] [--python P] <expression>
#     --json        the value as JSON ("function", true, null); by default as Python prints it
#                   (function, True, None)
#     --connect S   seconds for the connection (2)
#     --timeout S   seconds for the reply (30)
#     --as ARRAY    the name of an array of words put before Python (another user's ids: the
#                   debugger answers its own user alone)
#     --python P    the Python (python3)
# Exports nothing, leaves nothing behind; its status is 0.
headless_skin() {
  local json=0 connect=2 timeout=30 as="" python=python3 prefix=()
  while [ $# -gt 1 ]; do
    case $1 in
      --json) json=1; shift ;;
      --connect) connect=$2; shift 2 ;;
      --timeout) timeout=$2; shift 2 ;;
      --as) as=$2; shift 2 ;;
      --python) python=$2; shift 2 ;;
      *) echo "headless_skin: unknown argument $1" >&2; return 2 ;;
    esac
  done
  if [ -n "$as" ]; then
    local -n _headless_skin_words=$as
    prefix=("${_headless_skin_words[@]}")
  fi
  "${prefix[@]}" "$python" - "$1" "$json" "$connect" "$timeout" <<'PY' 2>/dev/null || true
import json, socket, sys
expression, as_json, connect, timeout = sys.argv[1], sys.argv[2] == "1", float(sys.argv[3]), float(sys.argv[4])
try:
    s = socket.create_connection(("127.0.0.1", 9222), timeout=connect)
    s.settimeout(timeout)
    s.sendall((json.dumps({"id": 1, "method": "Runtime.evaluate",
                           "params": {"expression": expression}}) + "\n").encode())
    for line in s.makefile("r", encoding="utf-8"):
        message = json.loads(line)
        if message.get("id") == 1:
            value = message["result"]["result"].get("value")
            print(json.dumps(value) if as_json else value)
            break
except (OSError, ValueError, KeyError, TypeError, AttributeError):
    pass
PY
}

# The state of each of the ten columns' first pad, in column order, blank-separated (0 empty,
# 1 loaded, 2 loaded and lit by the beat pulse, 3 playing); empty when the program did not answer.
#   headless_pad_states [--as ARRAY] [--python P]    (headless_skin's)
headless_pad_states() {
  headless_skin --json --connect 30 "$@" \
    "[1,2,3,4,5,6,7,8,9,10].map(c => getNormalControlState('fam(PadColumn' + c + ')[0x1].PadState')).join(' ')" |
    tr -d '"'
}
