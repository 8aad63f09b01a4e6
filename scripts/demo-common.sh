# Sourced by every scripts/demo.d step. STAGE names the staged tree: scripts/demo sets it, and a
# step run by hand from a built clone takes that clone's ${BUILD_DIR:-build}/stage. PATH gets
# the staged programs and the SCCS commands.
if [ -z "${STAGE:-}" ]; then
  build=${BUILD_DIR:-build}
  case $build in
    /*) ;;
    *) build=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/$build ;;
  esac
  if [ -d "$build/stage/bin" ]; then STAGE=$build/stage; fi
fi
if [ -z "${STAGE:-}" ] || [ ! -d "$STAGE/bin" ]; then
  echo "${0##*/}: STAGE must name the staged tree" >&2
  exit 1
fi
STAGE=$(cd "$STAGE" && pwd)
sccs_dir=${FORGEBAY_SCCS_DIR:-}
for d in "$sccs_dir" /usr/lib/x86_64-linux-gnu/cssc /usr/lib/cssc /usr/ccs/bin; do
  if [ -n "$d" ] && [ -x "$d/get" ]; then sccs_dir=$d; break; fi
done
export STAGE PATH="$STAGE/bin:$sccs_dir:$PATH" TZ=UTC
