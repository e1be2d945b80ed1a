// One ordered record of what happened in a test: the doubles' calls and the captured output
// lines, so that an order across services is one assertion. Safe from any thread.
#pragma once

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace support {

class Trace {
 public:
  void add(std::string entry);
  std::vector<std::string> entries() const;
  // The thread each entry was added on, in the same order.
  std::vector<std::thread::id> threads() const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> entries_;
  std::vector<std::thread::id> threads_;
};

}  // namespace support
