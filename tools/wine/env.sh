# Environment for running the project's Windows programs under Wine: a private prefix inside the
# build folder, no Wine diagnostics, no Mono/Gecko prompts, and the Chinese locale so that the
# ANSI code page is 936 (GBK) and Chinese file names work. The menu entries and desktop files
# that Wine's menu builder writes for the shortcuts the programs make go below the build folder,
# not into the Linux home. (Disabling the menu builder instead was measured to make saving a link
# take seconds and to change the timing of the programs that do.)
# Usage: source tools/wine/env.sh <build dir>
installer_wine_env() {
  local build_dir
  build_dir=$(cd "$1" && pwd)
  export WINEPREFIX="$build_dir/wineprefix"
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree=;mshtml="
  export XDG_DATA_HOME="$build_dir/xdg/data"
  export XDG_CONFIG_HOME="$build_dir/xdg/config"
  export LC_ALL=zh_CN.UTF-8
  export LANG=zh_CN.UTF-8
}
