// Another program's side of the X selections, for GUI tests: a second X
// client on the test's display (its own connection and thread) that owns a
// selection as other programs do, or reads one as a middle click or a paste in
// another program would. The test's own windows answer while the test pumps
// their events.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct _XDisplay;

namespace kess_test {

// Owns `selection` ("CLIPBOARD" or "PRIMARY") from construction until it is
// destroyed or another client takes it, offering `bytes` under each of
// `targets` (e.g. "UTF8_STRING", "STRING") and the list of them under TARGETS.
class x_selection_owner {
 public:
  x_selection_owner(const std::string& selection, std::vector<std::string> targets, std::string bytes);
  ~x_selection_owner();
  x_selection_owner(const x_selection_owner&) = delete;
  x_selection_owner& operator=(const x_selection_owner&) = delete;

  // True once the selection is ours (after the constructor, unless the display
  // is gone) and until another client takes it.
  bool owns() const { return owned.load(); }

 private:
  void serve(_XDisplay* d);

  std::string selection;
  std::vector<std::string> targets;
  std::string bytes;
  std::atomic<bool> owned{false};
  std::atomic<bool> stop{false};
  std::thread thread;
};

// The bytes another program gets when it asks for `selection` as `target`,
// or nothing when nobody owns it, the owner refuses the target or no answer
// comes within `milliseconds`. Pumps the test's events while it waits.
std::optional<std::string> x_selection_read(const std::string& selection, const std::string& target,
                                            int milliseconds = 10000);

}  // namespace kess_test
