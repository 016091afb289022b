#!/usr/bin/env bash
# Installs the Debian packages the build needs, when some are missing. Sourced by run.sh and
# test.sh. As root it uses apt-get; otherwise it prints the exact command to run and stops.

SEQUORA_PACKAGES=(
  cmake g++ ninja-build ccache
  qt6-base-dev qt6-charts-dev qt6-svg-dev libqt6opengl6-dev qt6-multimedia-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-liberation
  dpkg-dev file desktop-file-utils appstream man-db
  poppler-utils locales clang-format
  libfmt-dev
)
# qt6-svg-dev lets the comparison window save a histogram as an SVG drawing.
# qt6-multimedia-dev gives the paced task its beat tone (a build without it paces with the flash
# alone). The package step uses dpkg-dev (dpkg-shlibdeps), file, desktop-file-validate,
# appstreamcli and man; the number box tests make a German locale with localedef from the
# sources in locales; a test checks every C++ file with clang-format. libfmt-dev (header-only
# here) is the stand-in for std::to_chars of floating types where a C++ library lacks it
# (core/FloatChars.h); with it the tests check that stand-in against std::to_chars.
# Taking screenshots for the user guide needs a virtual display and a way to drive it.
SEQUORA_SCREENSHOT_PACKAGES=(xvfb xauth xdotool imagemagick)
# Running the measures' tests on emulated older processors needs the user-mode emulator.
SEQUORA_CPU_PACKAGES=(qemu-user)
# The Python module (./run.sh python-wheel, the full ./test.sh) is built with Debian's Python,
# setuptools and pybind11, and tested with numpy, pandas and pytest; its sdist in a fresh
# virtual environment (venv), its stubs with mypy's stubtest, its progress bar with tqdm, its
# tutorial's plot with matplotlib, and its use as Dask's partition function on a local cluster.
SEQUORA_PYTHON_PACKAGES=(
  python3-dev python3-setuptools python3-pip python3-wheel python3-pybind11 python3-venv
  python3-numpy python3-pandas python3-pytest
  python3-mypy python3-tqdm python3-matplotlib python3-dask python3-distributed
)
# The builds for other systems: MinGW-w64 (posix threads) and wine for Windows, the ARM
# cross-compiler and qemu for 64-bit ARM, clang with libc++; GoogleTest's source, which each of
# them builds with its own compiler.
SEQUORA_CROSS_PACKAGES=(
  g++-mingw-w64-x86-64-posix wine wine64
  g++-aarch64-linux-gnu qemu-user
  clang libc++-dev libc++abi-dev
  googletest
)
# The R package: R with its headers and compilers, the C++ header library its glue is written
# with, the test framework, the documentation generator (r/man and r/NAMESPACE are its
# output: `Rscript -e 'roxygen2::roxygenise("r", load_code = roxygen2::load_source)'`), and
# the shell script check that R CMD check runs on configure and cleanup, and knitr, rmarkdown
# and pandoc, which build the vignette, and qpdf, with which the check looks at its documents;
# dplyr for the test of the doors inside its groups.
SEQUORA_R_PACKAGES=(r-base-dev r-cran-cpp11 r-cran-testthat r-cran-roxygen2 devscripts
  r-cran-knitr r-cran-rmarkdown r-cran-dplyr pandoc qpdf)
# The engine in the browser (./run.sh web-package, ./run.sh web, scripts/test-web.sh): Debian's
# emscripten (no downloaded toolchain), the float-to-text library the engine's WebAssembly build
# stands on where its C++ library lacks std::to_chars for floats (fmt, header-only there), and
# the browser the page tests drive headless. Node 20 and its npm come with the machine; Debian's
# npm package would replace that node, so it is not listed.
SEQUORA_WEB_PACKAGES=(emscripten libfmt-dev chromium)
# Fuzzing needs clang and its sanitizer runtime.
SEQUORA_FUZZ_PACKAGES=(clang libclang-rt-14-dev)

# A package counts as installed also while its triggers are pending or awaited (another package
# manager's run may leave man-db so), and when it is held or marked for removal.
sequora_missing_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null \
      | grep -qE ' (installed|triggers-pending|triggers-awaited)$' || missing+=("$p")
  done
  echo "${missing[@]}"
}

# apt-get ARGS..., waiting for the package lock while another package manager (an unattended
# upgrade, a second engineer's install) holds it: apt waits for dpkg's lock itself with its lock
# timeout; the lock of the package lists, which that timeout does not cover, is waited for here.
# The whole wait ends after SEQUORA_APT_LOCK_WAIT seconds (600). Quiet unless it fails.
sequora_apt_get() {
  local log limit=${SEQUORA_APT_LOCK_WAIT:-600} start=$SECONDS waited=0 said=
  while :; do
    log=$(LC_ALL=C apt-get -o DPkg::Lock::Timeout=$((limit - waited)) "$@" 2>&1) && return 0
    # The time apt itself waited counts too: a lock that is never given up ends the wait after
    # the limit, not after one of apt's timeouts for every few seconds of it.
    [ $((SECONDS - start)) -le "$waited" ] || waited=$((SECONDS - start))
    if grep -q "^E: Could not get lock" <<<"$log" && [ $((waited + 5)) -le "$limit" ]; then
      [ -n "$said" ] || { echo "Waiting for another package manager to finish ..." >&2; said=1; }
      sleep 5
      waited=$((waited + 5))
      continue
    fi
    echo "$log" >&2
    return 1
  done
}

sequora_ensure_packages() {
  local missing
  missing=$(sequora_missing_packages "$@")
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: $missing"
    export DEBIAN_FRONTEND=noninteractive
    sequora_apt_get update -qq && sequora_apt_get install -y -qq --no-install-recommends $missing \
      || { echo "apt-get install failed" >&2; return 1; }
  else
    echo "These packages are missing. Install them with:" >&2
    echo "  sudo apt-get install $missing" >&2
    return 1
  fi
}
