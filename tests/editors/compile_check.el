;;; compile_check.el --- M-x compile and next-error on each script  -*- lexical-binding: t -*-
;; SPDX-License-Identifier: MIT
;; Opens each script of $SCRIPTS (in $SCRATCH), checks that krs-mode is
;; chosen, runs `compile' with the mode's `compile-command' and visits the
;; errors with `next-error': exactly the three errors, each in the buffer of
;; the script, at its line, with its text. Failures go to $REPORT.

(require 'krs-mode)
(load (expand-file-name "check" (file-name-directory load-file-name)) nil t)


;; line, text
(defconst check-errors
  '((2 . "Undefined symbol 'NOSUCH'.")
    (3 . "Unexpected token '#'.")
    (5 . "Unexpected 'CursorUp'.")))

(setq compilation-ask-about-save nil)
(setq default-directory (file-name-as-directory (getenv "SCRATCH")))
(dolist (name (split-string (getenv "SCRIPTS") "\n" t))
  (let* ((file (expand-file-name name (getenv "SCRATCH")))
         (script (find-file-noselect file)))
    (with-current-buffer script
      (check-expect (concat name ": mode") major-mode 'krs-mode)
      (check-compile-and-wait compile-command))
    (let ((index 0))
      (dolist (error check-errors)
        (condition-case failure
            (progn
              (next-error)
              ;; next-error shows the place in the selected window.
              (check-expect (format "%s: error %d buffer" name index) (window-buffer) script)
              (check-expect (format "%s: error %d line" name index)
                            (with-current-buffer (window-buffer) (line-number-at-pos (window-point)))
                            (car error))
              (with-current-buffer next-error-last-buffer
                (check-expect (format "%s: error %d text" name index)
                              (string-suffix-p (concat ": " (cdr error))
                                               (buffer-substring-no-properties
                                                (line-beginning-position) (line-end-position)))
                              t)))
          (error (check-fail (format "%s: next-error %d: %S" name index failure))))
        (setq index (1+ index))))
    ;; No fourth error.
    (when (condition-case nil (progn (next-error) t) (error nil))
      (check-fail (format "%s: next-error went past the last error" name)))
    (check-expect (concat name ": buffers of the file")
                  (length (seq-filter (lambda (b) (equal (buffer-file-name b) file)) (buffer-list)))
                  1)
    (kill-buffer script)
    (kill-buffer "*compilation*")))

(check-finish)
