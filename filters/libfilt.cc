// libfilt's line converter: messages of the import-library
// builder. Every message is written at line 1, column 1, after a
// `MsgNewFile` record of its own.
#include "records.h"

#include <cstring>

namespace {
const char szWarning[8] = "Warning";
const char szError[6] = "Error";
const char szDosErr[19] = "DOS-reported error";
}  // namespace

void InitProcessLine() {}

void ProcessLine(char* Line) {
  if (Line[0] == 0) return;
  const char* s;  // start of the file name
  int32_t NameLen;
  const char* Colon;
  if (StartsWith(Line, szDosErr)) {
    Colon = FindChar(Line, ':');
    if (Colon == nullptr) return;  // no colon: nothing
    s = Line;
    NameLen = 0;
  } else {
    if (StartsWith(Line, szWarning))
      s = Line + 7;
    else if (StartsWith(Line, szError))
      s = Line + 5;
    else
      return;
    Colon = FindChar(s, ':');
    if (Colon == nullptr) return;  // no colon after the prefix: nothing
    NameLen = static_cast<int32_t>(Colon - s);
  }
  PutNewFile(s, NameLen);
  PutText(1, Colon + 1);
}
