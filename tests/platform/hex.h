#pragma once

// Bytes and UTF-16 code units as hex, for messages of failed comparisons.
#include <cstdio>
#include <string>
#include <string_view>

inline std::string Hex(std::string_view bytes) {
  std::string out;
  char buf[4];
  for (unsigned char b : bytes) {
    std::snprintf(buf, sizeof buf, "%02X ", b);
    out += buf;
  }
  return out;
}

inline std::string Hex(std::u16string_view units) {
  std::string out;
  char buf[6];
  for (char16_t u : units) {
    std::snprintf(buf, sizeof buf, "%04X ", static_cast<unsigned>(u));
    out += buf;
  }
  return out;
}
