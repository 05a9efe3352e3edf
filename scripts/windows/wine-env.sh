# shellcheck shell=bash
# Wine for the Windows checks, sourced by scripts/windows-check and scripts/windows/wine-run.
# Wine without its own debug output and without offering to install Mono or Gecko, which nothing
# here needs.

# Points Wine at the prefix folder $1, making it when it is missing. Sets WINE and WINESERVER.
wine_env() {
  WINE=/usr/lib/wine/wine64
  [ -x "$WINE" ] || WINE=$(command -v wine64)
  WINESERVER=$(dirname "$WINE")/wineserver
  [ -x "$WINESERVER" ] || WINESERVER=$(command -v wineserver)
  export WINEPREFIX="$1" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
    WINELOADER="$WINE" WINE WINESERVER
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    timeout 300 "$WINE" wineboot -i >/dev/null 2>&1
    timeout 60 "$WINESERVER" -w || true
  fi
}

# Ends the prefix's Wine server and every program left in it.
wine_stop() {
  "$WINESERVER" -k >/dev/null 2>&1 || true
}

# A Unix path as Wine's Z: drive spells it.
wine_path() {
  local p
  p=$(realpath -m "$1")
  echo "Z:${p//\//\\}"
}

# Lets programs of the cross build $2 find the DLLs of the library prefix $1 and MinGW's runtime,
# and Qt find its plugins.
wine_dll_path() {
  local gcc_dir
  gcc_dir=$(dirname "$(x86_64-w64-mingw32-gcc-posix -print-libgcc-file-name)")
  WINEPATH="$(wine_path "$1/bin");$(wine_path "$gcc_dir");$(wine_path /usr/x86_64-w64-mingw32/lib)"
  QT_PLUGIN_PATH=$(wine_path "$1/plugins")
  export WINEPATH QT_PLUGIN_PATH
}
