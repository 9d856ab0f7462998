// The maintenance commands of the second menu: append blank, pack, delete
// and zap on the current table or every tagged one, with their questions,
// the line naming the table being worked on, and the failure messages.
#pragma once
#include <cstdint>

/* app/maintenance.cpp */
extern int32_t AppendCount;  // records AppendBlank adds; set by AppendDialog

// Dispatch rows A, P, D and Z of the second menu.
void AppendDialog();
void PackCommand();
void DeleteDialog();
void ZapDialog();
// After a maintenance run: the list re-read keeping the highlight, the first menu.
void MaintenanceEpilogue();

// The report callbacks run on each table: -1 done, 0 failed or declined
// (DeleteTable and ZapTable always 0).
int AppendBlank();
int PackTable();
int DeleteTable();
int ZapTable();
