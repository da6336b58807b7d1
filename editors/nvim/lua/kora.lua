-- SPDX-License-Identifier: MIT
-- kora-lsp for Neovim's own language client, on Neovim 0.7 and later.
--
--   require('kora').setup()              -- in init.lua
--   require('kora').setup({ cmd = { '/opt/kora/bin/kora-lsp' }, keys = false })
--
-- Every buffer of file type krs gets the server. Where the buffer has none
-- yet, it also gets 'omnifunc' (CTRL-X CTRL-O completes) and 'tagfunc'
-- (CTRL-] and :tag go to a definition) from the client, and, unless `keys`
-- is false, K (hover) and gd (definition) as buffer-local mappings. Neovim
-- 0.8 starts the client with vim.lsp.start, which shares one client among the
-- buffers of a directory; 0.7 has only vim.lsp.start_client, so the module
-- keeps one client per directory itself.
local M = {}

local defaults = { cmd = { 'kora-lsp' }, keys = true }
local options = defaults
local clients = {} -- directory -> client id, for Neovim 0.7

local function on_attach(_, buf)
  if vim.bo[buf].omnifunc == '' then vim.bo[buf].omnifunc = 'v:lua.vim.lsp.omnifunc' end
  if vim.bo[buf].tagfunc == '' then vim.bo[buf].tagfunc = 'v:lua.vim.lsp.tagfunc' end
  if options.keys then
    vim.keymap.set('n', 'K', vim.lsp.buf.hover, { buffer = buf, desc = 'kora-lsp: hover' })
    vim.keymap.set('n', 'gd', vim.lsp.buf.definition, { buffer = buf, desc = 'kora-lsp: definition' })
  end
end

-- Starts the server for one buffer, or attaches the buffer to the running one.
function M.attach(buf)
  if buf == nil or buf == 0 then buf = vim.api.nvim_get_current_buf() end
  local name = vim.api.nvim_buf_get_name(buf)
  local root = name ~= '' and vim.fn.fnamemodify(name, ':p:h') or vim.fn.getcwd()
  local config = { name = 'kora-lsp', cmd = options.cmd, root_dir = root, on_attach = on_attach }
  if vim.lsp.start then
    return vim.lsp.start(config, { bufnr = buf })
  end
  local id = clients[root]
  if id == nil or vim.lsp.get_client_by_id(id) == nil or vim.lsp.client_is_stopped(id) then
    id = vim.lsp.start_client(config)
    if id == nil then return nil end
    clients[root] = id
  end
  vim.lsp.buf_attach_client(buf, id)
  return id
end

-- Starts kora-lsp for every krs buffer, those already open included.
function M.setup(opts)
  options = vim.tbl_extend('force', defaults, opts or {})
  local group = vim.api.nvim_create_augroup('kora_lsp', { clear = true })
  vim.api.nvim_create_autocmd('FileType', {
    group = group,
    pattern = 'krs',
    callback = function(args) M.attach(args.buf) end,
  })
  for _, buf in ipairs(vim.api.nvim_list_bufs()) do
    if vim.api.nvim_buf_is_loaded(buf) and vim.bo[buf].filetype == 'krs' then M.attach(buf) end
  end
end

return M
