;;; font_check.el --- what krs-mode highlights  -*- lexical-binding: t -*-
;; SPDX-License-Identifier: MIT
;; krs-mode is chosen for .krs files (in either letter case) and highlights
;; each case of the table as the compiler reads the text. Failures go to
;; $REPORT.

(require 'krs-mode)
(load (expand-file-name "check" (file-name-directory load-file-name)) nil t)


;; text, the word in it, the face expected at the word's first character
(defconst check-cases
  '(("SCRIPT keys;" "SCRIPT" font-lock-keyword-face)
    ("SCRIPT keys;" "keys" font-lock-variable-name-face)
    ("macro Twice CursorUp END;" "macro" font-lock-keyword-face)
    ("macro Twice CursorUp END;" "Twice" font-lock-function-name-face)
    ("macro Twice CursorUp END;" "END" font-lock-keyword-face)
    ("a : begin x end;" "end" font-lock-keyword-face)
    ("ctrl-alt-SHIFT-x : y;" "ctrl" font-lock-type-face)
    ("ctrl-alt-SHIFT-x : y;" "SHIFT" font-lock-type-face)
    ("PgUp : y;" "PgUp" font-lock-constant-face)
    ("prtsc : y;" "prtsc" font-lock-constant-face)
    ("F12 : y;" "F12" font-lock-constant-face)
    ("f05 : y;" "f05" font-lock-constant-face)
    ("F13 : y;" "F13" nil)
    ("a : cursorup;" "cursorup" font-lock-builtin-face)
    ("a : SAVEALL;" "SAVEALL" font-lock-builtin-face)
    ("a : Transfer9;" "Transfer9" font-lock-builtin-face)
    ("a : MyMacro;" "MyMacro" nil)
    ("a : CursorUpper;" "CursorUpper" nil)
    ("a : GoToLine(300);" "300" krs-number-face)
    ("a : GoToLine(0x1F);" "0x1F" krs-number-face)
    ("a : GoToLine(0X1F);" "X1F" nil)
    ("a : x(\"\\101 \\x41 \\n \\\" end\");" "\"" font-lock-string-face)
    ("a : x(\"\\101 \\x41 \\n \\\" end\");" "\\101" krs-escape-face)
    ("a : x(\"\\101 \\x41 \\n \\\" end\");" "\\x41" krs-escape-face)
    ("a : x(\"\\101 \\x41 \\n \\\" end\");" "\\\"" krs-escape-face)
    ("a : x(\"\\101 \\x41 \\n \\\" end\");" "end" font-lock-string-face)
    ("a : x('say \"hi\"');" "hi" font-lock-string-face)
    ;; A quote after a backslash never ends a string: it runs to the line end.
    ("a : x('a\\\\'); b" "b" font-lock-string-face)
    ("a : x(\"open\nb : CursorUp;" "CursorUp" font-lock-builtin-face)
    ("a : x(\"/* no comment */\"); CursorUp;" "no" font-lock-string-face)
    ("a : x(\"/* no comment */\"); CursorUp;" "CursorUp" font-lock-builtin-face)
    ("/* TODO: x : CursorUp; */" "CursorUp" font-lock-comment-face)
    ("/*/ x */ CursorUp" "x" font-lock-comment-face)
    ("/*/ x */ CursorUp" "CursorUp" font-lock-builtin-face)
    ("/* a\nb : CursorUp; */" "CursorUp" font-lock-comment-face)
    ("// a : CursorUp;" "CursorUp" font-lock-builtin-face)
    ("# a : x;" "#" font-lock-warning-face)
    ("a : x; \u00e9" "\u00e9" font-lock-warning-face)))

(defun check-face-at (text word)
  (with-temp-buffer
    (insert text)
    (krs-mode)
    (font-lock-ensure)
    (goto-char (point-min))
    (search-forward word)
    (let ((face (get-text-property (match-beginning 0) 'face)))
      (if (consp face) (car face) face))))

(dolist (case check-cases)
  (let ((got (check-face-at (nth 0 case) (nth 1 case))))
    (unless (eq got (nth 2 case))
      (check-fail (format "%S at %S: got %S, want %S" (nth 0 case) (nth 1 case) got (nth 2 case))))))

(dolist (name '("keys.krs" "KEYS.KRS" "my keys.krs"))
  (let ((buffer (find-file-noselect (expand-file-name name (getenv "SCRATCH")))))
    (with-current-buffer buffer
      (unless (eq major-mode 'krs-mode)
        (check-fail (format "%s: mode %S" name major-mode)))
      (unless (string-match-p "\\`kora .*\\.krb\\'" compile-command)
        (check-fail (format "%s: compile-command %S" name compile-command)))
      (unless (equal comment-start "/* ")
        (check-fail (format "%s: comment-start %S" name comment-start))))
    (kill-buffer buffer)))

(check-finish)
