;;; check.el --- what the Emacs checks share  -*- lexical-binding: t -*-
;; SPDX-License-Identifier: MIT
;; Failures are collected with `check-expect' or `check-fail';
;; `check-finish' writes them to $REPORT, one a line, and ends Emacs with 0
;; when there are none, else 1.

(defvar check-failures nil)

(defun check-fail (text)
  (push text check-failures))

(defun check-expect (what got want)
  (unless (equal got want)
    (check-fail (format "%s: got %S, want %S" what got want))))

(defun check-compile-and-wait (command)
  "Run COMMAND as `compile' does and wait for it to end; return its buffer."
  (let ((buffer (compile command)))
    (while (get-buffer-process buffer)
      (accept-process-output nil 0.05))
    buffer))

(defun check-finish ()
  (let ((coding-system-for-write 'utf-8-emacs-unix))
    (with-temp-file (getenv "REPORT")
      (dolist (failure (reverse check-failures))
        (insert failure "\n"))))
  (kill-emacs (if check-failures 1 0)))
