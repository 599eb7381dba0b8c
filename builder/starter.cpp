// The starter file is generated from the key table, so it names every key the reader knows.
#include "starter.h"

#include <filesystem>

#include "config_schema.h"
#include "file_io.h"

namespace pravonix {
namespace {

// Wraps `text` into comment lines of at most `width` columns.
std::string commentLines(const std::string& text, std::size_t width = 92) {
  std::string out, line = "#";
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find(' ', pos);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(pos, end - pos);
    if (line.size() + 1 + word.size() > width && line.size() > 1) {
      out += line + "\n";
      line = "#  ";
    }
    line += " " + word;
    pos = end + 1;
  }
  return out + line + "\n";
}

std::string describe(const KeySpec& spec) {
  std::string text = spec.id ? std::string(spec.member) + " (" + std::to_string(spec.id) + "): " : std::string(spec.member) + ": ";
  text += spec.meaning;
  text += ".";
  if (spec.capacity == kNumberCapacity && (spec.kind == ValueKind::Number))
    text += " A signed 32-bit integer.";
  else if (spec.capacity != 0 && spec.capacity != kNumberCapacity && spec.kind != ValueKind::SplashTimeout)
    text += " At most " + std::to_string(spec.capacity - 1) + " characters.";
  if (spec.expanded) text += " %NAME% placeholders are expanded.";
  text += " Absent: ";
  text += spec.whenAbsent;
  text += ".";
  return text;
}

}  // namespace

std::string starterConfiguration() {
  std::string out =
      "# Pravonix configuration. `pravonix wrap THIS.toml` writes it into a copy of the launcher.\n"
      "#\n"
      "# Every key writes one value the launcher reads; an absent key writes nothing, and the\n"
      "# launcher then behaves as its \"Absent:\" note says. Texts are converted to\n"
      "# executable.code_page (1252 unless set). Paths the launcher uses are relative to the\n"
      "# executable's folder and may be written with \"/\"; files this tool reads (bitmap, icon,\n"
      "# manifest) are relative to this file. Remove the \"# \" in front of a key to set it.\n";
  for (const std::string& table : allTables()) {
    out += "\n[" + table + "]\n";
    if (table == "version") out += "# The version record Windows shows in the file's properties.\n";
    for (const KeySpec& spec : allKeys()) {
      if (table != spec.table) continue;
      out += commentLines(describe(spec));
      out += std::string(spec.activeInStarter ? "" : "# ") + spec.key + " = " + spec.sample + "\n";
    }
  }
  return out;
}

int runInit(const std::string& path, std::ostream& out, std::ostream& err) {
  const std::string text = starterConfiguration();
  if (path.empty()) {
    out << text;
    return 0;
  }
  std::error_code ignored;
  if (std::filesystem::exists(std::filesystem::symlink_status(path, ignored))) {
    err << "pravonix: " << path << " exists already; init does not replace it\n";
    return 1;
  }
  try {
    writeNewFile(path, text);
  } catch (const std::exception& error) {
    err << "pravonix: " << error.what() << "\n";
    return 1;
  }
  out << "wrote " << path << "\n";
  return 0;
}

}  // namespace pravonix
