#!/usr/bin/env bash
# The figures of the issue's music, measured on what the sound card puts out:
#   - the song's length before it loops, its order entries and distinct patterns;
#   - each channel's level alone (RMS over one whole pass, and its integrated loudness);
#   - the loudness range (EBU R 128 LRA), integrated loudness and true peak of the whole;
#   - the left/right balance below 150 Hz, from 150 to 2500 Hz and above 2500 Hz.
#
#   bench/music-figures.sh [--build DIR] [--song FILE] [--separation PERCENT] [--keep DIR]
#
# DIR is a configured and built tree (default: build/ of this tree); the song defaults to
# content/music/midnight-ink.song and the separation to driver/image.desc's. The module is
# composed with the build's quill_modcompose (each channel alone with --solo N), the driver
# image packed with quill_drvpack, and every module played through quill-replay: the sound
# set-up is answered N (sound card) and the menu left to play for two passes of the song.
# The figures are taken over the second pass, which starts exactly one song length after
# driverPlay, long after the master volume's ramp. --keep DIR keeps the captures there.
#
# Measuring tool (Debian): ffmpeg, for its atrim, astats, firequalizer and ebur128 filters.
# The tests do not need it.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="$here/build"
song="$here/content/music/midnight-ink.song"
separation=""
keep=""
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build="$(realpath -m "$2")"; shift 2 ;;
    --song) song="$(realpath -m "$2")"; shift 2 ;;
    --separation) separation="$2"; shift 2 ;;
    --keep) keep="$(realpath -m "$2")"; shift 2 ;;
    *) echo "usage: $0 [--build DIR] [--song FILE] [--separation PERCENT] [--keep DIR]" >&2; exit 64 ;;
  esac
done
for tool in ffmpeg awk md5sum; do
  command -v "$tool" >/dev/null || { echo "music-figures.sh: $tool is missing (apt-get install ffmpeg)" >&2; exit 69; }
done
compose="$build/tools/modcompose/quill_modcompose"
drvpack="$build/tools/drvpack/quill_drvpack"
replay="$build/apps/quill-replay"
for program in "$compose" "$drvpack" "$replay"; do
  [ -x "$program" ] || { echo "music-figures.sh: no program at $program (build first)" >&2; exit 64; }
done
case "$separation" in
  "" | [0-9] | [0-9][0-9] | 100) ;;
  *) echo "music-figures.sh: --separation takes 0..100" >&2; exit 64 ;;
esac

if [ -n "$keep" ]; then
  work="$keep"
  mkdir -p "$work"
else
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
fi

# The driver image, with the separation asked for.
desc="$work/image.desc"
if [ -n "$separation" ]; then
  sed -E "s/^(stereo-separation[[:space:]]+)[0-9]+/\1$separation/" "$here/driver/image.desc" >"$desc"
else
  cp "$here/driver/image.desc" "$desc"
fi
separation="$(awk '$1 == "stereo-separation" { print $2 }' "$desc")"

# The module, and each channel alone.
mkdir -p "$work/mix"
"$compose" --song "$song" --out "$work/mix/Music.mod" >"$work/compose.txt"
read -r orders patterns seconds < <(sed -nE '1s/.*: ([0-9]+) orders, ([0-9]+) patterns,.*\(([0-9.]+) s\).*/\1 \2 \3/p' "$work/compose.txt")
[ -n "${seconds:-}" ] || { echo "music-figures.sh: cannot read the composer's summary:" >&2; cat "$work/compose.txt" >&2; exit 1; }
distinct="$(for ((p = 0; p < patterns; p++)); do
  dd if="$work/mix/Music.mod" bs=4 skip=$(((1084 + p * 1024) / 4)) count=256 status=none | md5sum
done | sort -u | wc -l)"
# The channels' names, 1..4, from the song's "channels" line; the one named "lead" is the lead.
read -r -a channels < <(awk '$1 == "channels" { $1 = ""; print; exit }' "$song")
lead=0
for n in 1 2 3 4; do
  [ "${channels[n - 1]:-}" != lead ] || lead=$n
done
[ "$lead" -gt 0 ] || { echo "music-figures.sh: the song has no channel named lead" >&2; exit 1; }
runs=(mix)
for n in 1 2 3 4; do
  mkdir -p "$work/solo$n"
  "$compose" --song "$song" --out "$work/solo$n/Music.mod" --solo "$n" >/dev/null
  runs+=("solo$n")
done

# Two passes on the card: the set-up's first question answered N, then the menu.
loop_ms="$(awk -v s="$seconds" 'BEGIN { printf "%d", s * 1000 + 0.5 }')"
printf '7000 key n\n7050 key Enter\n' >"$work/card.script"
until_ms=$((10000 + 2 * loop_ms + 2000))
for run in "${runs[@]}"; do
  dir="$work/$run"
  "$drvpack" "$desc" "$dir/QUILLDAT.DAT" >/dev/null
  status=0
  "$replay" "$work/card.script" --out "$dir/replay" --data "$dir" --wav "$dir/card.wav" \
    --until "$until_ms" >"$dir/replay.log" 2>&1 || status=$?
  [ "$status" -eq 124 ] || { echo "music-figures.sh: quill-replay ended with $status for $run:" >&2; cat "$dir/replay.log" >&2; exit 1; }
  play_ms="$(sed -nE '/"op": *"driverPlay"/{s/.*"t": *([0-9.]+).*/\1/p;q}' "$dir/replay/trace.jsonl")"
  [ -n "$play_ms" ] || { echo "music-figures.sh: no driverPlay in $dir/replay/trace.jsonl" >&2; exit 1; }
  from="$(awk -v p="$play_ms" -v l="$loop_ms" 'BEGIN { printf "%.3f", (p + l) / 1000 }')"
  ffmpeg -hide_banner -loglevel error -y -i "$dir/card.wav" \
    -af "atrim=start=$from:duration=$seconds" "$dir/pass.wav"
done

# ffmpeg's astats: the RMS level in dB of the left side, the right side and both, after an
# optional filter.
rms_db() {  # FILE [FILTER] -> "left right both"
  local chain="astats=measure_perchannel=RMS_level:measure_overall=RMS_level"
  [ -z "${2:-}" ] || chain="$2,$chain"
  ffmpeg -hide_banner -nostats -i "$1" -af "$chain" -f null - 2>&1 |
    awk '/RMS level dB:/ { v[n++] = $NF } END { print v[0], v[1], v[2] }'
}
# A steep linear-phase band filter: FROM..TO Hz pass, the rest 120 dB down.
band() {  # FROM TO (0 or "" for an open end)
  local keep="1"
  [ "$1" = 0 ] || keep="$keep*gte(f,$1)"
  [ -z "$2" ] || keep="$keep*lt(f,$2)"
  echo "firequalizer=delay=0.05:gain='if($keep,0,-120)'"
}
loudness() {  # FILE: "integrated LRA true-peak"
  ffmpeg -hide_banner -nostats -i "$1" -af ebur128=peak=true -f null - 2>&1 |
    awk '/Integrated loudness:/ { inI = 1 } inI && $1 == "I:" { i = $2; inI = 0 }
         /Loudness range:/ { inL = 1 } inL && $1 == "LRA:" { l = $2; inL = 0 }
         /True peak:/ { inP = 1 } inP && $1 == "Peak:" { p = $2; inP = 0 }
         END { print i, l, p }'
}

echo "song: $song"
echo "length before it loops: $seconds s ($orders order entries, $patterns patterns, $distinct distinct)"
echo "stereo separation: $separation %"
echo
echo "each channel alone, over one pass on the card:"
printf '  %-8s %10s %14s\n' channel "RMS dBFS" "loudness LUFS"
rms=()
lufs=()
for n in 1 2 3 4; do
  file="$work/solo$n/pass.wav"
  read -r _ _ "rms[n]" < <(rms_db "$file")
  read -r "lufs[n]" _ < <(loudness "$file")
  printf '  %-8s %10.2f %14s\n' "$n ${channels[n - 1]}" "${rms[n]}" "${lufs[n]}"
done
for n in 1 2 3 4; do
  [ "$n" -ne "$lead" ] || continue
  awk -v c="${channels[n - 1]}" -v r="$(awk -v a="${rms[lead]}" -v b="${rms[n]}" 'BEGIN { print a - b }')" \
      -v l="$(awk -v a="${lufs[lead]}" -v b="${lufs[n]}" 'BEGIN { print a - b }')" \
      'BEGIN { printf "  the lead above the %-7s %+6.2f dB RMS, %+5.1f LU (wanted: at least +2)\n", c ":", r, l }'
done
echo
read -r integrated lra peak < <(loudness "$work/mix/pass.wav")
echo "the whole: integrated $integrated LUFS, loudness range $lra LU (wanted: at least 5), true peak $peak dBTP"
echo
echo "left/right balance of the whole (wanted: within 3 dB):"
printf '  %-16s %9s %9s %9s\n' band "left dB" "right dB" "L - R"
for range in "below 150 Hz|0 150" "150-2500 Hz|150 2500" "above 2500 Hz|2500"; do
  name="${range%%|*}"
  read -r from to <<<"${range#*|}"
  read -r left right _ < <(rms_db "$work/mix/pass.wav" "$(band "$from" "${to:-}")")
  awk -v n="$name" -v l="$left" -v r="$right" 'BEGIN { printf "  %-16s %9.2f %9.2f %+9.2f\n", n, l, r, l - r }'
done
if [ -n "$keep" ]; then
  echo
  echo "captures kept in $work"
fi
