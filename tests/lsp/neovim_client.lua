-- SPDX-License-Identifier: MIT
-- Neovim's own language client drives kora-lsp: open a script with errors,
-- check the published diagnostics, complete a command name and find a
-- macro's definition. Exits 0 when everything holds, 1 with the reason.
local server = os.getenv('KORA_LSP')
local script = os.getenv('KORA_SCRIPT')

local function fail(reason)
  io.stderr:write('FAIL: ' .. reason .. '\n')
  os.exit(1)
end

vim.cmd('edit ' .. vim.fn.fnameescape(script))
local buf = vim.api.nvim_get_current_buf()

local exit_code
local start = vim.lsp.start or vim.lsp.start_client  -- vim.lsp.start came with 0.8
local config = {
  name = 'kora-lsp',
  cmd = { server },
  root_dir = vim.fn.fnamemodify(script, ':h'),
  on_exit = function(code) exit_code = code end,
}
local id
if vim.lsp.start then
  id = vim.lsp.start(config, { bufnr = buf })
else
  id = vim.lsp.start_client(config)
  vim.lsp.buf_attach_client(buf, id)
end
if not id then fail('the client did not start') end
local client = vim.lsp.get_client_by_id(id)

if not vim.wait(10000, function() return #vim.diagnostic.get(buf) > 0 end, 20) then
  fail('no diagnostics arrived')
end
local found = false
for _, d in ipairs(vim.diagnostic.get(buf)) do
  if d.message == "Undefined symbol 'NOTHING'." then
    if d.lnum ~= 2 or d.col ~= 4 or d.end_col ~= 11 then
      fail(string.format('the diagnostic is at %d:%d-%d, not 2:4-11', d.lnum, d.col, d.end_col))
    end
    if d.severity ~= vim.diagnostic.severity.ERROR then fail('the diagnostic is no error') end
    found = true
  end
end
if not found then fail('no diagnostic for NOTHING: ' .. vim.inspect(vim.diagnostic.get(buf))) end

local uri = vim.uri_from_bufnr(buf)
local function ask(method, line, character)
  local replies = vim.lsp.buf_request_sync(buf, method,
    { textDocument = { uri = uri }, position = { line = line, character = character } }, 5000)
  if not replies or not replies[id] then fail('no answer to ' .. method) end
  if replies[id].err then fail(method .. ': ' .. vim.inspect(replies[id].err)) end
  return replies[id].result
end

-- Completion after "Curs" on line 5.
local completion = ask('textDocument/completion', 5, 8)
local items = completion.items or completion
local labels = {}
for _, item in ipairs(items) do labels[item.label] = true end
if not labels['CursorUp'] then fail('CursorUp is not among ' .. #items .. ' items') end
if labels['PageUp'] then fail('PageUp does not begin with Curs') end

-- The definition of the macro used on line 1.
local definition = ask('textDocument/definition', 1, 14)
if definition[1] then definition = definition[1] end
if definition.uri ~= uri or definition.range.start.line ~= 0 or definition.range.start.character ~= 6 then
  fail('the definition is ' .. vim.inspect(definition))
end

local function request(method, params)
  local replies = vim.lsp.buf_request_sync(buf, method, params, 5000)
  if not replies or not replies[id] then fail('no answer to ' .. method) end
  if replies[id].err then fail(method .. ': ' .. vim.inspect(replies[id].err)) end
  return replies[id].result
end
local function has_diagnostic(message, line)
  for _, d in ipairs(vim.diagnostic.get(buf)) do
    if d.message == message and (line == nil or d.lnum == line) then return true end
  end
  return false
end

-- Line 3 lacks its ";": the compiler inserts it before "d" on line 4 and
-- reads the use of the macro there.
if not has_diagnostic("Expected ';'.", 4) then fail('no repaired error on line 4') end
definition = ask('textDocument/definition', 4, 5)
if definition[1] then definition = definition[1] end
if definition.range.start.line ~= 0 or definition.range.start.character ~= 6 then
  fail('after the error the definition is ' .. vim.inspect(definition))
end
local hover = ask('textDocument/hover', 4, 5)
if not hover or not hover.contents.value:find('macro', 1, true) then
  fail('the hover after the error is ' .. vim.inspect(hover))
end

-- The quick fix for it, applied: the error goes.
local actions = request('textDocument/codeAction', {
  textDocument = { uri = uri },
  range = { start = { line = 4, character = 0 }, ['end'] = { line = 4, character = 1 } },
  context = { diagnostics = {} },
})
local fix
for _, action in ipairs(actions or {}) do
  if action.title == "Insert ';'" then fix = action end
end
if not fix then fail('no quick fix: ' .. vim.inspect(actions)) end
vim.lsp.util.apply_workspace_edit(fix.edit, client.offset_encoding or 'utf-16')
if vim.api.nvim_buf_get_lines(buf, 3, 4, true)[1] ~= 'c : CursorUp;' then
  fail('the fix gave ' .. vim.api.nvim_buf_get_lines(buf, 3, 4, true)[1])
end
if not vim.wait(10000, function() return not has_diagnostic("Expected ';'.", 4) end, 20) then
  fail('the repaired error is still reported')
end
if not has_diagnostic("Undefined symbol 'NOTHING'.", 2) then fail('the other error went too') end

-- Rename the macro from its use: definition and uses change.
local edit = request('textDocument/rename', {
  textDocument = { uri = uri }, position = { line = 4, character = 5 }, newName = 'mark2' })
vim.lsp.util.apply_workspace_edit(edit, client.offset_encoding or 'utf-16')
local lines = vim.api.nvim_buf_get_lines(buf, 0, 5, true)
if lines[1] ~= 'MACRO mark2 SetMark(1); CursorUp END;' or lines[2] ~= 'CTRL-k + b : mark2;'
    or lines[5] ~= 'd : mark2;' then
  fail('the rename gave ' .. vim.inspect(lines))
end
vim.wait(1000, function() return false end, 20)
if has_diagnostic("Undefined symbol 'MARK2'.") then fail('the renamed macro is undefined') end

client.stop()
if not vim.wait(5000, function() return exit_code ~= nil end, 20) then fail('the server did not exit') end
if exit_code ~= 0 then fail('the server exited with ' .. exit_code) end
io.stdout:write('neovim: diagnostics, completion, definition, hover, quick fix and rename as expected\n')
os.exit(0)
