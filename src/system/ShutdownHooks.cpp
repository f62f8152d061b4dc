#include "system/ShutdownHooks.h"

namespace burolink {

namespace shutdownhooks {
namespace {

struct Entry {
  Action action = nullptr;
  void* context = nullptr;
};

Entry entries[capacity];
int used = 0;

}  // namespace

bool add(Action action, void* context) {
  for (int i = 0; i < used; ++i) {
    if (entries[i].context == context) {
      entries[i].action = action;
      return true;
    }
  }
  if (used == capacity) return false;
  entries[used++] = Entry{action, context};
  return true;
}

void remove(void* context) {
  for (int i = 0; i < used; ++i) {
    if (entries[i].context != context) continue;
    for (int j = i + 1; j < used; ++j) entries[j - 1] = entries[j];
    --used;
    return;
  }
}

void runAll() {
  // Taken off the list first: an action that ends up here again runs nothing twice.
  while (used > 0) {
    Entry entry = entries[--used];
    if (entry.action) entry.action(entry.context);
  }
}

}  // namespace shutdownhooks

}  // namespace burolink
