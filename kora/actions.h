// SPDX-License-Identifier: MIT
// The sixteen semantic actions, in the order of their numbers. Each takes
// the compile, reads ShiftedToken and the shared state, and returns a
// message (counted as an error and reported at the shifted token) or null.
#pragma once

#include <iterator>

#include "symbols.h"

namespace kora {

struct Compile;

using SemanticAction = const char* (*)(Compile&);

const char* WriteConfigFile(Compile& c);           // 0: the whole script
const char* EndKeyAssignment(Compile& c);          // 1: a key assignment
const char* BeginKeySequence(Compile& c);          // 2: first key of a sequence
const char* AddSequenceKey(Compile& c);            // 3: "+" key
const char* AddSequenceKeyAllForms(Compile& c);    // 4: "+" "^" key
const char* AddSequenceKeyEitherCase(Compile& c);  // 5: "+" "@" key
const char* ClearModifiers(Compile& c);            // 6: key without modifiers
const char* AddCtrlModifier(Compile& c);           // 7: CTRL -
const char* AddAltModifier(Compile& c);            // 8: ALT -
const char* AddShiftModifier(Compile& c);          // 9: SHIFT -
const char* EmitCommand(Compile& c);               // 10: command name
const char* EmitCommandWithParam(Compile& c);      // 11: command name ( params )
const char* PushCommandName(Compile& c);           // 12: identifier as a name
const char* NumberParam(Compile& c);               // 13: number parameter
const char* StringParam(Compile& c);               // 14: string parameter
const char* DefineMacro(Compile& c);               // 15: macro definition

// ORDER ACTIONS: indexed by action number.
inline constexpr SemanticAction kActionTable[] = {
    WriteConfigFile,
    EndKeyAssignment,
    BeginKeySequence,
    AddSequenceKey,
    AddSequenceKeyAllForms,
    AddSequenceKeyEitherCase,
    ClearModifiers,
    AddCtrlModifier,
    AddAltModifier,
    AddShiftModifier,
    EmitCommand,
    EmitCommandWithParam,
    PushCommandName,
    NumberParam,
    StringParam,
    DefineMacro,
};
static_assert(std::size(kActionTable) == kActionCount);
static_assert(kActionTable[kWriteConfigFile] == WriteConfigFile &&
              kActionTable[kEndKeyAssignment] == EndKeyAssignment &&
              kActionTable[kBeginKeySequence] == BeginKeySequence &&
              kActionTable[kAddSequenceKey] == AddSequenceKey &&
              kActionTable[kAddSequenceKeyAllForms] == AddSequenceKeyAllForms &&
              kActionTable[kAddSequenceKeyEitherCase] == AddSequenceKeyEitherCase &&
              kActionTable[kClearModifiers] == ClearModifiers &&
              kActionTable[kAddCtrlModifier] == AddCtrlModifier &&
              kActionTable[kAddAltModifier] == AddAltModifier &&
              kActionTable[kAddShiftModifier] == AddShiftModifier &&
              kActionTable[kEmitCommand] == EmitCommand &&
              kActionTable[kEmitCommandWithParam] == EmitCommandWithParam &&
              kActionTable[kPushCommandName] == PushCommandName &&
              kActionTable[kNumberParam] == NumberParam &&
              kActionTable[kStringParam] == StringParam &&
              kActionTable[kDefineMacro] == DefineMacro);

}  // namespace kora
