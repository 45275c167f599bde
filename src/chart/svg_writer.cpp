#include "chart/svg_writer.hpp"

#include <cstdio>

#include "chart/visible_text.hpp"

namespace plectrel {

std::string xml_escaped(std::string_view raw) {
  // What no XML document may hold (most control characters, bytes that are no UTF-8) is shown
  // as an escape, so that the document stays well-formed whatever a keymap's text holds.
  const std::string text = visible_text(raw);
  std::string escaped;
  for (char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&apos;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

std::string svg_number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  std::string number = text;
  while (number.back() == '0') number.pop_back();
  if (number.back() == '.') number.pop_back();
  return number == "-0" ? "0" : number;
}

void SvgWriter::start_tag(std::string_view name, Attributes attributes) {
  out_ << '<' << name;
  for (const auto& [key, value] : attributes)
    out_ << ' ' << key << "=\"" << xml_escaped(value) << '"';
}

void SvgWriter::open(std::string_view name, Attributes attributes) {
  start_tag(name, attributes);
  out_ << ">\n";
}

void SvgWriter::close(std::string_view name) {
  out_ << "</" << name << ">\n";
}

void SvgWriter::empty(std::string_view name, Attributes attributes) {
  start_tag(name, attributes);
  out_ << "/>\n";
}

void SvgWriter::text_element(std::string_view name, Attributes attributes, std::string_view text) {
  start_tag(name, attributes);
  out_ << '>' << xml_escaped(text) << "</" << name << ">\n";
}

}  // namespace plectrel
