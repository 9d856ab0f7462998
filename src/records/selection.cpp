// Field selection state shared by the record commands.
#include "records/selection.h"
#include <cstring>

uint16_t FieldSelectionFlags[DescriptorSlotCount];
unsigned char RecordBuffer[MaxRecordLength + 1];
uint32_t CurrentRecordNumber;
int RecordsChanged;

// Nothing is selected.
void ResetFieldSelection() { std::memset(FieldSelectionFlags, 0, sizeof FieldSelectionFlags); }
