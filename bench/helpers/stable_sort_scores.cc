// The least a ranking program can do, as a yardstick for SKELDRIN's benchmarks: reads every
// score of player.dat in the current directory and stable-sorts them, highest first.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

int main() {
  const int fd = open("player.dat", O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    std::perror("player.dat");
    return 1;
  }
  constexpr size_t kRecord = 100;
  constexpr size_t kScore = 70;
  std::vector<char> buffer(size_t{1} << 18);
  std::vector<float> scores;
  size_t held = 0;
  for (;;) {
    const ssize_t n = read(fd, buffer.data() + held, buffer.size() - held);
    if (n <= 0) break;
    held += static_cast<size_t>(n);
    size_t at = 0;
    for (; at + kRecord <= held; at += kRecord) {
      float score = 0;
      std::memcpy(&score, buffer.data() + at + kScore, sizeof score);
      scores.push_back(score);
    }
    std::memmove(buffer.data(), buffer.data() + at, held - at);
    held -= at;
  }
  close(fd);
  std::stable_sort(scores.begin(), scores.end(), std::greater<>());
  // The top score, so that the sort cannot be left out.
  std::printf("%g\n", scores.empty() ? 0.0 : static_cast<double>(scores.front()));
  return 0;
}
