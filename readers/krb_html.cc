// SPDX-License-Identifier: MIT
#include "krb_html.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "format/keycodes.h"

namespace krbdump {

namespace {

// One key of the drawn keyboard. A legend that is a key token of the
// script language shows that key; any other legend (a modifier, a
// character that is no key) is drawn for orientation only.
struct Cap {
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
constexpr int kCapCount = static_cast<int>(sizeof kCaps / sizeof kCaps[0]);

// Characters to shorten a command to on a key.
constexpr std::size_t kShortCommand = 18;

bool IsKeyToken(const char* legend) {
  const std::vector<std::string>& tokens = KeyTokens();
  return legend != nullptr && std::find(tokens.begin(), tokens.end(), legend) != tokens.end();
}

// Where a code is drawn: its layer, its key and which legend.
struct Place {
  std::uint8_t mask = 0;
  int cap = -1;  // -1: nowhere
  int legend = 0;
};

const std::vector<Place>& Places() {
  static const std::vector<Place> places = [] {
    // A code is drawn where the dump's spelling of it lies; one spelled
    // without a key of its own ("A" is SHIFT-a) at the first legend that
    // reaches it.
    std::vector<Place> list(65536);
    for (bool spelled : {true, false}) {
      for (std::uint8_t mask : kModifierSets) {
        for (int cap = 0; cap < kCapCount; ++cap) {
          const char* legends[2] = {kCaps[cap].lower, kCaps[cap].upper};
          for (int legend = 0; legend < 2; ++legend) {
            if (!IsKeyToken(legends[legend])) continue;
            const std::uint16_t code = kora::KeyCodeOfText(legends[legend], mask);
            if (spelled && SpellKey(code) != ModifierPrefix(mask) + legends[legend]) continue;
            if (list[code].cap < 0) list[code] = Place{mask, cap, legend};
          }
        }
      }
    }
    return list;
  }();
  return places;
}

std::string Escape(std::string_view text) {
  std::string out;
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
        out += ch < 0x20 || ch == 0x7F ? '?' : static_cast<char>(ch);
        break;
    }
  }
  return out;
}

std::string Shortened(const std::vector<Call>& calls) {
  std::string text;
  for (const Call& call : calls) text += (text.empty() ? "" : "; ") + CallText(call);
  if (text.size() > kShortCommand) text = text.substr(0, kShortCommand - 1) + "\u2026";
  return text;
}

std::string KeyText(std::uint16_t code) {
  std::string key = SpellKey(code);
  return key.empty() ? "<" + std::to_string(code) + ">" : key;
}

std::string LayerName(std::uint8_t mask) {
  return mask == 0 ? "plain keys" : ModifierPrefix(mask) + "key";
}

constexpr char kStyle[] = R"(:root {
  color-scheme: light dark;
  --page: #f4f5f7; --text: #1c2128; --muted: #6b7480; --cap: #ffffff; --edge: #b9c0ca;
  --bound: #d6e6ff; --bound-edge: #3f7be0; --prefix: #ffe3b8; --prefix-edge: #d9861a;
  --free: #e3f8e8; --free-edge: #23a04f; --none: #e3e5e9; --taken: #e9edf3; --held: #c9d2de;
}
@media (prefers-color-scheme: dark) {
  :root {
    --page: #14171c; --text: #e2e6ec; --muted: #8e97a3; --cap: #232830; --edge: #3b434f;
    --bound: #1f3a66; --bound-edge: #6fa1ff; --prefix: #5a3b12; --prefix-edge: #f0a43a;
    --free: #163a24; --free-edge: #4fd07f; --none: #1b1e23; --taken: #2a3039; --held: #46505e;
  }
}
body { margin: 1.5em; background: var(--page); color: var(--text); font: 14px/1.35 system-ui, sans-serif; }
h1 { font-size: 1.5em; margin: 0 0 .2em; }
h2 { font-size: 1.2em; margin: 1.6em 0 .3em; }
h3 { font-size: 1em; margin: 1em 0 .4em; color: var(--muted); }
a { color: inherit; }
.legend-row span { display: inline-block; padding: 0 .6em; margin-right: .4em; border-radius: 4px; border: 1px solid var(--edge); }
nav a { margin-right: .8em; }
.keyboard { display: grid; grid-template-columns: repeat(80, minmax(0, 1fr)); grid-template-rows: repeat(6, 3.4em);
  gap: 3px; max-width: 1200px; }
.cap { display: flex; flex-direction: column; min-width: 0; overflow: hidden; border: 1px solid var(--edge);
  border-radius: 5px; background: var(--cap); }
.cap.mod { background: var(--none); color: var(--muted); justify-content: center; padding-left: 5px; font-size: .85em; }
.cap.mod.held { background: var(--held); color: var(--text); font-weight: 600; }
.slot { display: block; flex: 1 1 0; min-height: 0; padding: 1px 4px; overflow: hidden; white-space: nowrap;
  text-overflow: ellipsis; color: inherit; text-decoration: none; }
.slot + .slot { border-top: 1px solid var(--edge); }
.key { font-weight: 600; font-size: .85em; }
.cmd { display: block; font-size: .72em; overflow: hidden; text-overflow: ellipsis; }
.two .cmd { display: inline; margin-left: .35em; }
.forms { font-size: .7em; margin-left: .3em; padding: 0 .25em; border-radius: 3px; background: var(--bound-edge); color: var(--cap); }
.bound { background: var(--bound); box-shadow: inset 3px 0 var(--bound-edge); }
.prefix { background: var(--prefix); box-shadow: inset 3px 0 var(--prefix-edge); }
.prefix:hover, .prefix:focus { outline: 2px solid var(--prefix-edge); outline-offset: -2px; }
.free { background: var(--free); outline: 2px dashed var(--free-edge); outline-offset: -3px; }
.free .cmd { color: var(--free-edge); font-weight: 600; }
.taken { background: var(--taken); color: var(--muted); }
.none { background: var(--none); color: var(--muted); }
.alias { color: var(--muted); }
.elsewhere li { margin: .2em 0; }
code { font-family: ui-monospace, monospace; }
)";

struct Page {
  const Image& image;
  std::vector<Binding> bindings;
  std::vector<std::unordered_map<std::uint16_t, int>> entry_of;  // per table: key code -> entry
  std::vector<std::vector<int>> binding_of;  // per table and entry: binding, or -1
  std::vector<std::string> path;             // per table: the keys that lead to it
  std::vector<int> parent;                   // per table: the table of its prefix
  std::string out;

  explicit Page(const Image& i) : image(i), bindings(Bindings(i)) {
    const std::size_t tables = image.tables.size();
    entry_of.resize(tables);
    binding_of.resize(tables);
    path.assign(tables, "");
    parent.assign(tables, -1);
    for (std::size_t t = 0; t < tables; ++t) {
      binding_of[t].assign(image.tables[t].size(), -1);
      for (std::size_t e = 0; e < image.tables[t].size(); ++e)
        entry_of[t][image.tables[t][e].key] = static_cast<int>(e);
    }
    for (std::size_t b = 0; b < bindings.size(); ++b) {
      for (int f = 0; f < bindings[b].forms; ++f) {
        binding_of[static_cast<std::size_t>(bindings[b].table)]
                  [static_cast<std::size_t>(bindings[b].index + f)] = static_cast<int>(b);
      }
    }
    for (std::size_t t = 1; t < tables; ++t) {
      parent[t] = image.prefix_of[t].first;
      // The keys from the main table down to this table's prefix.
      for (std::size_t at = t; at != 0; at = static_cast<std::size_t>(image.prefix_of[at].first)) {
        const auto [table, index] = image.prefix_of[at];
        const std::string key = KeyText(
            image.tables[static_cast<std::size_t>(table)][static_cast<std::size_t>(index)].key);
        path[t] = path[t].empty() ? key : key + " + " + path[t];
      }
    }
  }

  std::string TableName(std::size_t t) const {
    return t == 0 ? "the main table" : Escape(path[t]) + " + \u2026";
  }

  bool LayerUsed(std::size_t t, std::uint8_t mask) const {
    for (const KeyEntry& entry : image.tables[t]) {
      const Place& place = Places()[entry.key];
      if (place.cap >= 0 && place.mask == mask) return true;
    }
    return false;
  }

  // key = the legend, with the slot's code bound, a prefix, free or taken.
  void Slot(std::size_t t, std::uint8_t mask, int cap, int legend, const char* text) {
    if (!IsKeyToken(text)) {
      out += "<div class=\"slot none\" title=\"no key in scripts\"><span class=\"key\">" +
             Escape(text) + "</span></div>";
      return;
    }
    const std::uint16_t code = kora::KeyCodeOfText(text, mask);
    const std::string key = "<span class=\"key\">" + Escape(text) + "</span>";
    const std::string written = (t == 0 ? "" : path[t] + " + ") + KeyText(code);
    const Place& place = Places()[code];
    const auto found = entry_of[t].find(code);
    const int entry = found == entry_of[t].end() ? -1 : found->second;
    if (place.cap != cap || place.legend != legend || place.mask != mask) {
      // A second way to the same code: drawn where the code belongs.
      out += "<div class=\"slot alias" + std::string(entry < 0 ? "" : " taken") + "\" title=\"" +
             Escape(ModifierPrefix(mask) + text) + " is the key " + Escape(KeyText(code)) + "\">" +
             key + "<span class=\"cmd\">= " + Escape(KeyText(code)) + "</span></div>";
      return;
    }
    if (entry < 0) {
      out += "<div class=\"slot free\" title=\"" + Escape(written) + " is free\">" + key +
             "<span class=\"cmd\">free</span></div>";
      return;
    }
    const KeyEntry& k = image.tables[t][static_cast<std::size_t>(entry)];
    if (k.sub_table >= 0) {
      const std::string count =
          std::to_string(image.tables[static_cast<std::size_t>(k.sub_table)].size());
      out += "<a class=\"slot prefix\" href=\"#table-" + std::to_string(k.sub_table) +
             "\" data-prefix=\"" + Escape(written) + "\" title=\"" + Escape(written) +
             " + \u2026 (table " + std::to_string(k.sub_table) + ", " + count + " keys)\">" + key +
             "<span class=\"cmd\">" + Escape(written) + " + \u2026</span></a>";
      return;
    }
    const Binding& b =
        bindings[static_cast<std::size_t>(binding_of[t][static_cast<std::size_t>(entry)])];
    if (b.index != entry) {
      out += "<div class=\"slot taken\" title=\"" + Escape(b.line) + "\">" + key +
             "<span class=\"cmd\">by " + Escape(b.forms == 3 ? "^ " : "@ ") +
             Escape(std::string(1, static_cast<char>(b.keys.back()))) + "</span></div>";
      return;
    }
    std::string forms;
    if (b.forms > 1) {
      forms =
          "<span class=\"forms\" title=\"" +
          std::string(b.forms == 3 ? "also with Ctrl and in upper case" : "also in upper case") +
          "\">" + (b.forms == 3 ? "^" : "@") + "</span>";
    }
    const std::string line = Escape(b.line);
    out += "<div class=\"slot bound\" data-binding=\"" + line + "\" title=\"" + line + "\">" + key +
           forms + "<span class=\"cmd\">" + Escape(Shortened(*b.calls)) + "</span></div>";
  }

  void Keyboard(std::size_t t, std::uint8_t mask) {
    out += "<h3>" + (t == 0 ? std::string() : Escape(path[t]) + " + ") + Escape(LayerName(mask)) +
           "</h3>\n<div class=\"keyboard\">\n";
    for (int cap = 0; cap < kCapCount; ++cap) {
      const Cap& c = kCaps[cap];
      const std::string area = " style=\"grid-area: " + std::to_string(c.row) + " / " +
                               std::to_string(c.column) + " / span 1 / span " +
                               std::to_string(c.width) + "\"";
      if (c.modifier != 0) {
        out += "<div class=\"cap mod" + std::string(mask & c.modifier ? " held" : "") + "\"" +
               area + ">" + Escape(c.lower) + "</div>\n";
        continue;
      }
      if (!IsKeyToken(c.lower) && c.upper == nullptr) {
        out += "<div class=\"cap mod\"" + area + ">" + Escape(c.lower) + "</div>\n";
        continue;
      }
      out += "<div class=\"cap" + std::string(c.upper ? " two" : "") + "\"" + area + ">";
      if (c.upper != nullptr) Slot(t, mask, cap, 1, c.upper);
      Slot(t, mask, cap, 0, c.lower);
      out += "</div>\n";
    }
    out += "</div>\n";
  }

  void Table(std::size_t t) {
    const std::string count = std::to_string(image.tables[t].size());
    out += "<section id=\"table-" + std::to_string(t) + "\">\n<h2>" +
           (t == 0 ? std::string("Main table") : TableName(t)) + " <small>(table " +
           std::to_string(t) + ", " + count + (count == "1" ? " key" : " keys") +
           ")</small></h2>\n";
    if (t != 0) {
      out += "<p>Keys after " + Escape(path[t]) + "; back to <a href=\"#table-" +
             std::to_string(parent[t]) + "\">" + TableName(static_cast<std::size_t>(parent[t])) +
             "</a>.</p>\n";
    }
    bool drawn = false;
    for (std::uint8_t mask : kModifierSets) {
      if (!LayerUsed(t, mask)) continue;
      Keyboard(t, mask);
      drawn = true;
    }
    if (!drawn) out += "<p>No keys are bound here.</p>\n";
    out += "</section>\n";
  }

  // Bindings and prefix keys whose key has no place on the keyboards.
  void Elsewhere() {
    std::string items;
    for (std::size_t t = 0; t < image.tables.size(); ++t) {
      for (std::size_t e = 0; e < image.tables[t].size(); ++e) {
        const KeyEntry& k = image.tables[t][e];
        if (Places()[k.key].cap >= 0) continue;
        if (k.sub_table >= 0) {
          // The keys that lead to the sub-table: its path, worked out above.
          const std::string shown = Escape(path[static_cast<std::size_t>(k.sub_table)]);
          items += "<li><a href=\"#table-" + std::to_string(k.sub_table) + "\" data-prefix=\"" +
                   shown + "\"><code>" + shown + " + \u2026</code></a> (table " +
                   std::to_string(k.sub_table) + ")</li>\n";
          continue;
        }
        const Binding& b = bindings[static_cast<std::size_t>(binding_of[t][e])];
        if (b.index != static_cast<int>(e)) continue;
        const std::string line = Escape(b.line);
        items += "<li data-binding=\"" + line + "\"><code>" + line + "</code></li>\n";
      }
    }
    out +=
        "<section id=\"elsewhere\" class=\"elsewhere\">\n<h2>Keys that have no place on a "
        "keyboard</h2>\n";
    out += items.empty() ? "<p>None: every key of the file is drawn above.</p>\n"
                         : "<ul>\n" + items + "</ul>\n";
    out += "</section>\n";
  }

  void Build(const std::string& name) {
    const std::size_t tables = image.tables.size();
    out +=
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"color-scheme\" content=\"light dark\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>Keymap "
        "of " +
        Escape(name) + "</title>\n<style>\n" + kStyle + "</style>\n</head>\n<body>\n";
    out += "<h1>Keymap of " + Escape(name) + "</h1>\n<p>" + std::to_string(tables) +
           (tables == 1 ? " table, " : " tables, ") + std::to_string(image.codes.size()) +
           (image.codes.size() == 1 ? " binding" : " bindings") +
           ". Point at a key for its whole code.</p>\n";
    out +=
        "<p class=\"legend-row\"><span class=\"bound\">bound</span><span class=\"prefix\">prefix: "
        "leads to more keys</span>"
        "<span class=\"free\">free</span><span class=\"taken\">bound by a ^ or @ step</span>"
        "<span class=\"none\">no key in scripts</span><span class=\"forms\">^</span> CTRL-, upper "
        "and lower case "
        "<span class=\"forms\">@</span> upper and lower case</p>\n";
    if (tables > 1) {
      out += "<nav>Tables:";
      for (std::size_t t = 0; t < tables; ++t) {
        out += " <a href=\"#table-" + std::to_string(t) + "\">" +
               (t == 0 ? std::string("main") : Escape(path[t])) + "</a>";
      }
      out += "</nav>\n";
    }
    for (std::size_t t = 0; t < tables; ++t) Table(t);
    Elsewhere();
    out += "</body>\n</html>\n";
  }
};

}  // namespace

std::string HtmlPage(const std::string& name, const Image& image) {
  Page page(image);
  page.Build(name);
  return std::move(page.out);
}

}  // namespace krbdump
