# Shared by scripts/build, scripts/run and scripts/test. Source it; do not run it.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${VELAMO_BUILD_DIR:-$ROOT/build}"

# Installs the Debian packages of scripts/packages.txt that are missing (one apt-get update).
ensure_packages() {
    local missing=()
    local pkg
    # One look at the package database for all of them: a query per package takes seconds.
    local -A installed=()
    while read -r pkg; do
        installed["$pkg"]=1
    done < <(dpkg-query -W -f='${Package} ${Status}\n' 2>/dev/null | awk '/ install ok installed$/ {print $1}')
    while read -r pkg; do
        [ -z "$pkg" ] && continue
        case "$pkg" in \#*) continue ;; esac
        if [ -z "${installed[$pkg]:-}" ]; then
            missing+=("$pkg")
        fi
    done < "$ROOT/scripts/packages.txt"
    [ ${#missing[@]} -eq 0 ] && return 0

    echo "Installing missing packages: ${missing[*]}"
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        sudo="sudo"
    fi
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -qq
    $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Configures $BUILD_DIR (again, with the options of these scripts).
configure() {
    local werror="${VELAMO_WERROR:-ON}"
    # ccache, when present, lets a second checkout or a rebuild after a branch switch reuse objects.
    local launcher=()
    if command -v ccache >/dev/null; then
        launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    fi
    # Ninja, when present, for a new build folder: it starts compiling at once and checks a
    # rebuild in a fraction of the time make takes. A configured folder keeps its generator.
    local generator=()
    if [ ! -f "$BUILD_DIR/CMakeCache.txt" ] && command -v ninja >/dev/null; then
        generator=(-G Ninja)
    fi
    cmake -S "$ROOT" -B "$BUILD_DIR" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DVELAMO_WERROR="$werror" "${launcher[@]}" >/dev/null
}

# Builds into $BUILD_DIR (ARGS: more cmake --build options) and says how long it took since
# STARTED (a value of $SECONDS: the configure before it counts too).
timed_build() {
    local started="$1"
    shift
    cmake --build "$BUILD_DIR" --parallel "$(nproc)" "$@"
    local took=$((SECONDS - started))
    echo "Build took $((took / 60)) min $((took % 60)) s"
}

# Configures and builds everything into $BUILD_DIR: the programs, their data, tests, benchmarks.
build_all() {
    local started=$SECONDS
    configure
    timed_build "$started"
    # The programs are part of everything: scripts/run right after this starts at once.
    touch "$BUILD_DIR/programs.built"
}

# Builds only the program, the server and the data beside them. A configured tree is not
# configured again: the build itself re-runs CMake when a CMakeLists.txt changed. When nothing
# they are built from changed since the last such build, even asking the build (seconds of
# dependency checks) is skipped.
build_programs() {
    local stamp="$BUILD_DIR/programs.built"
    local started=$SECONDS
    if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
        configure
    fi
    if ! programs_changed "$stamp"; then
        return 0
    fi
    rm -f "$stamp"
    timed_build "$started" --target velamo velamo-server
    touch "$stamp"
}

# True unless both programs and the stamp of their last build exist and no source, data or
# build file is newer than the stamp.
programs_changed() {
    local stamp="$1"
    [ -x "$BUILD_DIR/bin/velamo" ] && [ -x "$BUILD_DIR/bin/velamo-server" ] && [ -f "$stamp" ] ||
        return 0
    [ -n "$(find "$ROOT/CMakeLists.txt" "$ROOT/cmake" "$ROOT/src" "$ROOT/server" "$ROOT/data" \
        -newer "$stamp" -print -quit 2>/dev/null)" ]
}
