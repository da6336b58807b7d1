// SPDX-License-Identifier: MIT
// Reading back what the keymap page holds: attribute values as a browser
// or the page itself gives them.
#pragma once

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace krbdump {

inline std::string UnescapeHtml(const std::string& text) {
  static const std::pair<const char*, const char*> kEntities[] = {
      {"&lt;", "<"},   {"&gt;", ">"},          {"&quot;", "\""}, {"&#39;", "'"},
      {"&apos;", "'"}, {"&nbsp;", "\xC2\xA0"}, {"&amp;", "&"}};
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    bool replaced = false;
    if (text[at] == '&') {
      for (const auto& [entity, character] : kEntities) {
        if (text.compare(at, std::char_traits<char>::length(entity), entity) == 0) {
          out += character;
          at += std::char_traits<char>::length(entity);
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out += text[at++];
  }
  return out;
}

// Every value of the attribute `name` in the page, unescaped, sorted.
inline std::vector<std::string> AttributeValues(const std::string& page, const std::string& name) {
  std::vector<std::string> values;
  const std::string opening = " " + name + "=\"";
  for (std::size_t at = page.find(opening); at != std::string::npos;
       at = page.find(opening, at + 1)) {
    const std::size_t start = at + opening.size();
    values.push_back(UnescapeHtml(page.substr(start, page.find('"', start) - start)));
  }
  std::sort(values.begin(), values.end());
  return values;
}

// The lines of a dump after its heading, sorted.
inline std::vector<std::string> DumpLines(const std::string& dump) {
  std::vector<std::string> lines;
  std::istringstream in(dump);
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

inline std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

}  // namespace krbdump
