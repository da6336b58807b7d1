;;; emacs_client.el --- Emacs' eglot drives kora-lsp -*- lexical-binding: t -*-
;; SPDX-License-Identifier: MIT
;; Opens a script with errors, checks the published diagnostics, completes
;; a command name and finds a macro's definition; exits 0 when everything
;; holds, 1 with the reason.
(require 'eglot)

(defvar kora-server (getenv "KORA_LSP"))
(defvar kora-script (getenv "KORA_SCRIPT"))

(defun kora-fail (format-string &rest args)
  (princ (concat "FAIL: " (apply #'format format-string args) "\n") #'external-debugging-output)
  (kill-emacs 1))

;; The mode and the server line as the README gives them.
(define-derived-mode krs-mode prog-mode "Kora")
(add-to-list 'auto-mode-alist '("\\.[kK][rR][sS]\\'" . krs-mode))
(add-to-list 'eglot-server-programs `(krs-mode ,kora-server))

;; Every publication the server sends, as eglot receives it.
(defvar kora-published nil)
(advice-add 'eglot-handle-notification :before
            (lambda (_server method &rest params)
              (when (eq method 'textDocument/publishDiagnostics)
                (push (plist-get params :diagnostics) kora-published))))

(defun kora-wait (predicate seconds)
  (let ((deadline (+ (float-time) seconds)))
    (while (and (not (funcall predicate)) (< (float-time) deadline))
      (accept-process-output nil 0.05))
    (funcall predicate)))

(find-file kora-script)
(unless (eq major-mode 'krs-mode) (kora-fail "the script is not in krs-mode"))
(apply #'eglot (eglot--guess-contact))
(unless (kora-wait (lambda () kora-published) 10) (kora-fail "no diagnostics arrived"))

(let ((found nil))
  (seq-doseq (d (car kora-published))
    (when (equal (plist-get d :message) "Undefined symbol 'NOTHING'.")
      (let* ((range (plist-get d :range))
             (start (plist-get range :start))
             (end (plist-get range :end)))
        (unless (and (= (plist-get start :line) 2) (= (plist-get start :character) 4)
                     (= (plist-get end :character) 11))
          (kora-fail "the diagnostic is at %S" range))
        (unless (= (plist-get d :severity) 1) (kora-fail "the diagnostic is no error"))
        (setq found t))))
  (unless found (kora-fail "no diagnostic for NOTHING: %S" (car kora-published))))

(defun kora-ask (method line character)
  (jsonrpc-request (eglot-current-server) method
                   `(:textDocument (:uri ,(eglot--path-to-uri kora-script))
                     :position (:line ,line :character ,character))))

;; Completion after "Curs" on line 3.
(let* ((reply (kora-ask :textDocument/completion 3 8))
       (items (if (vectorp reply) reply (plist-get reply :items)))
       (labels (mapcar (lambda (item) (plist-get item :label)) items)))
  (unless (member "CursorUp" labels) (kora-fail "CursorUp is not among %d items" (length labels)))
  (when (member "PageUp" labels) (kora-fail "PageUp does not begin with Curs")))

;; The definition of the macro used on line 1.
(let* ((reply (kora-ask :textDocument/definition 1 14))
       (location (if (vectorp reply) (aref reply 0) reply))
       (start (plist-get (plist-get location :range) :start)))
  (unless (and (= (plist-get start :line) 0) (= (plist-get start :character) 6))
    (kora-fail "the definition is %S" location)))

;; The protocol's end by hand: eglot-shutdown kills the process at once,
;; which would hide the exit code.
(let* ((server (eglot-current-server))
       (process (jsonrpc--process server)))
  (jsonrpc-request server :shutdown nil)
  (jsonrpc-notify server :exit nil)
  (unless (kora-wait (lambda () (not (process-live-p process))) 5) (kora-fail "the server did not exit"))
  (unless (= (process-exit-status process) 0)
    (kora-fail "the server exited with %d" (process-exit-status process))))
(princ "emacs: diagnostics, completion and definition as expected\n")
(kill-emacs 0)
