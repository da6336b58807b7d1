;;; fmt_check.el --- krs-format-buffer on a loose script and a broken one  -*- lexical-binding: t -*-
;; SPDX-License-Identifier: MIT
;; krs-format-buffer lays out $SCRATCH/loose.krs as $SCRATCH/tidy.krs holds
;; it, point staying on its line; a script with errors stays as it was.
;; Failures go to $REPORT.

(require 'krs-mode)
(load (expand-file-name "check" (file-name-directory load-file-name)) nil t)

(defun fmt-check-file (name)
  (with-temp-buffer
    (insert-file-contents (expand-file-name name (getenv "SCRATCH")))
    (buffer-string)))

(with-current-buffer (find-file-noselect (expand-file-name "loose.krs" (getenv "SCRATCH")))
  (check-expect "mode" major-mode 'krs-mode)
  (goto-char (point-min))
  (forward-line 2)
  (krs-format-buffer)
  (check-expect "krs-format-buffer" (buffer-string) (fmt-check-file "tidy.krs"))
  (check-expect "point on its line" (line-number-at-pos) 3)
  (let ((broken "a : ;\nb:cursorup;\n"))
    (erase-buffer)
    (insert broken)
    (krs-format-buffer)
    (check-expect "krs-format-buffer on errors" (buffer-string) broken)))

(check-finish)
