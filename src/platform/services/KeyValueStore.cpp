/*
 * Names each entry kind as a phrase, article included where it needs one, with "?" for a value
 * outside the enum.
 */
#include "platform/services/KeyValueStore.h"

namespace platform {

const char* ToString(EntryKind kind) {
  switch (kind) {
    case EntryKind::Absent: return "nothing";
    case EntryKind::Int: return "an integer";
    case EntryKind::Float: return "a float";
    case EntryKind::Text: return "a text";
    case EntryKind::Unreadable: return "an entry that cannot be read";
  }
  return "?";
}

}  // namespace platform
