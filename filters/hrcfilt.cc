// hrcfilt's line converter: messages of the kit's resource
// compiler HRC.
#include "rc_common.h"

#include <cstring>

char szLastName[260];

void InitProcessLine() { szLastName[0] = 0; }

void ProcessLine(char* Line) {
  if (Line[0] == 0) return;
  // Does the line hold ": ", and does it hold ": -"? One pass over its colons.
  char* FirstColon = FindChar(Line, ':');
  bool ColonSpace = false;
  bool ColonSpaceHyphen = false;
  for (char* p = FirstColon; p != nullptr; p = FindChar(p + 1, ':')) {
    if (p[1] == ' ') {
      ColonSpace = true;
      if (p[2] == '-') {
        ColonSpaceHyphen = true;
        break;
      }
    }
  }
  if (ColonSpace && !ColonSpaceHyphen) {
    // Positioned message: a word, a space, the file name, a space, the line
    // number, a colon, a space, the message.
    if (StartsWith(Line, "Syntax:")) return;
    char* fn = FindChar(Line, ' ') + 1;  // ": " holds a space
    char* ln = FindChar(fn, ' ');
    if (ln == nullptr) return;  // no file name followed by a space: nothing
    NewFileRule(fn, static_cast<int32_t>(ln - fn));
    uint16_t i = ReadNumber(ln + 1);
    PutText(i, FirstColon + 1);
    return;
  }
  // General message: the whole line at line 1 of the last file named.
  if (StartsWith(Line, "Error") || StartsWith(Line, "Illegal")) {
    PutNewFile(szLastName, static_cast<int32_t>(std::strlen(szLastName)));
    PutText(1, Line);
  }
}
