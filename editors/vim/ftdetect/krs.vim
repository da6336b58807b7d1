" SPDX-License-Identifier: MIT
" Kora key-binding and macro scripts. The compiler takes the extension in any
" letter case (the kit's own tools write it in capitals), so the pattern does
" too: keys.krs, KEYS.KRS and Other.Krs.
autocmd BufNewFile,BufRead *.[kK][rR][sS] setfiletype krs
