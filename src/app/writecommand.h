// The W command: turns the structure edited on the main screen into a table
// file, deciding by itself which kind of write is needed, and the
// restructure it may lead to, with its questions, counter and messages.
#pragma once
#include "tables/tablefit.h"

// The W command: a new table when there is no file, an in-place rewrite of
// header and descriptors when the field layout is the file's, or else the
// R/C/Q question.  Ends with the list re-read.
void WriteStructure();
// A new table of the edited structure, then shown highlighted in the list.
void CreateTable();
// Restructures the current table into the edited layout after asking
// whether a table whose header disagrees with its file is to be rewritten
// and whether an existing backup may go; with the counter window while the
// records are copied, and a message for every failure.  0, or -1 when it
// did not run or did not finish (the original is then back under its name,
// or whole in the backup as the message says).
int RestructureTable();
// The " DAMAGED TABLE " question before a table whose header disagrees
// with its file is rewritten whole; true for a sound table or the answer Y.
bool AgreeToRewriteDamaged(const TableFit& fit);
// After a damaged table was rewritten: how many records were copied and
// where the original is, when fewer than the file holds (or the record
// length was wrong, so that nobody knows how many it holds).
void ShowDamagedRewrite(const TableFit& fit, const char* backup);
// The question before a file under the backup name is replaced, in a
// message box of the title; true when the answer is Y (either case).
bool AgreeToReplaceBackup(const char* title, const char* backup);
