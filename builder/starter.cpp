// The starter file is generated from the key table, so it names every key the reader knows.
#include "starter.h"

#include <filesystem>

#include "config_schema.h"
#include "file_io.h"
#include "show.h"
#include "value_codecs.h"

namespace pravonix {
namespace {

// Builds the text of a starter configuration from the schema's tables and keys and hands it to the
// user. The description of a key joins the schema's own wording with the sentence its codec
// supplies through form, so a new kind of value is explained by its codec, not here. runInit
// composes the whole text first, then either prints it or creates a file, and turns a failed write
// into exit code 1.
std::string describe(const KeySpec& def) {
  std::string text = def.id ? std::string(def.member) + " (" + std::to_string(def.id) + "): " : std::string(def.member) + ": ";
  text += def.meaning;
  text += ".";
  // The form text brings its own leading space and may be empty, so no separator is added here.
  text += codecOf(def.kind).form(def);
  if (def.expanded) text += " %NAME% placeholders are expanded.";
  text += " Absent: ";
  text += def.whenAbsent;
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
      "# executable.code_page (1252 when absent; this file sets \"utf-8\"). runtime.bundled,\n"
      "# application.jar and application.working_directory are relative to the executable's\n"
      "# folder; class-path entries are passed as written, so they are relative to the working\n"
      "# directory (%EXEDIR% is the executable's folder). Paths may be written with \"/\"; files\n"
      "# this tool reads (bitmap, icon, manifest, embed_jar) are relative to this file. Remove\n"
      "# the \"# \" in front of a key to set it.\n"
      "#\n"
      "# For a new application, the 64-bit launcher running the runtime in its own process is\n"
      "# the recommended form: executable.architecture set to \"x64\" with a 64-bit runtime,\n"
      "# and runtime.in_process set to true. Windows then sees the application as this\n"
      "# executable (the taskbar, pinning, Task Manager, the firewall); the launcher falls back\n"
      "# to a child process by itself where the runtime does not allow it.\n";
  for (const std::string& table : allTables()) {
    out += "\n[" + table + "]\n";
    if (table == "version") out += "# The version record Windows shows in the file's properties.\n";
    bool first = true;
    for (const KeySpec& def : allKeys()) {
      // Keys keep the key table's order within their table, even if that table mixes keys of
      // several tables.
      if (table != def.table) continue;
      if (!first) out += "\n";
      first = false;
      out += commentLines(describe(def));
      // The sample goes out unquoted, so it must already be valid TOML; an inactive key gets "# "
      // and stays a comment.
      out += std::string(def.activeInStarter ? "" : "# ") + def.key + " = " + def.sample + "\n";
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
  // symlink_status looks at the link itself, so a link whose target is missing counts as existing
  // too.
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
