#!/bin/sh
# Readies the folder in which a program runs and keeps the user's files. What the user has is left alone.
#
# usage: prepare_run.sh FOLDER MarigoldEngineCE|MarigoldEngine
set -eu
folder=$1
program=$2

mkdir -p "$folder"
cp -f "build/$program" "$folder/"
