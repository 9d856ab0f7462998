// The question asked before a write follows a symbolic link out of the
// directory that holds it: a directory made by someone else may hold a
// table, report or colour file that leads anywhere.
#pragma once

constexpr int LinkAnswerCapacity = 16;   // files answered for in one command
constexpr int LinkAnswerPathSize = 256;  // bytes of a remembered real path, NUL included

struct LinkAnswer {
  char real[LinkAnswerPathSize];  // the file the link leads to, absolute; empty when the slot is free
  bool agreed;                    // the user answered Y
};

/* console/linkwrite.cpp */
extern LinkAnswer LinkAnswers[LinkAnswerCapacity];  // the answers given during the current command

// True when a write to name may go ahead: it is no link, it leads to a
// file in its own directory or below it (or to nothing: the write fails
// by itself), or the user agreed to "NAME Leads To PATH. Write There?".
// Each real file is asked about once per command, so a run over tagged
// tables asks once for each.
bool AgreeToWriteThroughLink(const char* name);
// Forgets the answers; the command loop calls it before every command.
void ForgetLinkAnswers();
// The real path of a name that leads out of its directory, cut from the
// front to at most width characters ("..." and its end); false, with shown
// empty, when the name does not lead out.
bool ShownLinkTarget(const char* name, int width, char* shown, int size);
