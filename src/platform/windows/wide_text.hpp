#pragma once
// The program's text is UTF-8; the Win32 calls that take any character are the UTF-16 ("W")
// ones. These convert between the two.
#include <string>
#include <string_view>

namespace plectrel {

// `utf8` in UTF-16; a byte that is no UTF-8 becomes U+FFFD.
std::wstring wide_text(std::string_view utf8);

// `wide` in UTF-8; a lone surrogate becomes U+FFFD.
std::string utf8_text(std::wstring_view wide);

}  // namespace plectrel
