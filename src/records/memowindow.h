// The memo window: M in the browse window shows the text of a memo field of
// the cursor record.
#pragma once

// True when one of the selected fields is a memo field.
bool MemoFieldSelected();
// M: with one memo field selected shows its memo at once, with several
// asks which first; returns on ESC with the screen as it was.
void ShowMemoWindow();
