;;; lines_check.el --- kora's lines in a compilation buffer  -*- lexical-binding: t -*-
;; SPDX-License-Identifier: MIT
;; Shows kora's lines ($LINES_DIR/kora.out) in a compilation buffer with
;; krs-mode's entries loaded: the places found are the messages of
;; $EXPECTED (lines "file|line|text") that name a file, with their lines
;; (none for line 0); every other line is no error.

(require 'krs-mode)
(load (expand-file-name "check" (file-name-directory load-file-name)) nil t)

(setq default-directory (file-name-as-directory (getenv "LINES_DIR")))
(let ((buffer (check-compile-and-wait "cat kora.out"))
      (want nil)
      (got nil))
  (with-temp-buffer
    (insert-file-contents (getenv "EXPECTED"))
    (dolist (line (split-string (buffer-string) "\n" t))
      (let ((row (split-string line "|")))
        (unless (equal (nth 0 row) "")
          (push (list (nth 0 row) (let ((n (string-to-number (nth 1 row)))) (and (> n 0) n))) want)))))
  (with-current-buffer buffer
    (compilation--ensure-parse (point-max))
    (goto-char (point-min))
    (while (not (eobp))
      (let* ((message (get-text-property (line-beginning-position) 'compilation-message))
             (loc (and message (compilation--message->loc message))))
        (when loc
          (push (list (caar (compilation--loc->file-struct loc)) (compilation--loc->line loc)) got)))
      (forward-line 1)))
  (check-expect "places" (reverse got) (reverse want)))

(check-finish)
