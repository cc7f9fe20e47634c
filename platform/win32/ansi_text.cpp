/*
 * Converts text between UTF-8, the ANSI code page and UTF-16 through UTF-16. Every conversion
 * widens with MultiByteToWideChar and narrows with WideCharToMultiByte, and each of these is
 * called twice: first to size the buffer, then to fill it. A failure gives an empty string, not an
 * error.
 */
#include "platform/win32/ansi_text.h"

#include "platform/win32/windows_api.h"

#include <limits>

namespace stormcrest::win32 {
namespace {

// The Win32 conversions count in int; longer texts are cut rather than wrapped round.
int ClampedLength(std::size_t size) {
  // Dividing by four leaves room for growth: one input unit can need up to three output units, so
  // the count a call returns still fits in int.
  constexpr auto kMax = static_cast<std::size_t>(std::numeric_limits<int>::max() / 4);
  return static_cast<int>(size < kMax ? size : kMax);
}

std::wstring ToWide(UINT codePage, std::string_view bytes) {
  if (bytes.empty())
    return {};
  const int length = ClampedLength(bytes.size());
  const int needed = MultiByteToWideChar(codePage, 0, bytes.data(), length, nullptr, 0);
  if (needed <= 0)
    return {};
  std::wstring wide(static_cast<std::size_t>(needed), L'\0');
  const int written = MultiByteToWideChar(codePage, 0, bytes.data(), length, wide.data(), needed);
  // A failed second call leaves an empty result rather than a buffer of zeros.
  wide.resize(static_cast<std::size_t>(written > 0 ? written : 0));
  return wide;
}

std::string FromWide(UINT codePage, DWORD flags, std::wstring_view wide) {
  if (wide.empty())
    return {};
  const int length = ClampedLength(wide.size());
  const int needed =
      WideCharToMultiByte(codePage, flags, wide.data(), length, nullptr, 0, nullptr, nullptr);
  if (needed <= 0)
    return {};
  std::string bytes(static_cast<std::size_t>(needed), '\0');
  const int written = WideCharToMultiByte(codePage, flags, wide.data(), length, bytes.data(),
                                          needed, nullptr, nullptr);
  bytes.resize(static_cast<std::size_t>(written > 0 ? written : 0));
  return bytes;
}

}  // namespace

std::string Utf8ToAnsi(std::string_view utf8) {
  // U+FFFD from malformed input has no ANSI form either and so turns into '?'.
  return FromWide(CP_ACP, WC_NO_BEST_FIT_CHARS, ToWide(CP_UTF8, utf8));
}

// For CP_UTF8 output, WideCharToMultiByte takes no best-fit flag, hence 0 here and in WideToUtf8.
std::string AnsiToUtf8(std::string_view ansi) {
  return FromWide(CP_UTF8, 0, ToWide(CP_ACP, ansi));
}

std::wstring Utf8ToWide(std::string_view utf8) {
  return ToWide(CP_UTF8, utf8);
}

std::string WideToUtf8(std::wstring_view wide) {
  return FromWide(CP_UTF8, 0, wide);
}

}  // namespace stormcrest::win32
