#!/usr/bin/env bash
# The Windows program needs no DLL beside it: every DLL it imports comes with Windows itself
# (the C++ runtime, libgcc and winpthread are linked in).
set -euo pipefail

dlls=$(x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z')
[ -n "$dlls" ] || { echo "FAIL: no imports read from $1"; exit 1; }
for dll in $dlls; do
  case $dll in
    kernel32.dll | user32.dll | advapi32.dll | shell32.dll | msvcrt.dll | winmm.dll | api-ms-win-*.dll) ;;
    *)
      echo "FAIL: $1 imports $dll, which Windows does not have"
      exit 1
      ;;
  esac
done
echo "PASS: imports only $(echo $dlls)"
