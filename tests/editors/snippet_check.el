;;; snippet_check.el --- Emacs after a document's init snippet  -*- lexical-binding: t -*-
;; SPDX-License-Identifier: MIT
;; Visits Other.Krs (one error, on line 2): the buffer is in the installed
;; krs-mode (its compile command and highlighting, not a mode of the
;; snippet's own), and M-x eglot would start kora-lsp. For the forms that
;; start the server, eglot starts kora-lsp when the command loop runs the
;; hooks `eglot-ensure' leaves, and the diagnostic arrives.

(defvar snippet-published nil)

(find-file (getenv "SCRIPT"))
(check-expect "major mode of Other.Krs" major-mode 'krs-mode)
(unless (string-prefix-p "kora " compile-command)
  (check-fail (format "compile-command is %S" compile-command)))
(check-expect "font-lock-defaults" (car-safe font-lock-defaults) 'krs-font-lock-keywords)

(cond
 ;; Without a line for eglot, M-x eglot in the script still starts
 ;; kora-lsp: the mode registered it when eglot was loaded.
 ((equal (getenv "SNIPPET_FORM") "emacs-mode")
  (when (require 'eglot nil t)
    (check-expect "the server M-x eglot starts" (nth 3 (eglot--guess-contact)) '("kora-lsp"))))
 ((not (featurep 'eglot))
  (check-fail "eglot was not loaded for the script"))
 (t
  (advice-add 'eglot-handle-notification :before
              (lambda (_server method &rest params)
                (when (eq method 'textDocument/publishDiagnostics)
                  (push (plist-get params :diagnostics) snippet-published))))
  ;; What the command loop does after the command that visited the file.
  (run-hooks 'post-command-hook)
  (let ((deadline (+ (float-time) 10)))
    (while (and (not (and (eglot-current-server) snippet-published)) (< (float-time) deadline))
      (accept-process-output nil 0.05)))
  (cond ((not (eglot-current-server)) (check-fail "eglot started no server for the script"))
        ((not snippet-published) (check-fail "no diagnostics arrived"))
        (t (let* ((d (elt (car snippet-published) 0))
                  (line (plist-get (plist-get (plist-get d :range) :start) :line)))
             (check-expect "the diagnostic's line" line 1))))))
(check-finish)
