#!/usr/bin/env bash
# The sensitive-text finder on one thread in the Linux and the Windows build (under Wine, on
# one machine), each beside its floor, the tesseract command of the same build on exactly the
# picture the finder gives OCR (Debian's on Linux, limited to one thread; the one built from
# the same sources on Windows). Each command's start-up (its --version) is taken off its
# times. Prints, per shot and in total, the milliseconds of all four, the ratios, and whether
# both builds found the same boxes.
# Usage: scripts/windows-redact-bench.sh [linux-build-dir] [windows-build-dir] [shots-dir]
#        (the shots: full-HD PNGs; by default those bench/systems/redact_shots.py draws)
set -uo pipefail
SOURCE_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
LINUX="${1:-$SOURCE_DIR/build}/bench/systems/redact_system_bench"
WINDOWS_BUILD="${2:-$SOURCE_DIR/build-windows}"
WINDOWS="$WINDOWS_BUILD/bench/systems/redact_system_bench.exe"
for program in "$LINUX" "$WINDOWS"; do
  [ -f "$program" ] || { echo "windows-redact-bench: $program is not built (the target \"benchmarks\")"; exit 1; }
done
# The tesseract.exe built with the libraries the Windows build links.
TESSERACT_EXE="$(sed -n 's/^CLICKORY_WINDOWS_PREFIX:PATH=//p' "$WINDOWS_BUILD/CMakeCache.txt")/bin/tesseract.exe"
[ -f "$TESSERACT_EXE" ] || { echo "windows-redact-bench: no $TESSERACT_EXE (scripts/windows-deps.sh builds it)"; exit 1; }
MODEL_DIR=/usr/share/tesseract-ocr/5/tessdata
source "$SOURCE_DIR/scripts/wine-session.sh"
WORK="$(mktemp -d "${TMPDIR:-/tmp}/clickory-redact-bench.XXXXXX")"
start_wine_session "$WORK/session" 1920x1080 || exit 1
SHOTS="${3:-$WORK/shots}"
[ -n "${3:-}" ] || /usr/bin/python3 "$SOURCE_DIR/bench/systems/redact_shots.py" "$SHOTS"

# Debian's Tesseract runs OpenMP threads of its own; the Windows one has none.
export OMP_THREAD_LIMIT=1
CLICKORY_TESSDATA="$MODEL_DIR" "$LINUX" "$SHOTS" "$WORK/linux" >"$WORK/linux.txt" ||
  { echo "windows-redact-bench: the Linux run failed"; exit 1; }
# The Windows build reads the model it ships.
CLICKORY_TESSDATA="$(windows_path "$WINDOWS_BUILD/Clickory/tessdata")" \
  wine "$WINDOWS" "$(windows_path "$SHOTS")" "$(windows_path "$WORK/windows")" 2>/dev/null | tr -d '\r' \
  >"$WORK/windows.txt" || { echo "windows-redact-bench: the Windows run failed"; exit 1; }

# The median of three runs of a command, in milliseconds.
median_ms() {
  local times=() i start
  for i in 1 2 3; do
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1
    times+=($(( ($(date +%s%N) - start) / 1000000 )))
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n 2p
}
# The command's start-up with the model loaded: a blank picture, which it reads no text in.
/usr/bin/python3 -c "from PIL import Image; Image.new('L', (64, 64), 255).save('$WORK/blank.png')"
linux_start=$(median_ms tesseract "$WORK/blank.png" stdout --psm 11 -l eng --tessdata-dir "$MODEL_DIR")
windows_start=$(median_ms wine "$TESSERACT_EXE" "$(windows_path "$WORK/blank.png")" stdout --psm 11 -l eng \
  --tessdata-dir "$(windows_path "$WINDOWS_BUILD/Clickory/tessdata")")
floor() {  # side file psm dpi: the floor of one prepared picture, start-up taken off
  if [ "$1" = linux ]; then
    echo $(( $(median_ms tesseract "$WORK/linux/$2" stdout --psm "$3" --dpi "$4" -l eng --tessdata-dir "$MODEL_DIR") - linux_start ))
  else
    echo $(( $(median_ms wine "$TESSERACT_EXE" "$(windows_path "$WORK/windows/$2")" stdout --psm "$3" --dpi "$4" -l eng \
      --tessdata-dir "$(windows_path "$WINDOWS_BUILD/Clickory/tessdata")") - windows_start ))
  fi
}
for side in linux windows; do
  while read -r _ file psm dpi; do
    echo "${file%-pass*} $(floor "$side" "$file" "$psm" "$dpi")"
  done < <(grep '^floor ' "$WORK/$side.txt") | awk '{sum[$1] += $2} END {for (s in sum) print s, sum[s]}' \
    >"$WORK/$side-floor.txt"
done

# Whether both builds found the same hits in a shot: "equal (N)", or how they differ.
# With "all": how many of the Linux build's hits the Windows build found exactly alike.
boxes_alike() {
  /usr/bin/python3 - "$1" "$WORK/linux.txt" "$WORK/windows.txt" <<'COMPARE'
import sys
shot, sides = sys.argv[1], []
for path in sys.argv[2:]:
    with open(path, encoding="utf-8") as f:
        hits = [line.split()[1:] for line in f if line.startswith("hit ")]
        sides.append([h for h in hits if shot in ("all", h[0])])
linux, windows = sides
if shot == "all":
    alike = sum(1 for h in linux if h in windows)
    print("hits: %d of the Linux build's %d found exactly alike by the Windows build (which found %d)" % (
        alike, len(linux), len(windows)))
    sys.exit(0)
linux, windows = [h[1:] for h in linux], [h[1:] for h in windows]
if linux == windows:
    print("equal (%d)" % len(linux))
else:
    shift = max((abs(int(a) - int(b)) for l, w in zip(linux, windows) if l[0] == w[0]
                 for a, b in zip(l[1:], w[1:])), default=0)
    kinds = [h[0] for h in linux] == [h[0] for h in windows]
    same = sum(1 for h in linux if h in windows)
    print("differ (Linux %d, Windows %d hits, %d the same, %s, boxes up to %d px apart)" % (
        len(linux), len(windows), same, "same kinds" if kinds else "other kinds", shift))
COMPARE
}

echo "start-up with the model loaded, taken off the floors: Linux tesseract $linux_start ms," \
  "Windows tesseract.exe $windows_start ms"
printf '%-28s %9s %9s %6s  %9s %9s %6s  %8s %8s  %s\n' shot "Linux" "Windows" "W/L" \
  "floor L" "floor W" "W/L" "L/floor" "W/floor" "boxes"
for shot in $(grep '^shot ' "$WORK/linux.txt" | awk '{print $2}'); do
  stem="${shot%.png}"
  l=$(awk -v s="$shot" '$1 == "shot" && $2 == s {print $3}' "$WORK/linux.txt")
  w=$(awk -v s="$shot" '$1 == "shot" && $2 == s {print $3}' "$WORK/windows.txt")
  fl=$(awk -v s="$stem" '$1 == s {print $2}' "$WORK/linux-floor.txt")
  fw=$(awk -v s="$stem" '$1 == s {print $2}' "$WORK/windows-floor.txt")
  echo "$shot ${l:-0} ${w:-0} ${fl:-0} ${fw:-0} $(boxes_alike "$shot")"
done | awk '{
  l = $2; w = $3; fl = $4; fw = $5; $1 = $1; rest = ""; for (i = 6; i <= NF; i++) rest = rest " " $i
  tl += l; tw += w; tfl += fl; tfw += fw
  printf "%-28s %9.0f %9.0f %6.2f  %9.0f %9.0f %6.2f  %8.2f %8.2f %s\n", $1, l, w, w / l, fl, fw, fw / fl, l / fl, w / fw, rest
} END {
  printf "%-28s %9.0f %9.0f %6.2f  %9.0f %9.0f %6.2f  %8.2f %8.2f\n", "all", tl, tw, tw / tl, tfl, tfw, tfw / tfl, tl / tfl, tw / tfw
}'
boxes_alike all
rm -rf "$WORK/linux" "$WORK/windows" "$WORK/shots" "$WORK"/*.txt
