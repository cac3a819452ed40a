# Sourced by the measuring scripts. setDisplayRefresh WIDTH HEIGHT HZ gives the running display ($DISPLAY,
# an Xvfb) a mode of that size at HZ and switches to it, as a desktop's monitor reports its rate (Xvfb's
# own mode has none). The toolkit reads the monitors' modes only where a window manager has said
# where the work area is, so the root window gets that as a desktop's manager sets it. Prints the rate
# the server then reports; fails when it reports another.
setDisplayRefresh() {
  local width=$1 height=$2 hz=$3
  local htotal=$((width + 160)) vtotal=$((height + 31))
  local clock name="${width}x${height}_${hz}"
  clock=$(python3 -c "print(f'{$htotal * $vtotal * $hz / 1e6:.4f}')")
  xrandr --newmode "$name" "$clock" "$width" $((width + 48)) $((width + 80)) "$htotal" \
    "$height" $((height + 3)) $((height + 9)) "$vtotal" -hsync +vsync
  xrandr --addmode screen "$name"
  xrandr --output screen --mode "$name"
  xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA "0, 0, $width, $height"
  local seen
  seen=$(xrandr | awk -v n="$name" '$1 == n { gsub(/[*+]/, "", $2); print $2 }')
  python3 -c "import sys; sys.exit(0 if abs(float('$seen') - $hz) < 0.5 else 1)" || {
    echo "setDisplayRefresh: the display reports ${seen:-no rate} for $name, not $hz Hz" >&2
    return 1
  }
  echo "$seen Hz"
}
