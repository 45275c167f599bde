#pragma once
// Just enough of an SVG writer for the chord chart: elements with attributes, text escaped for
// XML, numbers in millimetres with at most two decimals.
#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

namespace plectrel {

std::string xml_escaped(std::string_view text);

// "12.5", "3", "0.25": short and locale-independent.
std::string svg_number(double value);

class SvgWriter {
 public:
  using Attributes = std::initializer_list<std::pair<std::string_view, std::string>>;

  explicit SvgWriter(std::ostream& out) : out_(out) {}

  void open(std::string_view name, Attributes attributes);
  void close(std::string_view name);
  void empty(std::string_view name, Attributes attributes);
  // An element holding only text.
  void text_element(std::string_view name, Attributes attributes, std::string_view text);
  void raw(std::string_view text) { out_ << text; }

 private:
  void start_tag(std::string_view name, Attributes attributes);
  std::ostream& out_;
};

}  // namespace plectrel
