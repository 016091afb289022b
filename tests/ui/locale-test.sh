#!/usr/bin/env bash
# tests/ui/locale-test.sh LOCALE MARK COMMAND...
# Runs COMMAND with LANG=LOCALE, as a user with those number settings starts the program, and with
# SEQUORA_TEST_DECIMAL_MARK=MARK, the decimal mark the tests check the locale for. A locale other
# than C is made with localedef into a temporary LOCPATH first, so that the run does not depend on
# the locales this machine has generated.
set -euo pipefail
locale=$1 mark=$2
shift 2
unset LC_ALL LANGUAGE LC_NUMERIC LC_CTYPE LC_MESSAGES
if [ "$locale" != C ]; then
  locpath=$(mktemp -d)
  trap 'rm -rf "$locpath"' EXIT
  # LOCALE is language_TERRITORY.CHARSET, e.g. de_DE.UTF-8.
  localedef -i "${locale%%.*}" -f "${locale#*.}" "$locpath/$locale"
  export LOCPATH=$locpath
fi
export LANG=$locale SEQUORA_TEST_DECIMAL_MARK=$mark
"$@"
