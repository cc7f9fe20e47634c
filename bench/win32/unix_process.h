#pragma once
// Under Wine: the Unix side of a Windows process, read through Wine's Z: drive (/proc).
#include <functional>
#include <optional>
#include <string>

namespace stormcrest::bench::win32 {

// A whole file, or "" where it cannot be read.
std::string ReadWhole(const std::string& path);

// The first Unix process whose command line `matches` says is the one, if any (none outside Wine).
std::optional<unsigned long> UnixPidWhere(
    const std::function<bool(const std::string& commandLine)>& matches);

}  // namespace stormcrest::bench::win32
