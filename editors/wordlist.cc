// SPDX-License-Identifier: MIT
// kora_words: the words of the script language as the compiler's own tables
// hold them, for the editor files (and anything else that must not keep a
// copy that can drift).
//
//   kora_words                      one "kind word" line per word
//   kora_words fill TEMPLATE OUT    TEMPLATE with each @LIST@ token filled
//
// In a template, a token (a run of non-blanks) holding @LIST@ stands for the
// words of that list, each written as the token with the word in place of
// @LIST@. The words follow what stands before the token on its line, wrapped
// into as many lines as needed, each starting with that same lead; what
// stands after the token ends the last line. @LIST|@ stands for the words
// joined by "|" where it stands, for a regular expression's alternatives
// (the words are letters, digits and underscores, none special in one).
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "format/keycodes.h"
#include "kora/lexer.h"
#include "kora/names.h"

namespace {

struct WordList {
  const char* kind;  // in the listing
  const char* name;  // the template's @NAME@
  std::vector<std::string> words;
};

bool IsWord(const char* name) {
  if (*name == 0) return false;
  for (; *name != 0; ++name) {
    if (!kora::IsKeyLetter(static_cast<unsigned char>(*name))) return false;
  }
  return true;
}

std::vector<WordList> CompilerWords() {
  WordList keywords{"keyword", "KEYWORDS", {}};
  WordList modifiers{"modifier", "MODIFIERS", {}};
  for (int t = 0; t < kora::kTerminalCount; ++t) {
    if (!IsWord(kora::kTerminalNames[t])) continue;
    const bool modifier = t == kora::kCtrl || t == kora::kAlt || t == kora::kShift;
    (modifier ? modifiers : keywords).words.push_back(kora::kTerminalNames[t]);
  }
  WordList keys{"key", "NAMED_KEYS", {}};
  WordList function_keys{"function-key", "FUNCTION_KEYS", {}};
  for (const std::string& name : kora::KeyNameWords())
    (kora::FunctionKeyNumber(name) != 0 ? function_keys : keys).words.push_back(name);
  WordList editor{"editor-command", "EDITOR_COMMANDS", {}};
  WordList environment{"environment-command", "ENVIRONMENT_COMMANDS", {}};
  for (const kora::CommandRow& row : kora::kCommandTable) {
    (row.kind == kora::SymbolKind::EditorCommand ? editor : environment).words.push_back(row.name);
  }
  return {keywords, modifiers, keys, function_keys, editor, environment};
}

constexpr std::size_t kLineWidth = 78;

// The line with every @LIST|@ replaced by the list's words joined by "|".
std::string FillAlternatives(std::string line, const std::vector<WordList>& lists) {
  for (const WordList& list : lists) {
    const std::string mark = std::string("@") + list.name + "|@";
    std::string joined;
    for (const std::string& word : list.words) joined += (joined.empty() ? "" : "|") + word;
    for (std::size_t at = line.find(mark); at != std::string::npos; at = line.find(mark, at + joined.size()))
      line.replace(at, mark.size(), joined);
  }
  return line;
}

// One template line, with the words of the list it names laid out, or the
// line itself when it names none.
void FillLine(const std::string& template_line, const std::vector<WordList>& lists, std::string& out) {
  const std::string line = FillAlternatives(template_line, lists);
  for (const WordList& list : lists) {
    const std::string mark = std::string("@") + list.name + "@";
    const std::size_t at = line.find(mark);
    if (at == std::string::npos) continue;
    std::size_t start = line.find_last_of(" \t", at);
    start = start == std::string::npos ? 0 : start + 1;
    std::size_t end = line.find_first_of(" \t", at);
    if (end == std::string::npos) end = line.size();
    const std::string lead = line.substr(0, start);
    const std::string before = line.substr(start, at - start);
    const std::string after = line.substr(at + mark.size(), end - at - mark.size());
    std::string current = lead;
    bool empty = true;
    for (const std::string& word : list.words) {
      const std::string item = before + word + after;
      if (!empty && current.size() + 1 + item.size() > kLineWidth) {
        out += current + "\n";
        current = lead;
        empty = true;
      }
      current += (empty ? "" : " ") + item;
      empty = false;
    }
    out += current + line.substr(end) + "\n";
    return;
  }
  out += line + "\n";
}

int Fill(const char* template_path, const char* out_path) {
  std::ifstream in(template_path);
  if (!in) {
    std::fprintf(stderr, "kora_words: cannot read %s\n", template_path);
    return 1;
  }
  const std::vector<WordList> lists = CompilerWords();
  std::string text;
  std::string line;
  while (std::getline(in, line)) FillLine(line, lists, text);
  std::ofstream out(out_path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) {
    std::fprintf(stderr, "kora_words: cannot write %s\n", out_path);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "fill") return Fill(argv[2], argv[3]);
  if (argc != 1) {
    std::fputs("usage: kora_words [fill TEMPLATE OUTPUT]\n", stderr);
    return 2;
  }
  std::string listing;
  for (const WordList& list : CompilerWords()) {
    for (const std::string& word : list.words)
      listing += std::string(list.kind) + " " + word + "\n";
  }
  std::fwrite(listing.data(), 1, listing.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
