-- SPDX-License-Identifier: MIT
-- Neovim after an init.lua made of a document's snippet, with Other.Krs
-- (one error, on line 2) open: the buffer is a krs buffer, kora-lsp is
-- attached and its diagnostic arrives. The kit's module (form nvim) also
-- gives 'omnifunc', 'tagfunc', K and gd, 'tagfunc' finds a macro's
-- definition through the server, and a second script of the directory
-- shares the client. Failures go to $REPORT.
local failures = {}
local function fail(text) table.insert(failures, text) end
local function finish()
  vim.fn.writefile(failures, os.getenv('REPORT'))
  vim.cmd(#failures == 0 and 'qall!' or 'cquit!')
end

local buf = vim.api.nvim_get_current_buf()
if vim.bo[buf].filetype ~= 'krs' then
  fail("filetype of Other.Krs: got '" .. vim.bo[buf].filetype .. "', want 'krs'")
  finish()
end

local function clients()
  local list = {}
  for _, client in pairs(vim.lsp.buf_get_clients(buf)) do table.insert(list, client) end
  return list
end
if not vim.wait(10000, function() return #clients() > 0 end, 20) then
  fail('no language client attached to the buffer')
  finish()
end
if clients()[1].name ~= 'kora-lsp' then fail('the client is ' .. clients()[1].name) end

if not vim.wait(10000, function() return #vim.diagnostic.get(buf) > 0 end, 20) then
  fail('no diagnostics arrived')
else
  local d = vim.diagnostic.get(buf)[1]
  if d.lnum ~= 1 then fail('the diagnostic is on line ' .. d.lnum .. ', not 1: ' .. d.message) end
end

if os.getenv('SNIPPET_FORM') == 'nvim' then
  if vim.bo[buf].omnifunc ~= 'v:lua.vim.lsp.omnifunc' then fail("omnifunc is '" .. vim.bo[buf].omnifunc .. "'") end
  if vim.bo[buf].tagfunc ~= 'v:lua.vim.lsp.tagfunc' then fail("tagfunc is '" .. vim.bo[buf].tagfunc .. "'") end
  for _, key in ipairs({ 'K', 'gd' }) do
    local map = vim.fn.maparg(key, 'n', false, true)
    if map.buffer ~= 1 then fail(key .. ' is not mapped in the buffer') end
  end
  -- 'tagfunc' asks the server: CTRL-] on the macro's use on line 4 finds
  -- its definition on line 3.
  vim.api.nvim_win_set_cursor(0, { 4, 5 })
  local tags = vim.lsp.tagfunc('mark', 'c')
  if type(tags) ~= 'table' or #tags == 0 then
    fail('tagfunc found no definition of mark: ' .. vim.inspect(tags))
  elseif vim.fn.fnamemodify(tags[1].filename, ':t') ~= 'Other.Krs' then
    fail('tagfunc points at ' .. vim.inspect(tags[1]))
  end

  -- A second script of the directory shares the server.
  local first = clients()[1].id
  vim.cmd('edit ' .. vim.fn.fnameescape(vim.fn.fnamemodify(vim.api.nvim_buf_get_name(buf), ':h') .. '/SECOND.KRS'))
  buf = vim.api.nvim_get_current_buf()
  if not vim.wait(5000, function() return #clients() > 0 end, 20) then
    fail('the second script got no client')
  elseif #vim.lsp.get_active_clients() ~= 1 or clients()[1].id ~= first then
    fail(#vim.lsp.get_active_clients() .. ' clients run for two scripts of one directory')
  end
end
finish()
