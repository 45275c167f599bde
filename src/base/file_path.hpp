#pragma once
// The program keeps every file name as UTF-8 text, as it reads its command line on every system.
// The C++ library opens a file by a path in the system's own form: on Windows UTF-16, where a
// name given as a plain string would be read in the ANSI code page and lose every character
// outside it; on Linux the bytes as they are.
#include <filesystem>
#include <string>

namespace plectrel {

// The path named by `utf8`. A name that is no valid UTF-8 (a Linux file name may be any bytes)
// is taken as it is.
std::filesystem::path file_path(const std::string& utf8);

// The UTF-8 text of `path`, as messages show it.
std::string utf8_path(const std::filesystem::path& path);

}  // namespace plectrel
