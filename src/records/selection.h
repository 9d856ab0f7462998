// Field selection for browsing: which fields are selected, and the state
// every record command shares (the current record and its number).
#pragma once
#include <cstdint>
#include "tables/dbf.h"

/* records/selection.cpp */
extern uint16_t FieldSelectionFlags[DescriptorSlotCount];  // 0xFFFF selected, 0 not
extern unsigned char RecordBuffer[MaxRecordLength + 1];    // the current record as stored
extern uint32_t CurrentRecordNumber;                       // from 1
extern int RecordsChanged;                                 // set when a record was deleted or recalled

void ResetFieldSelection();
