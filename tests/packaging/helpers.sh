# Shared by the checks of what gets installed (sourced): a skip when a tool is
# missing, the problems found, a scratch folder removed at the end, the verdict.
PATH=$PATH:/usr/sbin:/sbin
problems=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

problem() { problems=$((problems + 1)); echo "FAIL: $*"; }

# need_tools WHERE TOOL...: the check is skipped (exit code 77) unless every
# TOOL is installed; WHERE says which packages bring them.
need_tools() {
  local where=$1 tool
  shift
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null; then
      echo "SKIPPED: $tool is not installed ($where; scripts/test installs them)"
      exit 77
    fi
  done
}

# finish WHAT: ends the check, passed with "ok: WHAT" when nothing was wrong.
finish() {
  [ "$problems" -eq 0 ] || exit 1
  echo "ok: $1"
  exit 0
}
