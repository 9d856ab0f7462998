// The key queue both terminal backends keep: keys that reached the program
// together (a burst over ssh or from tmux, a paste) are all kept, while keys
// typed while a command ran are dropped by the next flush.
#pragma once
#include "platform/codepage.h"
#include "platform/terminal.h"

// When the queue takes keys from the terminal without waiting for one.
enum KeyMoment : int {
  MomentWaited = 0,   // right after a waited-for key: the rest of its burst
  MomentPolled = 1,   // a long operation asks whether a key was pressed
  MomentFlushed = 2,  // the keyboard is flushed: keys typed since the last wait
};

// Where a backend's keys come from.
struct KeySource {
  // Waits for the next key: 0, or -1 when input has ended.
  int (*wait)(KeyPress* key);
  // A key readable at this moment without waiting; false when there is none.
  bool (*take)(KeyPress* key, KeyMoment moment);
};

// Room for a paste of a few screens of text; keys beyond it are dropped.
constexpr int KeyQueueCapacity = 8192;

// The next key: queued first, else waited for, then everything readable
// with it is queued.  Returns 0, or -1 when input has ended.
[[nodiscard]] int ReadQueuedKey(const KeySource& source, KeyPress* key);
// True when a key is queued or the terminal has one now.  A key found here
// was typed while the operation ran: a flush drops it.
bool QueuedKeyWaiting(const KeySource& source);
// True when keys wait in the queue, the terminal left unasked.
bool KeysQueued();
// Drops what the terminal has now and every queued key a poll found;
// keys that arrived with the last waited-for key stay.
void FlushQueuedKeys(const KeySource& source);
// Carries the typed characters of 80h and above still queued from one code
// page into another (table data began or ended being typed after they were
// read); one the new page lacks is dropped, as if it had never been typed.
void RecodeQueuedCharacters(CodePage from, CodePage to);
// Empties the queue (leaving full-screen mode).
void ClearKeyQueue();
