/*
 * Flattens an XML document into a map: it parses the text, then walks the tree depth first and
 * stores the elements that hold no other element. Parent names are not part of the keys, so equal
 * names under different parents compete for the same key.
 */
#include "foundation/string_extension.h"

#include <cstring>
#include <stdexcept>

#include <pugixml.hpp>

namespace Korvane {
namespace {

std::string LocalName(const char* name) {
  const char* colon = std::strrchr(name, ':');
  return colon ? std::string(colon + 1) : std::string(name);
}

bool HasChildElement(const pugi::xml_node& node) {
  for (const pugi::xml_node& child : node.children()) {
    if (child.type() == pugi::node_element) return true;
  }
  return false;
}

// All text directly inside a leaf element, CDATA included.
std::string Text(const pugi::xml_node& node) {
  std::string text;
  for (const pugi::xml_node& child : node.children()) {
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) text += child.value();
  }
  return text;
}

void Collect(const pugi::xml_node& node, std::map<std::string, std::string>& result) {
  for (const pugi::xml_node& child : node.children()) {
    if (child.type() != pugi::node_element) continue;
    if (HasChildElement(child)) {
      // The parent itself gets no entry: its name, and any text beside its child elements, is
      // dropped.
      Collect(child, result);
      continue;
    }
    const std::string name = LocalName(child.name());
    std::string key = name;
    // The plain name is tried before any suffix, so three id elements become id, id_0 and id_1.
    for (int i = 0; result.count(key) != 0; ++i) key = name + "_" + std::to_string(i);
    result.emplace(std::move(key), Text(child));
  }
}

}  // namespace

std::map<std::string, std::string> StringExntension::XmlToDictionary(const std::string& xmlString) {
  pugi::xml_document document;
  const pugi::xml_parse_result parsed = document.load_buffer(xmlString.data(), xmlString.size());
  if (!parsed) throw std::invalid_argument(parsed.description());
  std::map<std::string, std::string> result;
  Collect(document, result);
  return result;
}

}  // namespace Korvane
