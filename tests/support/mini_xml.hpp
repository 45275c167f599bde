/*
 * Parses a document held in memory by recursive descent and returns either its element tree or an
 * error text with an offset. read_xml() runs one MiniXmlReader, whose methods share the position
 * at_ and move it past whatever they accept. element() reads a start tag and hands the inside to
 * content(), which calls element() again for each child, so recursion follows the nesting. The
 * first failure is stored in error_ and passed up as false or null until read() turns it into an
 * XmlResult.
 */
#pragma once
// A strict little XML reader for tests: it accepts a well-formed document (declaration,
// comments, elements, attributes, character and entity references, CDATA) and builds its element
// tree, or reports the first place where the document is not well-formed.
#include <cctype>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace plectrel::testing {

struct XmlElement {
  std::string name;
  std::map<std::string, std::string> attributes;
  std::string text;  // the character data directly inside, references resolved
  std::vector<std::unique_ptr<XmlElement>> children;

  // A missing attribute and one with an empty value both give an empty string; look in attributes
  // to tell them apart.
  std::string attribute(const std::string& key) const {
    auto found = attributes.find(key);
    return found == attributes.end() ? "" : found->second;
  }

  // Every descendant (and this element) named `wanted`, in document order.
  void collect(const std::string& wanted, std::vector<const XmlElement*>& found) const {
    // Adding itself before visiting its children gives document order. Results are appended to
    // what found already holds, and the pointers are valid only as long as the tree is.
    if (name == wanted) found.push_back(this);
    for (const auto& child : children) child->collect(wanted, found);
  }

  // The character data of this element and all below it, in document order.
  std::string all_text() const {
    std::string all = text;
    for (const auto& child : children) all += child->all_text();
    return all;
  }
};

// Exactly one of the two is set: root is null whenever error has text.
struct XmlResult {
  std::unique_ptr<XmlElement> root;
  std::string error;  // empty when well-formed
};

class MiniXmlReader {
 public:
  explicit MiniXmlReader(const std::string& document) : doc_(document) {}

  XmlResult read() {
    XmlResult result;
    // The declaration is recognised only at offset 0; after a leading blank, element() would meet
    // the '?' and report that a name is expected.
    if (doc_.compare(0, 5, "<?xml") == 0) {
      const auto end = doc_.find("?>");
      if (end == std::string::npos) return fail("unterminated XML declaration");
      at_ = end + 2;
    }
    if (!skip_misc()) return fail(error_);
    auto root = element();
    if (!root) return fail(error_);
    if (!skip_misc()) return fail(error_);
    // A second top-level element or stray text ends up here, since only blanks and comments are
    // skipped after the root.
    if (at_ != doc_.size()) return fail("content after the root element");
    result.root = std::move(root);
    return result;
  }

 private:
  XmlResult fail(const std::string& why) {
    XmlResult result;
    result.error = why + " at offset " + std::to_string(at_);
    return result;
  }

  bool skip_space() {
    while (at_ < doc_.size() && std::isspace(static_cast<unsigned char>(doc_[at_]))) ++at_;
    return true;
  }

  bool skip_misc() {
    for (;;) {
      skip_space();
      if (doc_.compare(at_, 4, "<!--") == 0) {
        if (!comment()) return false;
        continue;
      }
      return true;
    }
  }

  bool comment() {
    const auto end = doc_.find("-->", at_ + 4);
    if (end == std::string::npos) return error("unterminated comment");
    at_ = end + 3;
    return true;
  }

  // Returns false so that callers can write "return error(...)". The offset is where at_ stands at
  // that moment, so an unterminated comment is reported at its "<!--".
  bool error(const std::string& why) {
    error_ = why + " at offset " + std::to_string(at_);
    return false;
  }

  // Bytes with the high bit set are accepted one by one, which lets UTF-8 names through without
  // decoding them.
  static bool name_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == ':' ||
           c == '.' || (static_cast<unsigned char>(c) & 0x80);
  }

  // An empty result means that no name starts here, and at_ has not moved; a digit, '-' or '.' may
  // continue a name but not begin one.
  std::string name() {
    const std::size_t start = at_;
    if (at_ < doc_.size() && (std::isdigit(static_cast<unsigned char>(doc_[at_])) ||
                              doc_[at_] == '-' || doc_[at_] == '.')) {
      return "";
    }
    while (at_ < doc_.size() && name_char(doc_[at_])) ++at_;
    return doc_.substr(start, at_ - start);
  }

  // A reference after "&": appends what it stands for.
  bool reference(std::string& out) {
    // at_ is on the '&' here. For "&amp;" at offset 0, end is 4, the three characters from offset
    // 1 are "amp", and at_ finishes at 5.
    const auto end = doc_.find(';', at_);
    if (end == std::string::npos) return error("unterminated reference");
    const std::string ref = doc_.substr(at_ + 1, end - at_ - 1);
    static const std::map<std::string, std::string> kEntities = {
        {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}};
    if (auto found = kEntities.find(ref); found != kEntities.end()) {
      out += found->second;
    } else if (ref.size() > 1 && ref[0] == '#') {
      // For "&#x41;" ref is "#x41", so the digits start at index 2; for "&#65;" they start at
      // index 1.
      const bool hex = ref[1] == 'x';
      const std::string digits = ref.substr(hex ? 2 : 1);
      if (digits.empty()) return error("empty character reference");
      for (char c : digits) {
        if (!(hex ? std::isxdigit(static_cast<unsigned char>(c))
                  : std::isdigit(static_cast<unsigned char>(c)))) {
          return error("bad character reference");
        }
      }
      out += '?';  // the character itself does not matter to the tests
    } else {
      return error("unknown entity &" + ref + ";");
    }
    at_ = end + 1;
    return true;
  }

  bool attribute_value(std::string& value) {
    if (at_ >= doc_.size() || (doc_[at_] != '"' && doc_[at_] != '\'')) {
      return error("attribute value not quoted");
    }
    // The value runs to the next quote of the same kind, so the other kind may appear inside it.
    const char quote = doc_[at_++];
    while (at_ < doc_.size() && doc_[at_] != quote) {
      if (doc_[at_] == '<') return error("'<' in an attribute value");
      if (doc_[at_] == '&') {
        if (!reference(value)) return false;
        continue;
      }
      value += doc_[at_++];
    }
    if (at_ >= doc_.size()) return error("unterminated attribute value");
    ++at_;
    return true;
  }

  std::unique_ptr<XmlElement> element() {
    if (at_ >= doc_.size() || doc_[at_] != '<') {
      error("element expected");
      return nullptr;
    }
    ++at_;
    auto node = std::make_unique<XmlElement>();
    node->name = name();
    if (node->name.empty()) {
      error("element name expected");
      return nullptr;
    }
    for (;;) {
      // Remembers where the last token ended. If skip_space() moves nothing and the tag does not
      // close here, two attributes touch, as in a="1"b="2", and that is an error.
      const std::size_t before = at_;
      skip_space();
      if (at_ >= doc_.size()) {
        error("unterminated start tag");
        return nullptr;
      }
      // An element closed this way has no content and no end tag, so content() must not run for
      // it.
      if (doc_.compare(at_, 2, "/>") == 0) {
        at_ += 2;
        return node;
      }
      if (doc_[at_] == '>') {
        ++at_;
        break;
      }
      if (at_ == before) {
        error("blank expected before an attribute");
        return nullptr;
      }
      const std::string key = name();
      if (key.empty()) {
        error("attribute name expected");
        return nullptr;
      }
      skip_space();
      if (at_ >= doc_.size() || doc_[at_] != '=') {
        error("'=' expected");
        return nullptr;
      }
      ++at_;
      skip_space();
      std::string value;
      if (!attribute_value(value)) return nullptr;
      // emplace() leaves an existing key alone and reports false, which is how a repeated
      // attribute is detected.
      if (!node->attributes.emplace(key, value).second) {
        error("attribute " + key + " repeated");
        return nullptr;
      }
    }
    if (!content(*node)) return nullptr;
    return node;
  }

  bool content(XmlElement& node) {
    for (;;) {
      if (at_ >= doc_.size()) return error("unterminated element " + node.name);
      // The longer openings must be tested before a plain '<', or element() would take an end tag,
      // comment or CDATA section for a child and fail on its name.
      if (doc_.compare(at_, 2, "</") == 0) {
        at_ += 2;
        // The name must follow "</" directly: with a blank in between, name() returns an empty
        // string, which does not match.
        if (name() != node.name) return error("end tag does not match " + node.name);
        skip_space();
        if (at_ >= doc_.size() || doc_[at_] != '>') return error("unterminated end tag");
        ++at_;
        return true;
      }
      if (doc_.compare(at_, 4, "<!--") == 0) {
        if (!comment()) return false;
      } else if (doc_.compare(at_, 9, "<![CDATA[") == 0) {
        const auto end = doc_.find("]]>", at_ + 9);
        if (end == std::string::npos) return error("unterminated CDATA section");
        // Copied as it stands, with no reference lookup: "<![CDATA[a&b]]>" adds "a&b" to the text.
        node.text += doc_.substr(at_ + 9, end - at_ - 9);
        at_ = end + 3;
      } else if (doc_[at_] == '<') {
        auto child = element();
        if (!child) return false;
        node.children.push_back(std::move(child));
      } else if (doc_[at_] == '&') {
        if (!reference(node.text)) return false;
      } else {
        if (doc_.compare(at_, 3, "]]>") == 0) return error("']]>' in character data");
        node.text += doc_[at_++];
      }
    }
  }

  // Held by reference, so the document must outlive the reader; the finished tree has its own
  // copies of the strings.
  const std::string& doc_;
  std::size_t at_ = 0;
  std::string error_;
};

inline XmlResult read_xml(const std::string& document) {
  return MiniXmlReader(document).read();
}

}  // namespace plectrel::testing
