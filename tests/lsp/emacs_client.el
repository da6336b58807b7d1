;;; emacs_client.el --- Emacs' eglot drives kora-lsp -*- lexical-binding: t -*-
;; SPDX-License-Identifier: MIT
;; Opens a script with errors, checks the published diagnostics, completes
;; a command name, finds a macro's definition, asks for the definition and
;; hover after a repaired error, applies its quick fix and renames the
;; macro; exits 0 when everything holds, 1 with the reason.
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

;; Completion after "Curs" on line 5.
(let* ((reply (kora-ask :textDocument/completion 5 8))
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

(defun kora-has-diagnostic (message line)
  (seq-some (lambda (d)
              (and (equal (plist-get d :message) message)
                   (or (null line)
                       (= (plist-get (plist-get (plist-get d :range) :start) :line) line))))
            (car kora-published)))

(defun kora-apply (edits)
  "Applies a document's text edits, the last first (the script is ASCII)."
  (let ((sorted (sort (append edits nil)
                      (lambda (a b)
                        (let ((x (plist-get (plist-get a :range) :start))
                              (y (plist-get (plist-get b :range) :start)))
                          (or (> (plist-get x :line) (plist-get y :line))
                              (and (= (plist-get x :line) (plist-get y :line))
                                   (> (plist-get x :character) (plist-get y :character)))))))))
    (dolist (edit sorted)
      (let* ((range (plist-get edit :range))
             (point-of (lambda (p)
                         (save-excursion
                           (goto-char (point-min))
                           (forward-line (plist-get p :line))
                           (forward-char (plist-get p :character))
                           (point))))
             (from (funcall point-of (plist-get range :start)))
             (to (funcall point-of (plist-get range :end))))
        (delete-region from to)
        (goto-char from)
        (insert (plist-get edit :newText))))))

(defun kora-line (n)
  (save-excursion
    (goto-char (point-min))
    (forward-line n)
    (buffer-substring-no-properties (line-beginning-position) (line-end-position))))

;; Line 3 lacks its ";": the compiler inserts it before "d" on line 4 and
;; reads the use of the macro there.
(unless (kora-has-diagnostic "Expected ';'." 4) (kora-fail "no repaired error on line 4"))
(let* ((reply (kora-ask :textDocument/definition 4 5))
       (location (if (vectorp reply) (aref reply 0) reply))
       (start (plist-get (plist-get location :range) :start)))
  (unless (and (= (plist-get start :line) 0) (= (plist-get start :character) 6))
    (kora-fail "after the error the definition is %S" location)))
(let* ((reply (kora-ask :textDocument/hover 4 5))
       (value (plist-get (plist-get reply :contents) :value)))
  (unless (and value (string-match-p "macro" value))
    (kora-fail "the hover after the error is %S" reply)))

;; The quick fix for it, applied: the error goes.
(let* ((uri (eglot--path-to-uri kora-script))
       (actions (jsonrpc-request (eglot-current-server) :textDocument/codeAction
                                 `(:textDocument (:uri ,uri)
                                   :range (:start (:line 4 :character 0) :end (:line 4 :character 1))
                                   :context (:diagnostics []))))
       (fix (seq-find (lambda (a) (equal (plist-get a :title) "Insert ';'")) actions)))
  (unless fix (kora-fail "no quick fix: %S" actions))
  (setq kora-published nil)
  (kora-apply (plist-get (plist-get (plist-get fix :edit) :changes) (intern (concat ":" uri))))
  (unless (equal (kora-line 3) "c : CursorUp;") (kora-fail "the fix gave %S" (kora-line 3)))
  (eglot--signal-textDocument/didChange)
  (unless (kora-wait (lambda () kora-published) 10) (kora-fail "no diagnostics after the fix"))
  (when (kora-has-diagnostic "Expected ';'." 4) (kora-fail "the repaired error is still reported"))
  (unless (kora-has-diagnostic "Undefined symbol 'NOTHING'." 2) (kora-fail "the other error went too")))

;; Rename the macro from its use: definition and uses change.
(let* ((uri (eglot--path-to-uri kora-script))
       (edit (jsonrpc-request (eglot-current-server) :textDocument/rename
                              `(:textDocument (:uri ,uri) :position (:line 4 :character 5)
                                :newName "mark2"))))
  (setq kora-published nil)
  (kora-apply (plist-get (plist-get edit :changes) (intern (concat ":" uri))))
  (unless (and (equal (kora-line 0) "MACRO mark2 SetMark(1); CursorUp END;")
               (equal (kora-line 1) "CTRL-k + b : mark2;")
               (equal (kora-line 4) "d : mark2;"))
    (kora-fail "the rename gave %S" (buffer-string)))
  (eglot--signal-textDocument/didChange)
  (unless (kora-wait (lambda () kora-published) 10) (kora-fail "no diagnostics after the rename"))
  (when (kora-has-diagnostic "Undefined symbol 'MARK2'." nil) (kora-fail "the renamed macro is undefined")))

;; The protocol's end by hand: eglot-shutdown kills the process at once,
;; which would hide the exit code.
(let* ((server (eglot-current-server))
       (process (jsonrpc--process server)))
  (jsonrpc-request server :shutdown nil)
  (jsonrpc-notify server :exit nil)
  (unless (kora-wait (lambda () (not (process-live-p process))) 5) (kora-fail "the server did not exit"))
  (unless (= (process-exit-status process) 0)
    (kora-fail "the server exited with %d" (process-exit-status process))))
(princ "emacs: diagnostics, completion, definition, hover, quick fix and rename as expected\n")
(kill-emacs 0)
