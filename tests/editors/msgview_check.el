;;; msgview_check.el --- msgview's lines in a compilation buffer  -*- lexical-binding: t -*-
;; SPDX-License-Identifier: MIT
;; Shows msgview's output for each filter ($SCRATCH/hrc.out, ...) in a
;; compilation buffer with krs-mode's entries loaded, and visits every error
;; with `next-error': exactly the messages of $EXPECTED that have a file,
;; each in its existing file at its line; messages of no file are no errors.
;; Failures go to $REPORT.

(require 'krs-mode)
(load (expand-file-name "check" (file-name-directory load-file-name)) nil t)


(defconst check-rows
  (with-temp-buffer
    (insert-file-contents (getenv "EXPECTED"))
    (mapcar (lambda (line) (split-string line "|"))
            (split-string (buffer-string) "\n" t))))

(setq default-directory (file-name-as-directory (getenv "SCRATCH")))
(dolist (stream '("hrc" "prc" "lib"))
  (let ((buffer (check-compile-and-wait (concat "cat " stream ".out")))
        (want nil)
        (got nil))
    (dolist (row check-rows)
      (when (and (equal (nth 0 row) stream) (not (equal (nth 1 row) "")))
        (push (cons (expand-file-name (nth 1 row)) (string-to-number (nth 2 row))) want)))
    (condition-case nil
        (while t
          (next-error)
          (with-current-buffer (window-buffer)
            (push (cons buffer-file-name (line-number-at-pos (window-point))) got)))
      (error nil))
    (check-expect (concat stream ": places visited") (reverse got) (reverse want))
    (dolist (place got)
      (unless (file-exists-p (car place))
        (check-fail (format "%s: visited a missing file %s" stream (car place)))))
    (kill-buffer buffer)))

(check-finish)
