#!/usr/bin/env bash
# scripts/install-deps against a stand-in apt-get that finds the lock held for its first calls:
# it waits and goes on; past its wait it fails with apt's error; any other failure stops at once.
set -euo pipefail
script=$(realpath "$1")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/bin"
# Every package but one is installed.
cat > "$tmp/bin/dpkg-query" <<'X'
#!/usr/bin/env bash
[ "${@: -1}" = "zip" ] && exit 1
printf 'install ok installed'
X
cat > "$tmp/bin/apt-get" <<'X'
#!/usr/bin/env bash
n=$(cat "$APT_CUENTA" 2>/dev/null || echo 0); echo $((n + 1)) > "$APT_CUENTA"
echo "apt-get $*" >> "$APT_LLAMADAS"
if [ "$n" -lt "$APT_OCUPADO" ]; then
  echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (apt-get)" >&2
  exit 100
fi
[ -n "${APT_FALLA:-}" ] && [ "$1" != update ] && [[ " $* " == *" install "* ]] && { echo "E: Unable to locate package zip" >&2; exit 100; }
exit 0
X
cat > "$tmp/bin/sudo" <<'X'
#!/usr/bin/env bash
exec "$@"
X
chmod +x "$tmp/bin/"*
export PATH="$tmp/bin:$PATH" APT_CUENTA="$tmp/cuenta" APT_LLAMADAS="$tmp/llamadas" WEXA_ESPERA_APT_PASO=0.1
fallo() { echo "FALLA: $*" >&2; cat "$tmp/llamadas" >&2 || true; exit 1; }

# Held for the first three calls: waits, then updates and installs.
rm -f "$tmp/cuenta" "$tmp/llamadas"
APT_OCUPADO=3 WEXA_ESPERA_APT=600 "$script" >/dev/null 2>&1 || fallo "no esperó al candado"
grep -q 'install .*zip' "$tmp/llamadas" || fallo "no instaló tras esperar"
[ "$(grep -c ' update' "$tmp/llamadas")" -ge 1 ] || fallo "no actualizó"
grep -q 'DPkg::Lock::Timeout=' "$tmp/llamadas" || fallo "apt-get no espera al candado de dpkg"

# Held longer than the wait: fails with apt's own error.
rm -f "$tmp/cuenta" "$tmp/llamadas"
if APT_OCUPADO=1000000 WEXA_ESPERA_APT=1 "$script" >/dev/null 2>"$tmp/err"; then fallo "terminó bien con el candado tomado"; fi
grep -q 'Could not get lock' "$tmp/err" || fallo "no mostró el error de apt"

# Another failure: no waiting, no retry.
rm -f "$tmp/cuenta" "$tmp/llamadas"
if APT_OCUPADO=0 APT_FALLA=1 WEXA_ESPERA_APT=600 "$script" >/dev/null 2>&1; then fallo "ocultó la falla"; fi
[ "$(wc -l < "$tmp/llamadas")" -eq 2 ] || fallo "reintentó una falla que no es el candado"
echo "bien"
