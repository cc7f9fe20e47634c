#include "client/fade.h"

#include "platform/text.h"

namespace stormcrest::client {
namespace {

constexpr int kTagsPerBlock = 18;

constexpr std::array<std::string_view, 18> kBlue = {
    "000019", "000026", "00003F", "000058", "000072", "00008B", "0000A5", "0000BE", "0000D7",
    "0000F1", "0000D7", "0000BE", "0000A5", "00008B", "000072", "000058", "00003F", "000026"};
constexpr std::array<std::string_view, 18> kRed = {
    "FF0000", "990000", "880000", "770000", "660000", "550000", "440000", "330000", "220000",
    "110000", "220000", "330000", "440000", "550000", "660000", "770000", "880000", "990000"};
constexpr std::array<std::string_view, 18> kGrey = {
    "000000", "111111", "222222", "333333", "444444", "555555", "666666", "777777", "888888",
    "999999", "888888", "777777", "666666", "555555", "444444", "333333", "222222", "111111"};
constexpr std::array<std::string_view, 18> kBlueGreen = {
    "0000FF", "001199", "002288", "003377", "004466", "005555", "006644", "007733", "008822",
    "009911", "008822", "007733", "006644", "005555", "004466", "003377", "002288", "001199"};

}  // namespace

const std::array<std::string_view, 18>& FadePalette(Fade fade) {
  switch (fade) {
    case Fade::kBlue:
      return kBlue;
    case Fade::kRed:
      return kRed;
    case Fade::kGrey:
      return kGrey;
    case Fade::kBlueGreen:
      break;
  }
  return kBlueGreen;
}

std::string FadeTag(Fade fade, int k) {
  std::string tag = k == 1 ? "<b>" : "";
  tag += "<FONT COLOR=#";
  tag += FadePalette(fade)[static_cast<std::size_t>(k - 1)];
  tag += ">";
  return tag;
}

std::string EncodeFade(Fade fade, std::string_view line) {
  const std::vector<char32_t> chars = text::DecodeUtf8(line);
  const std::size_t n = chars.size();
  std::array<std::string, kTagsPerBlock> tags;
  for (int k = 1; k <= kTagsPerBlock; ++k)
    tags[static_cast<std::size_t>(k - 1)] = FadeTag(fade, k);

  std::string faded;
  faded.reserve(((n + kTagsPerBlock - 1) / kTagsPerBlock) * 363 + line.size());
  // A block per 18 characters; positions past the end keep their tag and get no character.
  for (std::size_t start = 0; start < n; start += kTagsPerBlock) {
    for (std::size_t k = 0; k < kTagsPerBlock; ++k) {
      faded += tags[k];
      if (start + k < n)
        faded += text::EncodeUtf8(chars[start + k]);
    }
  }
  return faded;
}

}  // namespace stormcrest::client
