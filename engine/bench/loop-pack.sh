# Sourced by the measuring scripts (engine/bench/jack-xruns, engine/bench/idle-cpu): makes the
# library of ten columns whose pads each hold one loop of 4 beats at 120 BPM in a 125 BPM pack.
#   makeLoopPack <pack maker> <documents folder> <work folder> [rows]
# rows (1 to 16, default 1) gives each column that many pads. Needs sox.
makeLoopPack() {
  local maker=$1 documents=$2 work=$3
  mkdir -p "$documents"
  sox -n -r 48000 -c 2 "$work/loop.wav" synth 2 sine 220 sine 1330 remix 1,2 1,2 gain -6
  "$maker" "$documents" "$work/loop.wav" ${4:+"$4"}
}
