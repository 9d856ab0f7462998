// A ring of keys, each marked with whether a flush may drop it.
#include "platform/keyqueue.h"

namespace {
struct QueuedKey {
  KeyPress key;
  bool typedAhead;  // found by a poll: typed while an operation ran
};

struct KeyQueueState {
  QueuedKey keys[KeyQueueCapacity];
  int first;  // index of the oldest key
  int count;  // keys held
};
KeyQueueState Queue;

void Push(const KeyPress& key, bool typedAhead) {
  TerminalQuietPolls = 0;  // a poll must find this key
  if (Queue.count == KeyQueueCapacity) return;
  Queue.keys[(Queue.first + Queue.count) % KeyQueueCapacity] = {key, typedAhead};
  Queue.count++;
}

KeyPress Pop() {
  KeyPress key = Queue.keys[Queue.first].key;
  Queue.first = (Queue.first + 1) % KeyQueueCapacity;
  Queue.count--;
  return key;
}

// Keeps the keys that arrived with a waited-for key, in their order.
void DropTypedAhead() {
  int kept = 0;
  for (int i = 0; i < Queue.count; i++) {
    const QueuedKey& entry = Queue.keys[(Queue.first + i) % KeyQueueCapacity];
    if (!entry.typedAhead) Queue.keys[(Queue.first + kept++) % KeyQueueCapacity] = entry;
  }
  Queue.count = kept;
}
}  // namespace

int ReadQueuedKey(const KeySource& source, KeyPress* key) {
  if (Queue.count == 0) {
    KeyPress waited;
    if (source.wait(&waited) != 0) return -1;
    Push(waited, false);
    KeyPress more;
    while (source.take(&more, MomentWaited)) Push(more, false);
  }
  *key = Pop();
  return 0;
}

bool KeysQueued() { return Queue.count > 0; }

bool QueuedKeyWaiting(const KeySource& source) {
  if (Queue.count > 0) return true;
  KeyPress key;
  if (!source.take(&key, MomentPolled)) return false;
  Push(key, true);
  return true;
}

void FlushQueuedKeys(const KeySource& source) {
  KeyPress key;
  while (source.take(&key, MomentFlushed)) {
  }
  DropTypedAhead();
}

void ClearKeyQueue() {
  Queue.first = 0;
  Queue.count = 0;
}

void RecodeQueuedCharacters(CodePage from, CodePage to) {
  if (from == to) return;
  int kept = 0;
  for (int i = 0; i < Queue.count; i++) {
    QueuedKey entry = Queue.keys[(Queue.first + i) % KeyQueueCapacity];
    if (entry.key.character >= 0x80) {
      int byte = UnicodeToTableByte(to, TableByteToUnicode(from, entry.key.character));
      if (byte < 0) continue;
      entry.key.character = static_cast<unsigned char>(byte);
    }
    Queue.keys[(Queue.first + kept++) % KeyQueueCapacity] = entry;
  }
  Queue.count = kept;
}
