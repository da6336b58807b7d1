// prcfilt's line converter: messages of the platform resource
// compiler RC.
#include "rc_common.h"

#include <cstring>

char szLastName[260];

void InitProcessLine() { szLastName[0] = 0; }

void ProcessLine(char* Line) {
  if (Line[0] == 0) return;
  // The file name, "(", the line number, ")", " :" or " RC:", the message.
  bool Marker = false;
  for (char* p = FindChar(Line, ')'); p != nullptr && !Marker; p = FindChar(p + 1, ')'))
    Marker = StartsWith(p, ") :") || StartsWith(p, ") RC:");
  if (!Marker) return;
  char* s = FindChar(Line, '(');
  if (s == nullptr) return;  // a marker but no "(": nothing
  NewFileRule(Line, static_cast<int32_t>(s - Line));
  uint16_t i = ReadNumber(s + 1);
  PutText(i, FindChar(Line, ':') + 1);  // the markers hold a colon
}
