// Replays every input kept under tests/data/<reader>/ through the fuzz harness of that reader:
// each one broke the reader once, and must now be read (or refused) without fault. A harness
// aborts on a broken property; the sanitizer build catches memory and undefined behaviour.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size);

namespace {

TEST(Replay, EveryKeptInputIsReadWithoutFault) {
  const std::filesystem::path dir = PLOTWERK_REPLAY_DIR;
  std::vector<std::filesystem::path> inputs;
  if (std::filesystem::is_directory(dir))
    for (const auto& entry : std::filesystem::directory_iterator(dir))
      if (entry.is_regular_file()) inputs.push_back(entry.path());
  std::sort(inputs.begin(), inputs.end());
  for (const auto& input : inputs) {
    SCOPED_TRACE(input.filename().string());
    std::ifstream file(input, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0);
  }
}

}  // namespace
