/*
 * Checks that a write-through store runs its hook after each write or delete, once the change is
 * visible, and not on reads. The fixture's hook reads the store back and records a short snapshot,
 * so the order and content of the snapshots are the evidence.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/services/WriteThroughStore.h"

using platform::KeyValueStore;
using platform::MemoryKeyValueStore;
using platform::WriteThroughStore;

namespace {

// What the hook saw each time it ran: the copy it makes must already hold the new entry.
struct Fixture {
  std::vector<std::string> seen;
  WriteThroughStore* store = nullptr;
  // The hook captures this and uses the pointer the constructor body sets afterwards, so it must
  // not run during construction.
  std::unique_ptr<WriteThroughStore> owned = std::make_unique<WriteThroughStore>(
      std::make_unique<MemoryKeyValueStore>(), [this] {
        seen.push_back(store->GetString("name").value_or("-") + "/" + (store->Has("n") ? "n" : "-"));
      });
  Fixture() { store = owned.get(); }
};

TEST(WriteThroughStore, HookRunsAfterEveryWriteAndSeesIt) {
  Fixture f;
  f.store->SetString("name", "mobbit");
  f.store->SetInt("n", 3);
  f.store->SetFloat("HighScore", 7);
  f.store->DeleteKey("n");
  f.store->SetInt("n", 4);
  f.store->DeleteAllExcept("na");
  f.store->DeleteAll();
  // Each entry is the name, then whether n exists, with a dash for absent. The sixth shows that
  // "na" spares "name" but not "n".
  EXPECT_EQ(f.seen, (std::vector<std::string>{"mobbit/-", "mobbit/n", "mobbit/n", "mobbit/-", "mobbit/n", "mobbit/-",
                                              "-/-"}));
}

TEST(WriteThroughStore, ReadsCopyNothing) {
  Fixture f;
  f.store->SetFloat("HighScore", 4);
  f.seen.clear();
  EXPECT_EQ(f.store->GetFloat("HighScore"), 4.0);
  EXPECT_FALSE(f.store->GetInt("HighScore"));
  EXPECT_FALSE(f.store->GetString("missing"));
  EXPECT_TRUE(f.store->Has("HighScore"));
  EXPECT_TRUE(f.seen.empty());
}

}  // namespace
