/*
 * Builds the text in one pass from left to right: plain characters are copied, doubled braces
 * shrink to one, and each item is parsed in place and replaced by its padded argument. Arguments
 * are not scanned again, so braces inside them come out unchanged. A bad format throws, so no
 * partial text is returned.
 */
#include "content/localization/composite_format.h"

#include <cstdlib>
#include <stdexcept>

namespace Korvane {
namespace {

[[noreturn]] void Malformed(std::string_view format) {
  throw std::invalid_argument("Input string was not in a correct format: " + std::string(format));
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string FormatComposite(std::string_view format, const std::vector<std::string>& args) {
  std::string out;
  out.reserve(format.size() + 16);
  std::size_t i = 0;
  const std::size_t n = format.size();
  while (i < n) {
    const char c = format[i];
    // Items consume their own closing brace, so one met here is either half of a pair or an error.
    if (c == '}') {
      if (i + 1 < n && format[i + 1] == '}') {
        out += '}';
        i += 2;
        continue;
      }
      Malformed(format);
    }
    if (c != '{') {
      out += c;
      ++i;
      continue;
    }
    if (i + 1 < n && format[i + 1] == '{') {
      out += '{';
      i += 2;
      continue;
    }
    ++i;
    if (i >= n || !IsDigit(format[i])) Malformed(format);
    std::size_t index = 0;
    while (i < n && IsDigit(format[i])) {
      index = index * 10 + static_cast<std::size_t>(format[i] - '0');
      // Checked after each digit, so a long run of digits cannot overflow; the same cap below
      // bounds the padding.
      if (index > 1000000) Malformed(format);
      ++i;
    }
    while (i < n && format[i] == ' ') ++i;
    long alignment = 0;
    if (i < n && format[i] == ',') {
      ++i;
      while (i < n && format[i] == ' ') ++i;
      bool negative = false;
      if (i < n && format[i] == '-') {
        negative = true;
        ++i;
      }
      if (i >= n || !IsDigit(format[i])) Malformed(format);
      while (i < n && IsDigit(format[i])) {
        alignment = alignment * 10 + (format[i] - '0');
        if (alignment > 1000000) Malformed(format);
        ++i;
      }
      while (i < n && format[i] == ' ') ++i;
      if (negative) alignment = -alignment;
    }
    if (i < n && format[i] == ':') {
      while (i < n && format[i] != '}') {
        if (format[i] == '{') Malformed(format);
        ++i;
      }
    }
    if (i >= n || format[i] != '}') Malformed(format);
    ++i;
    // Tested after the closing brace, so a malformed item is reported as such first.
    if (index >= args.size()) throw std::invalid_argument("Index (zero based) must be greater than or equal to zero and less than the size of the argument list.");
    const std::string& arg = args[index];
    const std::size_t width = static_cast<std::size_t>(std::labs(alignment));
    // "{0,5}" with "abc" gives two spaces and "abc"; -5 puts them behind. Width counts bytes, and
    // longer arguments are not cut.
    if (alignment > 0 && arg.size() < width) out.append(width - arg.size(), ' ');
    out += arg;
    if (alignment < 0 && arg.size() < width) out.append(width - arg.size(), ' ');
  }
  return out;
}

}  // namespace Korvane
