#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Emacs runs `compile' on a script with three errors and visits them with
# `next-error' (compile_check.el).
source "$(dirname "$0")/common.sh"
command -v emacs >/dev/null || skip "emacs is not installed"

run_check emacs compile_check
echo "emacs: compile gave the three errors of each script, next-error visited them"
