// SPDX-License-Identifier: MIT
#include "krb_html.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/ascii.h"
#include "format/keycodes.h"

namespace krbdump {

namespace {

// One key of the drawn keyboard. A legend that is a key token of the
// script language shows that key; any other legend (a modifier, a
// character that is no key) is drawn for orientation only.
struct Cap {
  // Drawn in the lower half of a two-legend key, or alone. It is legend 0 in Places() and Slot().
  const char* lower;
  const char* upper;      // the second legend of a two-legend key, or none
  int row;                // 1 to 6
  int column;             // first grid column, in quarter key widths
  int width;              // in quarter key widths
  std::uint8_t modifier;  // the modifier a modifier key holds, else 0
};

// A PC keyboard: the main block in columns 1 to 60, the cursor block in 63
// to 74 and the keypad keys that have names of their own in 77 to 80.
constexpr Cap kCaps[] = {
    {"esc", nullptr, 1, 1, 4, 0},
    {"F1", nullptr, 1, 9, 4, 0},
    {"F2", nullptr, 1, 13, 4, 0},
    {"F3", nullptr, 1, 17, 4, 0},
    {"F4", nullptr, 1, 21, 4, 0},
    {"F5", nullptr, 1, 27, 4, 0},
    {"F6", nullptr, 1, 31, 4, 0},
    {"F7", nullptr, 1, 35, 4, 0},
    {"F8", nullptr, 1, 39, 4, 0},
    {"F9", nullptr, 1, 45, 4, 0},
    {"F10", nullptr, 1, 49, 4, 0},
    {"F11", nullptr, 1, 53, 4, 0},
    {"F12", nullptr, 1, 57, 4, 0},
    {"prtsc", nullptr, 1, 63, 4, 0},

    {"`", "~", 2, 1, 4, 0},
    {"1", "!", 2, 5, 4, 0},
    {"2", "@", 2, 9, 4, 0},
    {"3", "#", 2, 13, 4, 0},
    {"4", "$", 2, 17, 4, 0},
    {"5", "%", 2, 21, 4, 0},
    {"6", "^", 2, 25, 4, 0},
    {"7", "&", 2, 29, 4, 0},
    {"8", "*", 2, 33, 4, 0},
    {"9", "(", 2, 37, 4, 0},
    {"0", ")", 2, 41, 4, 0},
    {"-", "_", 2, 45, 4, 0},
    {"=", "+", 2, 49, 4, 0},
    {"bksp", nullptr, 2, 53, 8, 0},
    {"ins", nullptr, 2, 63, 4, 0},
    {"home", nullptr, 2, 67, 4, 0},
    {"pgup", nullptr, 2, 71, 4, 0},
    {"star", nullptr, 2, 77, 4, 0},

    {"tab", nullptr, 3, 1, 6, 0},
    {"q", nullptr, 3, 7, 4, 0},
    {"w", nullptr, 3, 11, 4, 0},
    {"e", nullptr, 3, 15, 4, 0},
    {"r", nullptr, 3, 19, 4, 0},
    {"t", nullptr, 3, 23, 4, 0},
    {"y", nullptr, 3, 27, 4, 0},
    {"u", nullptr, 3, 31, 4, 0},
    {"i", nullptr, 3, 35, 4, 0},
    {"o", nullptr, 3, 39, 4, 0},
    {"p", nullptr, 3, 43, 4, 0},
    {"[", "{", 3, 47, 4, 0},
    {"]", "}", 3, 51, 4, 0},
    {"\\", "|", 3, 55, 6, 0},
    {"del", nullptr, 3, 63, 4, 0},
    {"end", nullptr, 3, 67, 4, 0},
    {"pgdn", nullptr, 3, 71, 4, 0},
    {"minus", nullptr, 3, 77, 4, 0},

    {"Caps", nullptr, 4, 1, 7, 0},
    {"a", nullptr, 4, 8, 4, 0},
    {"s", nullptr, 4, 12, 4, 0},
    {"d", nullptr, 4, 16, 4, 0},
    {"f", nullptr, 4, 20, 4, 0},
    {"g", nullptr, 4, 24, 4, 0},
    {"h", nullptr, 4, 28, 4, 0},
    {"j", nullptr, 4, 32, 4, 0},
    {"k", nullptr, 4, 36, 4, 0},
    {"l", nullptr, 4, 40, 4, 0},
    {";", ":", 4, 44, 4, 0},
    {"'", "\"", 4, 48, 4, 0},
    {"enter", nullptr, 4, 52, 9, 0},
    {"plus", nullptr, 4, 77, 4, 0},

    {"Shift", nullptr, 5, 1, 9, kora::kShiftModifier},
    {"z", nullptr, 5, 10, 4, 0},
    {"x", nullptr, 5, 14, 4, 0},
    {"c", nullptr, 5, 18, 4, 0},
    {"v", nullptr, 5, 22, 4, 0},
    {"b", nullptr, 5, 26, 4, 0},
    {"n", nullptr, 5, 30, 4, 0},
    {"m", nullptr, 5, 34, 4, 0},
    {",", "<", 5, 38, 4, 0},
    {".", ">", 5, 42, 4, 0},
    {"/", "?", 5, 46, 4, 0},
    {"Shift", nullptr, 5, 50, 11, kora::kShiftModifier},
    {"upar", nullptr, 5, 67, 4, 0},

    {"Ctrl", nullptr, 6, 1, 6, kora::kCtrlModifier},
    {"Alt", nullptr, 6, 7, 6, kora::kAltModifier},
    {"space", nullptr, 6, 13, 36, 0},
    {"Alt", nullptr, 6, 49, 6, kora::kAltModifier},
    {"Ctrl", nullptr, 6, 55, 6, kora::kCtrlModifier},
    {"lfar", nullptr, 6, 63, 4, 0},
    {"dnar", nullptr, 6, 67, 4, 0},
    {"rgar", nullptr, 6, 71, 4, 0},
};
// An int, to match Place::cap, where -1 means no key.
constexpr int kCapCount = static_cast<int>(sizeof kCaps / sizeof kCaps[0]);

// Accepts null, so callers can pass the missing upper legend of a one-legend key without a test.
// The match is exact, including case, which is why a drawn word such as "Shift" has to differ from
// a token if it is to stay without a slot.
bool IsKeyToken(const char* legend) {
  const std::vector<std::string>& tokens = KeyTokens();
  return legend != nullptr && std::find(tokens.begin(), tokens.end(), legend) != tokens.end();
}

// Where a code is drawn: its layer, its key and which legend.
struct Place {
  // Mask, cap and legend together name one slot of one drawn layer. Slot() compares all three to
  // decide whether it is the home of a code.
  std::uint8_t mask = 0;
  int cap = -1;  // -1: nowhere
  int legend = 0;
};

// Maps a key code to the one slot where it is drawn. The list is built on the first call and
// shared afterwards. It has 65536 entries, one for each 16-bit value, so a code can index it
// without a range check.
const std::vector<Place>& Places() {
  static const std::vector<Place> places = [] {
    // A code is drawn where the dump's spelling of it lies; one spelled
    // without a key of its own ("A" is SHIFT-a) at the first legend that
    // reaches it.
    std::vector<Place> list(65536);
    // Two passes over the same slots. The first takes just the slots whose modifiers and legend
    // are exactly the code's spelling; the second gives the codes still without a place to the
    // first slot that yields them. In a single pass, an early slot could take a code from the slot
    // that carries its real name.
    for (bool spelled : {true, false}) {
      for (std::uint8_t mask : kModifierSets) {
        for (int cap = 0; cap < kCapCount; ++cap) {
          const char* legends[2] = {kCaps[cap].lower, kCaps[cap].upper};
          for (int legend = 0; legend < 2; ++legend) {
            // Skips null and orientation-only legends, so they are not passed on to KeyCodeOfText.
            if (!IsKeyToken(legends[legend])) continue;
            const std::uint16_t code = kora::KeyCodeOfText(legends[legend], mask);
            if (spelled && SpellKey(code) != ModifierPrefix(mask) + legends[legend]) continue;
            // The first slot found keeps the code. Ties therefore depend on the order of
            // kModifierSets, then of kCaps, then lower before upper legend, and reordering those
            // can move keys on the page.
            if (list[code].cap < 0) list[code] = Place{mask, cap, legend};
          }
        }
      }
    }
    return list;
  }();
  return places;
}

// Makes raw text fit for both element content and quoted attributes, as it replaces both kinds of
// quote as well. It must be applied exactly once: a second pass would turn "&lt;" into "&amp;lt;".
std::string Escape(std::string_view text) {
  std::string out;
  // Read as unsigned, so bytes from 0x80 up are not taken for control characters below 0x20; UTF-8
  // text passes unchanged.
  for (unsigned char ch : text) {
    switch (ch) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        // Control characters become "?", tabs and line breaks included, so the result stays on one
        // line.
        out += ch < 0x20 || ch == 0x7F ? '?' : static_cast<char>(ch);
        break;
    }
  }
  return out;
}

// A code without a spelling is shown by its number: 65000, if it had none, would read "<65000>".
// The brackets are raw text, so callers have to escape the result.
std::string KeyText(std::uint16_t code) {
  std::string key = SpellKey(code);
  return key.empty() ? "<" + std::to_string(code) + ">" : key;
}

// The plain layer needs words of its own because its prefix would add nothing in front of "key".
std::string LayerName(std::uint8_t mask) {
  return mask == 0 ? "plain keys" : ModifierPrefix(mask) + "key";
}

// The list groups of a table: one per set of modifiers, in the order of
// kModifierSets, then the keys no script can write.
constexpr int kLayerCount = static_cast<int>(std::size(kModifierSets));
// One past the last modifier set, so this group must not be used as an index into kModifierSets.
// GroupName and Table both test for it first.
constexpr int kUnwritableGroup = kLayerCount;
constexpr int kGroupCount = kLayerCount + 1;

std::string GroupName(int group) {
  return group == kUnwritableGroup ? "keys no script can write" : LayerName(kModifierSets[group]);
}

// The group of a key: the layer it is drawn in, or for a key without a
// place the longest set of modifiers its spelling starts with.
int GroupOf(std::uint16_t code) {
  // The drawn place decides first, so that a key's row is listed below the keyboard that shows it.
  const Place& place = Places()[code];
  if (place.cap >= 0) {
    // The search succeeds because Places() takes its masks from kModifierSets; the distance is the
    // group's number.
    return static_cast<int>(
        std::find(std::begin(kModifierSets), std::end(kModifierSets), place.mask) -
        std::begin(kModifierSets));
  }
  const std::string spelled = SpellKey(code);
  if (spelled.empty()) return kUnwritableGroup;
  int group = 0;
  // The longest match wins whatever the order of the sets. If one prefix begins with another, a
  // spelling that starts with the longer one also starts with the shorter, and the first match
  // could be the wrong group.
  std::size_t longest = 0;
  for (int g = 1; g < kLayerCount; ++g) {
    const std::string prefix = ModifierPrefix(kModifierSets[g]);
    // The spelling must be longer than the prefix, so that a key is left after it. Without a match
    // the key stays in group 0.
    if (prefix.size() > longest && spelled.size() > prefix.size() &&
        spelled.compare(0, prefix.size(), prefix) == 0) {
      group = g;
      longest = prefix.size();
    }
  }
  return group;
}

// A code's calls as plain text and as marked-up items, separated as in a
// BEGIN block.
std::string CallsText(const std::vector<Call>& calls) {
  // Two calls a and b give "a; b", and no calls give an empty string. Index() also uses this text
  // as the identity of a macro, so a change of format changes what is grouped there.
  std::string text;
  for (const Call& call : calls) text += (text.empty() ? "" : "; ") + CallText(call);
  return text;
}

// Calls are escaped one by one and the separator stays outside the code elements. The result is
// markup and must not be escaped again.
std::string CallsHtml(const std::vector<Call>& calls) {
  std::string out;
  for (std::size_t i = 0; i < calls.size(); ++i)
    out += (i ? "; " : "") + std::string("<code class=\"call\">") + Escape(CallText(calls[i])) +
           "</code>";
  return out;
}

// The arrow between a key and what it does; a screen reader says `words`.
std::string Arrow(const char* words) {
  // `words` goes into the markup as it is, so it must be plain text without special characters, as
  // the literals "runs" and "leads to" are.
  return std::string(
             "<span class=\"to\"><span aria-hidden=\"true\">\u2192</span><span "
             "class=\"sr\">") +
         words + "</span></span>";
}

// Light and dark colours meet 4.5:1 for all text and 3:1 for the keys' edges. A bound key is
// filled, a prefix key filled in another colour, a free key only outlined. Under 700 px the lists
// replace the keyboards, which a link brings back; the print has the lists only, one table to a
// page.
constexpr char kStyle[] = R"(:root {
  color-scheme: light dark;
  --page: #f4f5f7; --text: #1c2128; --muted: #4a525e; --edge: #848d99; --link: #0b4fb3;
  --bound: #d3e3ff; --bound-edge: #2a64c8; --prefix: #ffdcaa; --prefix-edge: #b35f00;
  --none: #e3e6ea; --taken: #e6eaf0; --held: #c7d0dc; --badge: #2a5cb4; --on-badge: #ffffff;
  --focus: #0b57d0; --tip: #1c2128; --on-tip: #f4f5f7;
}
@media (prefers-color-scheme: dark) {
  :root {
    --page: #14171c; --text: #e2e6ec; --muted: #a5aebb; --edge: #687282; --link: #9cc2ff;
    --bound: #1d375f; --bound-edge: #6fa1ff; --prefix: #583a12; --prefix-edge: #f0a43a;
    --none: #1d2127; --taken: #262c35; --held: #434d5b; --badge: #9cc2ff; --on-badge: #0b1a33;
    --focus: #9cc2ff; --tip: #e2e6ec; --on-tip: #14171c;
  }
}
* { box-sizing: border-box; }
body { margin: 0; padding: 1.5em; background: var(--page); color: var(--text); font: 14px/1.4 system-ui, sans-serif; }
h1 { font-size: 1.5em; margin: 0 0 .2em; }
h2 { font-size: 1.25em; margin: 1.8em 0 .3em; }
h3 { font-size: 1.05em; margin: 1.2em 0 .4em; }
a { color: var(--link); }
kbd, code { font-family: ui-monospace, monospace; }
.sr { position: absolute; width: 1px; height: 1px; margin: -1px; padding: 0; border: 0; overflow: hidden;
  clip-path: inset(50%); white-space: nowrap; }
.legend-row span { display: inline-block; padding: 0 .6em; margin: .15em .4em .15em 0; border-radius: 4px; border: 1px solid var(--edge); }
nav { display: flex; flex-wrap: wrap; gap: .3em 1em; margin: 1em 0; }
.drawing { position: relative; max-width: 1200px; }
.keyboard { display: grid; grid-template-columns: repeat(80, minmax(0, 1fr)); grid-template-rows: repeat(6, 3.2em); gap: 3px; }
.cap { display: flex; flex-direction: column; min-width: 0; overflow: hidden; border: 1px solid var(--edge); border-radius: 5px; }
.cap.mod { background: var(--none); color: var(--muted); justify-content: center; padding-left: 5px; font-size: .85em; }
.cap.mod.held { background: var(--held); color: var(--text); font-weight: 600; }
.slot { display: block; flex: 1 1 0; min-height: 0; padding: 1px 4px; overflow: hidden; white-space: nowrap;
  text-overflow: ellipsis; color: inherit; text-decoration: none; }
.slot + .slot { border-top: 1px solid var(--edge); }
a.slot { scroll-margin: 4em 0 7em; }
a.slot:hover, a.slot:focus { outline: 3px solid var(--focus); outline-offset: -3px; }
.key { font-weight: 600; font-size: .85em; }
.cmd { display: block; font-size: .75em; overflow: hidden; text-overflow: ellipsis; }
.two .cmd { display: inline; margin-left: .35em; }
.forms { font-size: .75em; margin-left: .3em; padding: 0 .25em; border-radius: 3px; background: var(--badge); color: var(--on-badge); }
.bound { background: var(--bound); box-shadow: inset 4px 0 var(--bound-edge); }
.prefix { background: var(--prefix); box-shadow: inset 4px 0 var(--prefix-edge); }
.free { color: var(--muted); }
.free .key { font-weight: 400; }
.taken { background: var(--taken); color: var(--muted); }
.none { background: var(--none); color: var(--muted); }
.tip { display: none; }
a.slot:hover .tip, a.slot:focus .tip { display: block; position: fixed; z-index: 1; left: 1rem; right: 1rem; bottom: 1rem;
  max-width: 60rem; margin: 0 auto; padding: .6em 1em; border-radius: 6px; background: var(--tip); color: var(--on-tip);
  font-size: 1rem; white-space: normal; overflow-wrap: anywhere; box-shadow: 0 2px 10px rgb(0 0 0 / .4); }
.tip kbd { font-weight: 700; }
.rows { list-style: none; margin: .7em 0 0; padding: 0; columns: 22em; column-gap: 2.5em; }
.rows > li { break-inside: avoid; padding: .15em .3em; border-radius: 4px; overflow-wrap: anywhere; }
.rows > li:has(> .keys:target) { background: var(--bound); box-shadow: inset 4px 0 var(--bound-edge); }
.keys { font-weight: 700; }
.to { color: var(--muted); margin: 0 .4em; }
.note { color: var(--muted); margin-left: .4em; }
.index { padding-left: 1.2em; columns: 24em; column-gap: 2.5em; }
.index li { break-inside: avoid; margin: .15em 0; overflow-wrap: anywhere; }
.index .name { font-weight: 600; margin-right: .4em; }
.show-link, .hide-link { display: none; }
@media (min-width: 1500px) {
  .layer { display: grid; grid-template-columns: minmax(0, 1200px) minmax(18em, 1fr); column-gap: 2em; align-items: start; }
  .layer h3 { grid-column: 1 / -1; }
  .layer .rows { grid-column: 2; margin: 0; columns: auto; }
  .layer:not(:has(.drawing)) .rows { grid-column: 1 / -1; columns: 22em; }
}
@media (max-width: 699.98px) {
  body { padding: 1em; }
  .drawing { display: none; }
  .show-link { display: block; }
  .layers:target .drawing { display: block; overflow-x: auto; }
  .layers:target .keyboard { min-width: 52em; }
  .layers:target .show-link { display: none; }
  .layers:target .hide-link { display: block; }
}
@page { margin: 15mm; }
@media print {
  :root { --page: #ffffff; --text: #000000; --muted: #000000; --link: #000000; }
  body { padding: 0; font-size: 10pt; }
  nav, .legend-row, .drawing, .show-link, .hide-link, .tip { display: none !important; }
  main > section + section { break-before: page; }
  h2, h3 { break-after: avoid; }
  .rows, .index { columns: 2; }
  a { text-decoration: none; }
}
)";

// One line of a table's list: a binding, or a prefix key (entry >= 0).
struct Row {
  // Index into Page::bindings. A row sets one of the two fields and leaves the other at -1;
  // ListRow tells them apart by `entry`.
  int binding = -1;
  int entry = -1;
};

// Writes the page in two stages: the constructor works out lookups from the image, then Build and
// its helpers append markup to `out`. Tables, entries and bindings are referred to by index
// throughout. The lookups are complete before the first line is written, since a table links to
// others that come later on the page.
struct Page {
  // Held by reference, so the image must outlive the page.
  const Image& image;
  // The order is fixed once built: positions in this list are stored in binding_of and rows and
  // become the row ids in the links.
  std::vector<Binding> bindings;
  std::vector<std::unordered_map<std::uint16_t, int>> entry_of;  // per table: key code -> entry
  std::vector<std::vector<int>> binding_of;         // per table and entry: binding, or -1
  // Raw text such as "A + B", empty for table 0. It is escaped where it is written.
  std::vector<std::string> path;                    // per table: the keys that lead to it
  // Stays -1 for table 0, which has no prefix.
  std::vector<int> parent;                          // per table: the table of its prefix
  std::vector<std::vector<std::vector<Row>>> rows;  // per table and group
  // The helpers that write a part of the page append here and return nothing. Table() relies on
  // this when it swaps the buffer.
  std::string out;

  explicit Page(const Image& i) : image(i), bindings(Bindings(i)) {
    const std::size_t tables = image.tables.size();
    entry_of.resize(tables);
    binding_of.resize(tables);
    path.assign(tables, "");
    // Table 0 is the root and keeps these starting values; the last loop of the constructor fills
    // in the others.
    parent.assign(tables, -1);
    rows.assign(tables, std::vector<std::vector<Row>>(kGroupCount));
    for (std::size_t t = 0; t < tables; ++t) {
      // Stays -1 for entries that no binding covers.
      binding_of[t].assign(image.tables[t].size(), -1);
      // The chain holds the newest key first; prefix rows come oldest first.
      for (std::size_t e = image.tables[t].size(); e-- > 0;) {
        // Walking from the last entry to the first also settles duplicates: if entries 0 and 2
        // have the same key, 2 is stored first and 0 replaces it, so the lookup finds the newest.
        const KeyEntry& k = image.tables[t][e];
        entry_of[t][k.key] = static_cast<int>(e);
        if (k.sub_table >= 0)
          rows[t][static_cast<std::size_t>(GroupOf(k.key))].push_back(Row{-1, static_cast<int>(e)});
      }
    }
    for (std::size_t b = 0; b < bindings.size(); ++b) {
      const Binding& binding = bindings[b];
      // A binding with several forms owns that many neighbouring entries. With index 4 and 3
      // forms, entries 4, 5 and 6 all lead back to it.
      for (int f = 0; f < binding.forms; ++f) {
        binding_of[static_cast<std::size_t>(binding.table)]
                  [static_cast<std::size_t>(binding.index + f)] = static_cast<int>(b);
      }
      // A "^" or "@" step is listed with its lower-case letter.
      const int group = binding.forms > 1 ? 0 : GroupOf(binding.keys.back());
      // The prefix rows were added by the loop above, so in each group they come before the
      // bindings.
      rows[static_cast<std::size_t>(binding.table)][static_cast<std::size_t>(group)].push_back(
          Row{static_cast<int>(b), -1});
    }
    // Starts at 1 because table 0 has no prefix to follow.
    for (std::size_t t = 1; t < tables; ++t) {
      parent[t] = image.prefix_of[t].first;
      // The keys from the main table down to this table's prefix.
      for (std::size_t at = t; at != 0; at = static_cast<std::size_t>(image.prefix_of[at].first)) {
        // prefix_of gives the table and the entry whose key leads to this one. The walk ends when
        // it arrives at table 0, so the chain of prefixes must lead there.
        const auto [table, index] = image.prefix_of[at];
        const std::string key = KeyText(
            image.tables[static_cast<std::size_t>(table)][static_cast<std::size_t>(index)].key);
        // The walk goes upwards, so each key is put in front. For a table reached by A and then B,
        // the path is first "B" and then "A + B".
        path[t] = path[t].empty() ? key : key + " + " + path[t];
      }
    }
  }

  // Returns markup with the path already escaped, unlike Within(), whose raw text the caller has
  // to escape.
  std::string TableName(std::size_t t) const {
    return t == 0 ? "the main table" : Escape(path[t]) + " + \u2026";
  }

  // The lead-in for a key of table t: empty in the main table, otherwise its path with a trailing
  // " + ".
  std::string Within(std::size_t t) const { return t == 0 ? "" : path[t] + " + "; }

  // The keys of a binding as the script writes them, or with <n> for a key
  // no script can write.
  std::string KeysOf(const Binding& b) const {
    // A binding without a written sequence gets its text from the table's path and its last key,
    // which falls back to the number form if it has no spelling.
    if (!b.sequence.empty()) return b.sequence;
    return Within(static_cast<std::size_t>(b.table)) + KeyText(b.keys.back());
  }

  // The single source of the ids: ListRow sets them, and the drawn keys, Elsewhere() and the index
  // link to them.
  static std::string RowId(int binding) { return "b-" + std::to_string(binding); }

  // Gives text such as "table 3, 1 key" or "table 3, 12 keys". It holds no special characters, so
  // ListRow writes it without escaping.
  std::string SubTableText(int sub) const {
    const std::size_t keys = image.tables[static_cast<std::size_t>(sub)].size();
    return "table " + std::to_string(sub) + ", " + std::to_string(keys) +
           (keys == 1 ? " key" : " keys");
  }

  // The whole binding of a drawn key, shown while the key has the focus or
  // the pointer; a screen reader has it from the key's own text.
  static std::string Tip(const std::string& keys, const std::string& what) {
    // Both parts are escaped here, so callers pass raw text.
    return "<span class=\"tip\" aria-hidden=\"true\"><kbd>" + Escape(keys) + "</kbd> \u2192 " +
           Escape(what) + "</span>";
  }

  // Asks for entries whose home is in this layer. An entry that the layer could show just as an
  // alias doesn't count, so no keyboard is drawn for aliases alone.
  bool LayerUsed(std::size_t t, std::uint8_t mask) const {
    for (const KeyEntry& entry : image.tables[t]) {
      const Place& place = Places()[entry.key];
      if (place.cap >= 0 && place.mask == mask) return true;
    }
    return false;
  }

  // key = the legend, with the slot's code bound, a prefix, free or taken.
  void Slot(std::size_t t, std::uint8_t mask, int cap, int legend, const char* text) {
    // A legend that is no key token has no code to look up, so it becomes an inert slot before
    // KeyCodeOfText is called.
    if (!IsKeyToken(text)) {
      out += "<div class=\"slot none\" title=\"no key in scripts\"><span class=\"key\">" +
             Escape(text) + "</span></div>";
      return;
    }
    const std::uint16_t code = kora::KeyCodeOfText(text, mask);
    // Hidden from screen readers because the links below carry the full key sequence in a text of
    // their own.
    const std::string legend_text =
        "<span class=\"key\" aria-hidden=\"true\">" + Escape(text) + "</span>";
    const std::string written = Within(t) + KeyText(code);
    const Place& place = Places()[code];
    const auto found = entry_of[t].find(code);
    // -1 means that the table has no entry for the code, so the key is free or, as an alias, not
    // taken.
    const int entry = found == entry_of[t].end() ? -1 : found->second;
    // Several slots can give one code. Just its home in Places() becomes a link; the others say
    // which key they equal, so a binding isn't drawn as if it were several.
    if (place.cap != cap || place.legend != legend || place.mask != mask) {
      // A second way to the same code: drawn where the code belongs.
      out += "<div class=\"slot alias" + std::string(entry < 0 ? "" : " taken") + "\" title=\"" +
             Escape(ModifierPrefix(mask) + text) + " is the key " + Escape(KeyText(code)) + "\">" +
             "<span class=\"key\">" + Escape(text) +
             "</span><span class=\"cmd\">= " + Escape(KeyText(code)) + "</span></div>";
      return;
    }
    if (entry < 0) {
      out += "<div class=\"slot free\" title=\"" + Escape(written) +
             " is free\"><span class=\"key\">" + Escape(text) +
             "</span><span class=\"sr\"> free</span></div>";
      return;
    }
    const KeyEntry& k = image.tables[t][static_cast<std::size_t>(entry)];
    // Prefix keys have to return before binding_of is read: they link to a table, not to a row,
    // and may have no binding.
    if (k.sub_table >= 0) {
      const std::string leads = written + " + \u2026";
      out += "<a class=\"slot prefix\" href=\"#table-" + std::to_string(k.sub_table) +
             "\" data-prefix=\"" + Escape(written) + "\">" + legend_text + "<span class=\"sr\">" +
             Escape(written) + ", leads to </span><span class=\"cmd\">" + Escape(leads) +
             "</span>" + Tip(leads, SubTableText(k.sub_table)) + "</a>";
      return;
    }
    // Used as an index without a test for -1, so it relies on Bindings() covering the entries that
    // have no sub-table.
    const int index = binding_of[t][static_cast<std::size_t>(entry)];
    const Binding& b = bindings[static_cast<std::size_t>(index)];
    const std::string calls = CallsText(*b.calls);
    const std::string link = "<a class=\"slot " +
                             std::string(b.index != entry ? "taken" : "bound") + "\" href=\"#" +
                             RowId(index) + "\">" + legend_text;
    // The entry is a further form of its binding, not the first. For a binding at index 4 with 3
    // forms, entry 4 is drawn as bound and entries 5 and 6 as taken, all linking to the same row.
    if (b.index != entry) {
      // The label names the step that takes the key: "^" for three forms, otherwise "@", followed
      // by the binding's last key as a character.
      out += link + "<span class=\"sr\">" + Escape(written) + ", " + Escape(calls) + ", </span>" +
             "<span class=\"cmd\">by " + Escape(b.forms == 3 ? "^ " : "@ ") +
             Escape(std::string(1, static_cast<char>(b.keys.back()))) + "</span>" +
             Tip(written + " (" + KeysOf(b) + ")", calls) + "</a>";
      return;
    }
    std::string forms;
    // Only the first form carries the badge, which tells that the binding covers other keys too.
    if (b.forms > 1) {
      forms =
          "<span class=\"forms\" aria-hidden=\"true\" title=\"" +
          std::string(b.forms == 3 ? "also with Ctrl and in upper case" : "also in upper case") +
          "\">" + (b.forms == 3 ? "^" : "@") + "</span>";
    }
    out += link + forms + "<span class=\"sr\">" + Escape(KeysOf(b)) +
           ", </span><span class=\"cmd\">" + Escape(calls) + "</span>" + Tip(KeysOf(b), calls) +
           "</a>";
  }

  void Keyboard(std::size_t t, std::uint8_t mask) {
    out += "<div class=\"drawing\"><div class=\"keyboard\" role=\"group\" aria-label=\"Keyboard: " +
           (t == 0 ? std::string("main table, ") : Escape(path[t]) + " + ") +
           Escape(LayerName(mask)) + "\">\n";
    // The keys are placed by their grid area, so the order of kCaps doesn't affect the look, but
    // it is the order in which the focus moves through the links.
    for (int cap = 0; cap < kCapCount; ++cap) {
      const Cap& c = kCaps[cap];
      // The area is row / column / height / width. "tab" gives "3 / 1 / span 1 / span 6", filling
      // columns 1 to 6, so "q" follows at column 7.
      const std::string area = " style=\"grid-area: " + std::to_string(c.row) + " / " +
                               std::to_string(c.column) + " / span 1 / span " +
                               std::to_string(c.width) + "\"";
      // A modifier key has no slots. It is marked as held if the layer's mask contains its bit,
      // which shows how the layer is reached.
      if (c.modifier != 0) {
        out += "<div class=\"cap mod" + std::string(mask & c.modifier ? " held" : "") + "\"" +
               area + ">" + Escape(c.lower) + "</div>\n";
        continue;
      }
      // A key such as "Caps", with one legend that is no token, is drawn like a modifier. With two
      // legends, the test is left to Slot(), half by half.
      if (!IsKeyToken(c.lower) && c.upper == nullptr) {
        out += "<div class=\"cap mod\"" + area + ">" + Escape(c.lower) + "</div>\n";
        continue;
      }
      out += "<div class=\"cap" + std::string(c.upper ? " two" : "") + "\"" + area + ">";
      // The upper legend is written first so that it stands on top, as on a real key. The numbers
      // 1 and 0 must agree with the order of the legends in Places(), or the slots would be taken
      // for aliases.
      if (c.upper != nullptr) Slot(t, mask, cap, 1, c.upper);
      Slot(t, mask, cap, 0, c.lower);
      out += "</div>\n";
    }
    out += "</div></div>\n";
  }

  // One line of the list: keys → commands, with the assignment as the dump
  // prints it in its attribute. The keys are where a drawn key links to.
  void ListRow(std::size_t t, const Row& row) {
    // A prefix key leads to a table and has no id: drawn prefix keys link straight to the
    // sub-table and not to this row.
    if (row.entry >= 0) {
      const KeyEntry& k = image.tables[t][static_cast<std::size_t>(row.entry)];
      const std::string keys = Within(t) + KeyText(k.key);
      out += "<li class=\"lead\"><kbd class=\"keys\">" + Escape(keys) + "</kbd> " +
             Arrow("leads to") + " <a href=\"#table-" + std::to_string(k.sub_table) + "\">" +
             Escape(keys) + " + \u2026</a> (" + SubTableText(k.sub_table) + ")</li>\n";
      return;
    }
    const Binding& b = bindings[static_cast<std::size_t>(row.binding)];
    // The id sits on the kbd element, which must remain a direct child of the list item with the
    // class "keys": the style sheet highlights the row through exactly that relation when a link
    // leads to it.
    out +=
        "<li data-binding=\"" + Escape(b.line) + "\"><kbd class=\"keys\" id=\"" +
        RowId(row.binding) + "\">" + Escape(KeysOf(b)) + "</kbd> " + Arrow("runs") +
        " <span class=\"calls\">" + CallsHtml(*b.calls) + "</span>" +
        (b.unwritable.empty() ? "" : "<span class=\"note\">(no script can write this key)</span>") +
        "</li>\n";
  }

  void Table(std::size_t t) {
    const std::string number = std::to_string(t);
    const std::string count = std::to_string(image.tables[t].size());
    // The id is the target of prefix keys, back links and the contents. TableName() is already
    // escaped and goes in as it is.
    out += "<section id=\"table-" + number + "\">\n<h2>" +
           (t == 0 ? std::string("Main table") : TableName(t)) + " <small>(table " + number + ", " +
           count + (count == "1" ? " key" : " keys") + ")</small></h2>\n";
    if (t != 0) {
      out += "<p>Keys after " + Escape(path[t]) + "; back to <a href=\"#table-" +
             std::to_string(parent[t]) + "\">" + TableName(static_cast<std::size_t>(parent[t])) +
             "</a>.</p>\n";
    }
    std::string layers;
    bool drawn = false;
    // Keyboard() and ListRow() write to `out`, but the wrapper around the layers depends on what
    // they write. So the page so far is set aside in `layers`, and the empty string takes its
    // place as `out`.
    out.swap(layers);
    for (int g = 0; g < kGroupCount; ++g) {
      // The group is tested first, because the last one has no entry in kModifierSets.
      const bool draw = g != kUnwritableGroup && LayerUsed(t, kModifierSets[g]);
      const std::vector<Row>& list = rows[t][static_cast<std::size_t>(g)];
      // A layer without home keys is still written if it has rows, such as keys spelled with these
      // modifiers but without a place on the keyboard.
      if (!draw && list.empty()) continue;
      out += "<div class=\"layer\">\n<h3>" + Escape(Within(t)) + Escape(GroupName(g)) + "</h3>\n";
      if (draw) Keyboard(t, kModifierSets[g]);
      // Remembers whether one layer at least has a keyboard; without one, the links to show and
      // hide them would do nothing.
      drawn = drawn || draw;
      if (!list.empty()) {
        out += "<ul class=\"rows\">\n";
        for (const Row& row : list) ListRow(t, row);
        out += "</ul>\n";
      }
      out += "</div>\n";
    }
    // Swaps back: `out` is the page again and `layers` holds the markup of this table's groups.
    out.swap(layers);
    if (layers.empty()) {
      out += "<p>No keys are bound here.</p>\n";
    } else {
      // The style sheet shows the keyboards on a narrow screen while this element is the target of
      // the address. The first link makes it the target; the second moves the target to the
      // section and so hides them again. This needs no script.
      out += "<div class=\"layers\" id=\"keyboards-" + number + "\">\n";
      if (drawn) {
        out += "<p class=\"show-link\"><a href=\"#keyboards-" + number +
               "\">Show the keyboards of this table</a></p>\n<p class=\"hide-link\"><a "
               "href=\"#table-" +
               number + "\">Hide the keyboards</a></p>\n";
      }
      out += layers + "</div>\n";
    }
    out += "</section>\n";
  }

  // Bindings and prefix keys whose key has no place on the keyboards.
  void Elsewhere() {
    // Collected first, since the section has a different text if nothing is found.
    std::string items;
    for (std::size_t t = 0; t < image.tables.size(); ++t) {
      for (std::size_t e = 0; e < image.tables[t].size(); ++e) {
        const KeyEntry& k = image.tables[t][e];
        // A key with a place is already shown in its table's keyboard.
        if (Places()[k.key].cap >= 0) continue;
        if (k.sub_table >= 0) {
          // The keys that lead to the sub-table: its path, worked out above.
          const std::string shown = Escape(path[static_cast<std::size_t>(k.sub_table)]);
          // `shown` was escaped above, so it goes into the attribute and the text unchanged.
          items += "<li><a href=\"#table-" + std::to_string(k.sub_table) + "\" data-prefix=\"" +
                   shown + "\"><code>" + shown + " + \u2026</code></a> (table " +
                   std::to_string(k.sub_table) + ")</li>\n";
          continue;
        }
        const int index = binding_of[t][e];
        const Binding& b = bindings[static_cast<std::size_t>(index)];
        // Lists a binding with several forms at its first entry, not once for each form.
        if (b.index != static_cast<int>(e)) continue;
        items += "<li><a href=\"#" + RowId(index) + "\"><code>" + Escape(KeysOf(b)) +
                 "</code></a> " + Arrow("runs") + " " + CallsHtml(*b.calls) + "</li>\n";
      }
    }
    out +=
        "<section id=\"elsewhere\" class=\"elsewhere\">\n<h2>Keys that have no place on a "
        "keyboard</h2>\n";
    out += items.empty() ? "<p>None: every key of the file is drawn above.</p>\n"
                         : "<ul>\n" + items + "</ul>\n";
    out += "</section>\n";
  }

  // Each entry of the index: a name and the bindings that use it.
  using Entries = std::vector<std::pair<std::string, std::vector<int>>>;

  // Expects the entries in their final order and the uses as indexes into `bindings`; the links go
  // to the rows written by ListRow.
  void IndexList(const Entries& entries) {
    out += "<ul class=\"index\">\n";
    for (const auto& [name, uses] : entries) {
      out += "<li><span class=\"name\">" + Escape(name) + "</span>";
      for (std::size_t i = 0; i < uses.size(); ++i) {
        out += std::string(i ? ", " : "") + "<a href=\"#" + RowId(uses[i]) + "\">" +
               Escape(KeysOf(bindings[static_cast<std::size_t>(uses[i])])) + "</a>";
      }
      out += "</li>\n";
    }
    out += "</ul>\n";
  }

  // Every command by name, and every macro (a code of several calls; the
  // file keeps no macro names), each with the keys bound to it.
  void Index() {
    // The maps merge equal names and hand them on in byte order, which the sort below builds on.
    std::map<std::string, std::vector<int>> commands, macros;
    for (std::size_t b = 0; b < bindings.size(); ++b) {
      const std::vector<Call>& calls = *bindings[b].calls;
      for (const Call& call : calls) {
        std::vector<int>& uses = commands[call.name];
        // A binding that calls a command twice is listed once for it. Looking at the last use is
        // enough because b only grows: for the calls x, y, x in binding 7, the second x finds 7 at
        // the end of its list.
        if (uses.empty() || uses.back() != static_cast<int>(b)) uses.push_back(static_cast<int>(b));
      }
      // Bindings with the same calls in the same order share one macro entry, as their text is the
      // same.
      if (calls.size() > 1) macros[CallsText(calls)].push_back(static_cast<int>(b));
    }
    auto sorted = [](const std::map<std::string, std::vector<int>>& names) {
      Entries entries(names.begin(), names.end());
      // Compares without regard to ASCII case. The sort is stable, so names that differ just in
      // case, such as "Copy" and "copy", keep the map's byte order and the page comes out the same
      // each time.
      std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return std::lexicographical_compare(
            a.first.begin(), a.first.end(), b.first.begin(), b.first.end(),
            [](char x, char y) { return common::AsciiLower(x) < common::AsciiLower(y); });
      });
      return entries;
    };
    out += "<section id=\"index\">\n<h2>Index of commands</h2>\n";
    // Without commands there are no macros either, so the section is closed here and both lists
    // are left out.
    if (commands.empty()) {
      out += "<p>No key is bound to a command.</p>\n</section>\n";
      return;
    }
    out += "<h3>Commands</h3>\n";
    IndexList(sorted(commands));
    if (!macros.empty()) {
      out += "<h3>Macros</h3>\n";
      IndexList(sorted(macros));
    }
    out += "</section>\n";
  }

  // Appends to `out` without clearing it, so it is meant to run once per Page. The name is raw
  // text and is escaped at both places where it is written.
  void Build(const std::string& name) {
    const std::size_t tables = image.tables.size();
    // The policy blocks scripts and outside resources and allows inline styles, which the keys'
    // grid areas and the style element need. Whatever the page does on focus, hover or a link has
    // to be done in CSS.
    out +=
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src "
        "'unsafe-inline'\">\n"
        "<meta name=\"color-scheme\" content=\"light dark\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>Keymap "
        "of " +
        Escape(name) + "</title>\n<style>\n" + kStyle + "</style>\n</head>\n<body>\n";
    out += "<header>\n<h1>Keymap of " + Escape(name) + "</h1>\n<p>" + std::to_string(tables) +
           (tables == 1 ? " table, " : " tables, ") + std::to_string(image.codes.size()) +
           (image.codes.size() == 1 ? " binding" : " bindings") +
           ". A key shows its command; give it the focus or point at it for its whole binding. "
           "Each keyboard's bindings are listed below it, and the index at the end finds the keys "
           "of a command.</p>\n";
    out +=
        "<p class=\"legend-row\"><span class=\"bound\">bound</span><span class=\"prefix\">prefix: "
        "leads to more keys</span>"
        "<span class=\"free\">free</span><span class=\"taken\">bound by a ^ or @ step</span>"
        "<span class=\"none\">no key in scripts</span><span class=\"forms\">^</span> CTRL-, upper "
        "and lower case "
        "<span class=\"forms\">@</span> upper and lower case</p>\n</header>\n";
    out += "<nav aria-label=\"Contents\">Tables:";
    // Lists the tables by number, which is also the order of their sections below.
    for (std::size_t t = 0; t < tables; ++t) {
      out += " <a href=\"#table-" + std::to_string(t) + "\">" +
             (t == 0 ? std::string("main") : Escape(path[t])) + "</a>";
    }
    out +=
        " <a href=\"#elsewhere\">Keys without a place</a> <a href=\"#index\">Index of "
        "commands</a></nav>\n<main>\n";
    // These parts come in the order that the header text promises, with the index at the end. The
    // ids they link to depend on the constructor's data alone, so links can point forwards.
    for (std::size_t t = 0; t < tables; ++t) Table(t);
    Elsewhere();
    Index();
    out += "</main>\n</body>\n</html>\n";
  }
};

}  // namespace

// The Page lives just for this call, so its reference to the image can't outlast the argument.
std::string HtmlPage(const std::string& name, const Image& image) {
  Page page(image);
  page.Build(name);
  // `out` is a member of a local object, which a plain return would copy; the move hands over the
  // finished text instead.
  return std::move(page.out);
}

}  // namespace krbdump
