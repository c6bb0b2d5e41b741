/*
 * Reads whole files as bytes and rewrites a file only when its content differs, writing a sibling
 * ".tmp" file first and then renaming it onto the target.
 */
#include "output_file.h"

#include <fstream>
#include <iterator>
#include <sstream>

namespace solvaren::tools {

oriel::Expected<std::string> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return oriel::fail("cannot open " + path.string());
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return oriel::fail("cannot read " + path.string());
  return text.str();
}

oriel::Expected<void> write_if_changed(const std::filesystem::path& path, std::string_view text) {
  // A file that is missing or cannot be read counts as changed and is written.
  if (auto existing = read_file(path); existing && *existing == text) return {};
  std::filesystem::create_directories(path.parent_path());
  const std::filesystem::path temporary = path.string() + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out.flush()) return oriel::fail("cannot write " + temporary.string());
  }
  std::error_code error;
  // The rename puts the new bytes in place in one step, after the temporary file has been flushed
  // and closed at the end of the block above.
  std::filesystem::rename(temporary, path, error);
  if (error) return oriel::fail("cannot replace " + path.string() + ": " + error.message());
  return {};
}

}  // namespace solvaren::tools
