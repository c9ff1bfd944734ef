#!/usr/bin/env bash
# What scripts/run builds (the targets of scripts/programa) holds the program and the installer
# and no test or benchmark: ninja lists every command those targets need, built or not.
#   test_programa.sh <scripts/programa> <build dir>
set -euo pipefail
programa=$1
build=$2
mapfile -t objetivos < <(grep -v -e '^#' -e '^$' "$programa")
[ ${#objetivos[@]} -gt 0 ] || { echo "sin objetivos en $programa"; exit 1; }
comandos=$(ninja -C "$build" -t commands "${objetivos[@]}")
for salida in app/wexa schema/wexa-db; do
  grep -q -- "-o $salida\( \|$\)" <<<"$comandos" || { echo "no construye $salida"; exit 1; }
done
if pruebas=$(grep -oE -- "-o (tests|bench)/[^ ]+" <<<"$comandos"); then
  echo "construye pruebas:"
  sort -u <<<"$pruebas" | head -20
  exit 1
fi
echo "${#objetivos[@]} objetivos, $(wc -l <<<"$comandos") comandos, ninguna prueba"
