#pragma once
// Reads a flat XML document (such as a platform's key-value answer) into a dictionary.

#include <map>
#include <string>

namespace Korvane {

class StringExntension {
 public:
  StringExntension() = delete;

  // Every element without child elements, in document order, keyed by its local name; a
  // repeated name takes the first free key of name_0, name_1, ... The value is the element's
  // text. Throws std::invalid_argument with the parser's message when the text is not XML.
  static std::map<std::string, std::string> XmlToDictionary(const std::string& xmlString);
};

}  // namespace Korvane
