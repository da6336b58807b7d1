;;; compile_check.el --- M-x compile and next-error on each script  -*- lexical-binding: t -*-
;; Opens each script of $SCRIPTS (in $SCRATCH), checks that krs-mode is
;; chosen, runs `compile' with the mode's `compile-command' and visits the
;; errors with `next-error': exactly the three errors, each in the buffer of
;; the script, at its line, with its text. Failures go to $REPORT.

(require 'krs-mode)

(defvar check-failures nil)

(defun check-expect (what got want)
  (unless (equal got want)
    (push (format "%s: got %S, want %S" what got want) check-failures)))

;; line, text
(defconst check-errors
  '((2 . "Undefined symbol 'NOSUCH'.")
    (3 . "Unexpected token '#'.")
    (5 . "Unexpected 'CursorUp'.")))

(defun check-compile-and-wait (command)
  "Run COMMAND as `compile' does and wait for it to end."
  (let ((buffer (compile command)))
    (while (get-buffer-process buffer)
      (accept-process-output nil 0.05))
    buffer))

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
          (error (push (format "%s: next-error %d: %S" name index failure) check-failures)))
        (setq index (1+ index))))
    ;; No fourth error.
    (when (condition-case nil (progn (next-error) t) (error nil))
      (push (format "%s: next-error went past the last error" name) check-failures))
    (check-expect (concat name ": buffers of the file")
                  (length (seq-filter (lambda (b) (equal (buffer-file-name b) file)) (buffer-list)))
                  1)
    (kill-buffer script)
    (kill-buffer "*compilation*")))

(let ((coding-system-for-write 'utf-8-emacs-unix))
  (with-temp-file (getenv "REPORT")
    (dolist (failure (reverse check-failures))
      (insert failure "\n"))))
(kill-emacs (if check-failures 1 0))
