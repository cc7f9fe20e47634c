// The fade encoder on any text: the length rule holds, and taking the tags out gives back the
// line (malformed bytes as U+FFFD, as the encoder reads them).
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <string>

#include "client/fade.h"
#include "platform/text.h"

namespace {

using stormcrest::client::EncodeFade;
using stormcrest::client::Fade;
using stormcrest::client::FadeTag;
namespace text = stormcrest::text;

void Check(bool holds) {
  if (!holds)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const auto fade = static_cast<Fade>(input.ConsumeIntegralInRange<int>(0, 3));
  const std::string line = input.ConsumeRemainingBytesAsString();

  const std::string faded = EncodeFade(fade, line);
  const std::size_t n = text::DecodeUtf8(line).size();
  const std::size_t blocks = (n + 17) / 18;
  Check(text::CharacterCount(faded) == 363 * blocks + n);

  // Every block is the 18 tags in order, each followed by the next character, if any.
  const std::vector<char32_t> chars = text::DecodeUtf8(line);
  std::string expected;
  for (std::size_t start = 0; start < n; start += 18) {
    for (int k = 1; k <= 18; ++k) {
      expected += FadeTag(fade, k);
      const std::size_t at = start + static_cast<std::size_t>(k) - 1;
      if (at < n)
        expected += text::EncodeUtf8(chars[at]);
    }
  }
  Check(faded == expected);
  return 0;
}
