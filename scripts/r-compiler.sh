# Sourced by scripts/build-r-package.sh and scripts/check-r-package.sh: R's C++ compiler through
# the project's launcher (ccache, and test.sh's compile slots), unless the user has compiler
# settings of their own for R. R compiles in a temporary folder of a new name each time (the
# vignette's install in R CMD build, the check's install): ccache is told not to tell the
# objects apart by that folder.
if [ -z "${R_MAKEVARS_USER:-}" ] && [ ! -e "$HOME/.R/Makevars" ]; then
  mkdir -p "$PWD/build/r"
  echo "CXX20 = $PWD/scripts/compile-slot.sh $(R CMD config CXX20)" >"$PWD/build/r/Makevars.user"
  export R_MAKEVARS_USER=$PWD/build/r/Makevars.user CCACHE_NOHASHDIR=1
fi
