# The Windows targets, sourced by the Windows scripts: each target's build folder,
# compiler triple and package name, written here only.
#
#   windows_target TARGET      sets win_dir, win_triple and win_package for TARGET
#                              (x86_64 or i686), or exits 2 naming the calling script

# Every target, in the order the scripts take them when none is named.
windows_targets=(x86_64 i686)

windows_target() {
  case "$1" in
    x86_64) win_dir=build-win64 win_triple=x86_64-w64-mingw32 win_package=quola-windows-x86_64 ;;
    i686) win_dir=build-win32 win_triple=i686-w64-mingw32 win_package=quola-windows-x86 ;;
    *) echo "$(basename "$0"): unknown target $1 (x86_64 or i686)" >&2; exit 2 ;;
  esac
}
