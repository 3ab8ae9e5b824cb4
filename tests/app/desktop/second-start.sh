#!/usr/bin/env bash
# usage: second-start.sh TRELLAN CASE [SCREENSHOTS]
# Starts the app a second time, as the desktop does when a song is opened with it, on a virtual screen with a window
# manager and a session bus of its own, and drives it by keys as a user would. Each case ends with the second song
# converted by a press of Return in a window on screen, which shows that the song was listed there.
#   quitting  the first app is writing a song after Quit when the second start comes
#   settings  the main window was closed while Settings stayed open
#   minimised the main window was minimised
#   together  three starts come within a tenth of a second, as the desktop may start them for three opened songs
#   latin1    the songs' names are not UTF-8, as on an old disk: the first start and the second are given one each
#   backup    the app is started on a folder that lies inside a folder named Backup
#   choosing  a target is chosen in the open "Convert to" list with the keys: Return there only chooses
#   sheet     the second start comes while the open panel is open over the window: the keys stay with the panel
# With SCREENSHOTS, a folder, the screen is saved there at each step.
set -euo pipefail

trellan=$(realpath "$1")
case=$2
shots=${3:-}
work=$(mktemp -d)
started=()

cleanup() {
    for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAILED: $*" >&2
    exit 1
}

for tool in Xvfb openbox xdotool dbus-daemon perl; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/setup test installs it)"
done

export HOME=$work/home XDG_CONFIG_HOME=$work/home/config XDG_DATA_HOME=$work/home/data XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset TAVRIN_NEWS_URL TAVRIN_API_URL TAVRIN_PING_URL TAVRIN_NEWS_HOME TAVRIN_USAGE_HOME QT_SCALE_FACTOR
export QT_QPA_PLATFORM=xcb

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
started+=($!)
for _ in $(seq 50); do [[ -s $work/display ]] && break; sleep 0.1; done
[[ -s $work/display ]] || fail "no virtual screen"
export DISPLAY=:$(head -1 "$work/display")
openbox >/dev/null 2>&1 &
started+=($!)
bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1)
export DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$bus")
started+=("$(sed -n 2p <<<"$bus")")

step=0
shot() {
    [[ -n $shots ]] && command -v import >/dev/null || return 0
    mkdir -p "$shots"
    step=$((step + 1))
    import -window root "$shots/$case-$step-$1.png"
}

# Waits up to 30 s for the main window of a process to be on screen, and prints its id.
mainWindow() {
    local id
    for _ in $(seq 300); do
        id=$(xdotool search --all --onlyvisible --pid "$1" --name '^Tavrin Trellan$' 2>/dev/null | head -1) || true
        [[ -n $id ]] && echo "$id" && return 0
        sleep 0.1
    done
    return 1
}

# Starts the app on the given songs; sets `app`, and `window` once its main window is on screen.
startApp() {
    "$trellan" "$@" &
    app=$!
    started+=("$app")
    window=$(mainWindow "$app") || fail "the app shows no window"
}

# Whether a window of the first app whose name matches is on screen.
showing() {
    xdotool search --all --onlyvisible --pid "$app" --name "$1" >/dev/null 2>&1
}

press() {
    xdotool windowactivate --sync "$1" 2>/dev/null || true
    sleep 0.3
    xdotool key --clearmodifiers "$2"
}

waitFor() {
    for _ in $(seq "$((${2:-30} * 10))"); do [[ -e $1 ]] && return 0; sleep 0.1; done
    return 1
}

# A MIDI file of one track with the given number of notes: two million take seconds to convert.
writeSong() {
    perl -e '
        my ($count, $out) = @ARGV;
        sub vlq { my $v = shift; my @b = ($v & 0x7f); $v >>= 7; while ($v) { unshift @b, ($v & 0x7f) | 0x80; $v >>= 7 } pack("C*", @b) }
        my $track = "";
        for my $i (0 .. $count - 1) { my $key = 36 + $i % 48; $track .= vlq(0) . pack("C3", 0x90, $key, 100) . vlq(12) . pack("C3", 0x80, $key, 0) }
        $track .= vlq(0) . pack("C3", 0xff, 0x2f, 0);
        open my $file, ">:raw", $out or die; print $file "MThd", pack("Nnnn", 6, 0, 1, 96), "MTrk", pack("N", length $track), $track;
    ' "$1" "$2"
}

mkdir -p "$work/songs"
writeSong 8 "$work/songs/Second.mid"
second=$work/songs/Second.dawproject

# Return converts the listed songs; the new song is written once its analysis has ended.
convertSecond() {
    for _ in $(seq 20); do
        press "$1" Return
        waitFor "$second" 1 && return 0
    done
    fail "Second.mid was not listed in the window on screen"
}

# A second start hands over Second.mid, and the window that shows it converts it; the argument says what failed if
# no window comes.
handOverSecond() {
    timeout 30 "$trellan" "$work/songs/Second.mid" || fail "the second start did not hand over its song"
    window=$(mainWindow "$app") || fail "$1"
    shot back
    convertSecond "$window"
    shot converted
}

case $case in
quitting)
    writeSong 2000000 "$work/songs/First.mid"
    first=$work/songs/First.dawproject
    # The first song must still be converting when the second start comes; on a machine fast enough to finish
    # before it, the case is tried again with more time for the analysis.
    for wait in 5 8 12; do
        rm -f "$first"
        startApp "$work/songs/First.mid"
        sleep "$wait"
        press "$window" Return
        sleep 0.2
        press "$window" ctrl+q
        "$trellan" "$work/songs/Second.mid" &
        again=$!
        started+=("$again")
        kill -0 "$app" 2>/dev/null && break
        wait "$again" 2>/dev/null || true
        kill "$again" 2>/dev/null || true
        wait "$app" 2>/dev/null || true
    done
    kill -0 "$app" 2>/dev/null || fail "the first app never outlived the second start"
    shot leaving
    window=$(mainWindow "$again") || fail "the second start shows no window while the first app quits"
    shot second-window
    wait "$app" || fail "the first app ended with an error"
    [[ -e $first ]] || fail "the song that was converting when Quit came was not written"
    convertSecond "$window"
    shot converted
    ;;
settings)
    startApp
    press "$window" ctrl+comma
    for _ in $(seq 100); do
        showing 'Settings' && break
        sleep 0.1
    done
    showing 'Settings' || fail "Settings did not open"
    press "$window" alt+F4
    sleep 1
    showing '^Tavrin Trellan$' && fail "the main window did not close"
    kill -0 "$app" 2>/dev/null || fail "the app quit although Settings is open"
    shot closed
    handOverSecond "the second start did not bring the main window back"
    ;;
minimised)
    startApp
    xdotool windowminimize --sync "$window"
    sleep 0.5
    showing '^Tavrin Trellan$' && fail "the window was not minimised"
    shot minimised
    handOverSecond "the second start did not restore the minimised window"
    ;;
together)
    # Each start is given the same song: one window lists it once, and the others end.
    starts=()
    for _ in 1 2 3; do
        "$trellan" "$work/songs/Second.mid" &
        starts+=($!)
        started+=($!)
    done
    running() { [[ -e /proc/$1 ]] && ! grep -q '^State:[[:space:]]*Z' "/proc/$1/status" 2>/dev/null; }
    for _ in $(seq 300); do
        stayed=()
        for pid in "${starts[@]}"; do running "$pid" && stayed+=("$pid"); done
        [[ ${#stayed[@]} -le 1 ]] && break
        sleep 0.1
    done
    [[ ${#stayed[@]} -eq 1 ]] || fail "${#stayed[@]} of the three starts stayed"
    app=${stayed[0]}
    for pid in "${starts[@]}"; do
        [[ $pid == "$app" ]] || wait "$pid" || fail "a start that handed over its song ended with an error"
    done
    window=$(mainWindow "$app") || fail "the start that stayed shows no window"
    [[ $(xdotool search --all --onlyvisible --name '^Tavrin Trellan$' | wc -l) -eq 1 ]] || fail "more than one window"
    shot together
    convertSecond "$window"
    sleep 2
    [[ -e $work/songs/"Second 2.dawproject" ]] && fail "the song was listed, and converted, twice"
    shot converted
    ;;
latin1)
    first=$work/songs/$'caf\xe9 first.mid'
    writeSong 8 "$first"
    cp "$work/songs/Second.mid" "$work/songs/"$'caf\xe9 second.mid'
    startApp "$first"
    for _ in $(seq 20); do
        press "$window" Return
        waitFor "$work/songs/"$'caf\xe9 first.dawproject' 1 && break
    done
    [[ -e $work/songs/$'caf\xe9 first.dawproject' ]] || fail "the song named at the start was not listed"
    timeout 30 "$trellan" "$work/songs/"$'caf\xe9 second.mid' || fail "the second start did not hand over its song"
    for _ in $(seq 20); do
        press "$window" Return
        waitFor "$work/songs/"$'caf\xe9 second.dawproject' 1 && break
    done
    [[ -e $work/songs/$'caf\xe9 second.dawproject' ]] || fail "the song handed over was not listed"
    shot converted
    ;;
backup)
    folder="$work/home/Backup/My Songs"
    mkdir -p "$folder"
    writeSong 8 "$folder/One.mid"
    writeSong 8 "$folder/Two.mid"
    startApp "$folder"
    for _ in $(seq 20); do
        press "$window" Return
        waitFor "$folder/Two.dawproject" 1 && break
    done
    [[ -e $folder/One.dawproject && -e $folder/Two.dawproject ]] || fail "the songs of the folder were not listed"
    shot converted
    ;;
choosing)
    startApp "$work/songs/Second.mid"
    sleep 4  # the analysis
    # The picker sits at the left of the footer, at the foot of the window.
    eval "$(xdotool getwindowgeometry --shell "$window")"
    xdotool windowactivate --sync "$window" 2>/dev/null || true
    xdotool mousemove --window "$window" 170 $((HEIGHT - 33)) click 1
    sleep 0.5
    shot list-open
    xdotool key --clearmodifiers Up
    sleep 0.2
    xdotool key --clearmodifiers Return
    sleep 3
    shot chosen
    compgen -G "$work/songs/Second.*[^d]" >/dev/null && fail "Return in the open list converted the song"
    # With the list closed, Return converts, to the target chosen.
    for _ in $(seq 20); do
        press "$window" Return
        waitFor "$work/songs/Second.logicx" 1 && break
    done
    [[ -e $work/songs/Second.logicx ]] || fail "the song was not converted to the target chosen in the list"
    shot converted
    ;;
sheet)
    startApp
    press "$window" ctrl+o
    for _ in $(seq 100); do
        showing '^Choose Songs$' && break
        sleep 0.1
    done
    showing '^Choose Songs$' || fail "the open panel did not open"
    timeout 30 "$trellan" "$work/songs/Second.mid" || fail "the second start did not hand over its song"
    sleep 1
    shot handed-over
    # No window is activated here: the key goes where the app left the keyboard.
    xdotool key --clearmodifiers Escape
    for _ in $(seq 30); do
        showing '^Choose Songs$' || break
        sleep 0.1
    done
    showing '^Choose Songs$' && fail "the open panel lost the keyboard to the window behind it"
    convertSecond "$window"
    shot converted
    ;;
*) fail "no case $case" ;;
esac
echo "passed: $case"
