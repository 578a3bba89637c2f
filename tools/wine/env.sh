# Environment for running the project's Windows programs under Wine: a private prefix inside the
# build folder, no Wine diagnostics, no Mono/Gecko prompts, no menu entries or desktop files in
# the Linux home for the shortcuts the programs make, and the Chinese locale so that the ANSI
# code page is 936 (GBK) and Chinese file names work.
# Usage: source tools/wine/env.sh <build dir>
installer_wine_env() {
  local build_dir
  build_dir=$(cd "$1" && pwd)
  export WINEPREFIX="$build_dir/wineprefix"
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"
  export LC_ALL=zh_CN.UTF-8
  export LANG=zh_CN.UTF-8
}
