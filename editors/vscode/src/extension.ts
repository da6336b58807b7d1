// SPDX-License-Identifier: MIT
// Starts kora-lsp for the krs documents: the command from the setting
// kora.server.path (kora-lsp on PATH unless set), spoken to over its
// standard input and output.
import * as vscode from 'vscode';
import { LanguageClient, LanguageClientOptions, ServerOptions } from 'vscode-languageclient/node';

let client: LanguageClient | undefined;

export async function activate(_context: vscode.ExtensionContext): Promise<void> {
  const command = vscode.workspace.getConfiguration('kora').get<string>('server.path') || 'kora-lsp';
  const server: ServerOptions = { command, args: [] };
  const options: LanguageClientOptions = {
    documentSelector: [
      { scheme: 'file', language: 'krs' },
      { scheme: 'untitled', language: 'krs' },
    ],
    synchronize: { configurationSection: 'kora' },
  };
  client = new LanguageClient('kora-lsp', 'Kora language server', server, options);
  await client.start();
}

export async function deactivate(): Promise<void> {
  await client?.stop();
  client = undefined;
}
