" SPDX-License-Identifier: MIT
" Kora key-binding and macro scripts; the kit's own tools write the
" extension in capitals.
autocmd BufNewFile,BufRead *.krs,*.KRS setfiletype krs
