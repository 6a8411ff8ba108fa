#!/bin/sh
# Readies the folder in which a program runs and keeps the user's files. What the user has is left alone.
#
# usage: prepare_run.sh FOLDER MarigoldEngineCE|MarigoldEngine
set -eu
folder=$1
program=$2

mkdir -p "$folder"
cp -f "build/$program" "$folder/"

# A first run boots the sample disk. A floppy, once inserted, comes before it.
case $program in
    MarigoldEngineCE) config=mgece.cfg ;;
    *) config=mge.cfg ;;
esac
if [ ! -e "$folder/$config" ]; then
    [ -e "$folder/sample.thd" ] || cp build/sample.thd "$folder/"
    printf '[%s]\r\nHDD1FILE=%s/sample.thd\r\n' "$program" "$(cd "$folder" && pwd)" >"$folder/$config"
    if [ "$program" = MarigoldEngine ]; then
        shift_jis=$(iconv -f UTF-8 -t CP932 "$folder/$config") && printf '%s\n' "$shift_jis" >"$folder/$config"
    fi
fi

# The MIDI synthesizer's instruments.
freepats=/etc/timidity/freepats.cfg
if [ ! -e "$folder/timidity.cfg" ] && [ -e "$freepats" ]; then
    python3 "$(dirname "$0")/make_timidity_cfg.py" "$freepats" "$folder/timidity.cfg"
fi
