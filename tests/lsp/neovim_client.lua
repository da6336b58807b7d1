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

-- Completion after "Curs" on line 3.
local completion = ask('textDocument/completion', 3, 8)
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

client.stop()
if not vim.wait(5000, function() return exit_code ~= nil end, 20) then fail('the server did not exit') end
if exit_code ~= 0 then fail('the server exited with ' .. exit_code) end
io.stdout:write('neovim: diagnostics, completion and definition as expected\n')
os.exit(0)
