# shellcheck shell=bash
# The wine environment of every Windows script (sourced), the same as the
# windows test preset's: the project's own prefix in build/windows/wineprefix
# (never the user's ~/.wine), no install prompts, no debug output, the
# Japanese locale; and where wine64 and wineserver are (Debian 12 keeps wine64
# off PATH).
WINEPREFIX=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build/windows/wineprefix
export WINEPREFIX
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEDEBUG=-all
export LANG=ja_JP.UTF-8
wine64=/usr/lib/wine/wine64
[ -x "$wine64" ] || wine64=$(command -v wine64)
wineserver=$(dirname "$wine64")/wineserver
[ -x "$wineserver" ] || wineserver=$(command -v wineserver)
export wine64 wineserver
