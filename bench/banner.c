// SPDX-License-Identifier: MIT
/* bench_banner: prints what kora prints when it is started without
 * arguments (the banner and the usage) and exits with 1, as kora does. A
 * plain C program with nothing else in it: the fixed measure that kora's
 * start-up and compiles are compared with. */
#include <stdio.h>

int main(void) {
  fputs(
      "Kora Version 1.0  Copyright (c) 2026 The Kora Authors\n"
      "\n  Zelvo Editor Macro Language Compiler\n"
      "  Syntax: KORA <input-file>[.KRS] <config-file>[.KRB]\n\n",
      stdout);
  return 1;
}
