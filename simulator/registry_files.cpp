// Registry files as `reg export` and regedit write them, loaded into the fake registry:
// keys, string, number, binary and the other hex-typed values. A line that is none of
// these stops the load with the file's name and the line's number.
#include <cctype>
#include <fstream>
#include <iterator>
#include <sstream>

#include "simulator/fake.h"
#include "simulator/loaders.h"

namespace simulator {

// Turns the text of a registry export into calls that fill the fake registry. loadRegistryFile
// reads the bytes and passes them to loadRegistryText, which splits them into numbered lines,
// checks the header, joins continued hex lines and hands each key or value line to a Loader. The
// Loader keeps the current root and key between lines, so a value lands under the key opened last
// before it. For keys and values alike, placements() decides which registry views receive the
// data. Text is narrowed to 8 bits by the caller's conversion, or by narrowUtf16 when none is
// given.
std::string narrowUtf16(const std::u16string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); i++) {
        char16_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size()) i++;  // a pair: one '?'
        out += unit < 0x100 ? static_cast<char>(unit) : '?';
    }
    return out;
}

namespace {

// Keeps a line's 1-based position with its text, so an error can still name the right line after
// blank lines are skipped and continued ones joined.
struct Line {
    std::string text;
    int number;
};

// Works on its own copy, so callers can compare without regard to case and still keep the key's
// spelling. The cast to unsigned char matters: toupper is undefined for the negative values a
// plain char can hold.
std::string upperCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The file's lines as 8-bit text, with the encoding it declares by its first bytes.
std::vector<Line> readLines(const std::string& bytes, const std::string& path, bool* unicode,
                            const Narrowing& narrow) {
    std::string text;
    *unicode = bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
               static_cast<unsigned char>(bytes[1]) == 0xFE;
    if (*unicode) {
        // The mark and each code unit take two bytes, so an odd total means that the last unit was
        // cut in half.
        if (bytes.size() % 2) throw LoadError(path + ": UTF-16 text of an odd number of bytes");
        std::u16string units;
        // Starts behind the two-byte mark and puts the low byte first: the bytes 41 00 become
        // 0x0041, "A".
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                           static_cast<unsigned char>(bytes[i + 1]) << 8);
        text = narrow(units);
    } else if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE &&
               static_cast<unsigned char>(bytes[1]) == 0xFF) {
        throw LoadError(path + ":1: UTF-16 big-endian is not a registry file encoding");
    } else {
        // Only the UTF-8 mark is taken off; the bytes after it are kept as they are, without
        // decoding. For fewer than three bytes compare simply reports a difference.
        text = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? bytes.substr(3) : bytes;
    }
    std::vector<Line> lines;
    std::istringstream stream(text);
    std::string line;
    int number = 0;
    while (std::getline(stream, line)) {
        number++;
        // getline splits at the line feed only. A carriage return left behind would spoil the
        // exact header comparison and hide the backslash that continues a hex list.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(Line{line, number});
    }
    return lines;
}

struct Loader {
    std::string path;
    // When false, all data goes to the 32-bit view; when true, placements() chooses the views by
    // path.
    bool wow64 = false;
    bool version5 = false;  // "Windows Registry Editor Version 5.00": hex(2) and hex(7) data are UTF-16
    Narrowing narrow;
    // Needed beside `key`, which is also empty after a line that names only a root, such as
    // [HKEY_USERS]; values are allowed there.
    bool haveKey = false;
    RegistryRoot root = RegLocalMachine;
    std::string key;
    // Set before each line is handled. For a value continued over several lines it stays at the
    // first of them.
    int line = 0;

    // Being noreturn lets quoted() end in a call to it without a return value.
    [[noreturn]] void fail(const std::string& what) const {
        throw LoadError(path + ":" + std::to_string(line) + ": " + what);
    }

    void openKey(const std::string& text) {
        // The shortest line accepted has one character between the brackets, so "[]" fails here
        // too.
        if (text.size() < 3 || text.back() != ']') fail("a key line must end in ']'");
        std::string name = text.substr(1, text.size() - 2);
        if (!name.empty() && name[0] == '-') fail("deleting a key is not supported here");
        size_t slash = name.find('\\');
        // Without a backslash `slash` is npos, and substr then takes the whole name as the root.
        std::string rootName = upperCase(name.substr(0, slash));
        static const std::pair<const char*, RegistryRoot> roots[] = {
            {"HKEY_LOCAL_MACHINE", RegLocalMachine}, {"HKEY_CURRENT_USER", RegCurrentUser},
            {"HKEY_CLASSES_ROOT", RegClassesRoot},   {"HKEY_USERS", RegUsers},
            {"HKEY_CURRENT_CONFIG", RegCurrentConfig}, {"HKLM", RegLocalMachine},
            {"HKCU", RegCurrentUser},                {"HKCR", RegClassesRoot},
            {"HKU", RegUsers},                       {"HKCC", RegCurrentConfig}};
        bool known = false;
        for (const auto& item : roots)
            if (rootName == item.first) {
                root = item.second;
                known = true;
            }
        if (!known) fail("unknown registry root '" + name.substr(0, slash) + "'");
        // [HKLM\Software\Acme] gives RegLocalMachine and "Software\Acme"; a root alone gives an
        // empty path.
        key = slash == std::string::npos ? "" : name.substr(slash + 1);
        haveKey = true;
        // The key is added at once, so that one without values exists as well.
        addKey();
    }

    // The views a key of the export goes to, and its path there.
    std::vector<std::pair<fake::View, std::string>> placements() const {
        if (!wow64) return {{fake::View32, key}};
        std::string upper = upperCase(key);
        const std::string software = "SOFTWARE", redirected = "SOFTWARE\\WOW6432NODE";
        // The comparison includes the backslash after the name, so a key such as SOFTWAREX does
        // not count as being below SOFTWARE.
        bool belowSoftware = root == RegLocalMachine &&
                             (upper == software || upper.compare(0, software.size() + 1, software + "\\") == 0);
        if (!belowSoftware) return {{fake::BothViews, key}};
        if (upper == redirected)
            return {{fake::View64, key}, {fake::View32, key.substr(0, software.size())}};
        // Software\WOW6432Node\Acme stays as it is in the 64-bit view and becomes Software\Acme in
        // the 32-bit one. The cut is made in `key`, not in `upper`, to keep the file's spelling;
        // the second piece begins with its backslash.
        if (upper.compare(0, redirected.size() + 1, redirected + "\\") == 0)
            return {{fake::View64, key},
                    {fake::View32, key.substr(0, software.size()) + key.substr(redirected.size())}};
        if (upper == software) return {{fake::BothViews, key}};
        // Other keys below Software are the 64-bit programs' own; the 32-bit view gets its data
        // from the WOW6432Node branch.
        return {{fake::View64, key}};
    }

    void addKey() const {
        for (const auto& place : placements()) fake::addRegistryKey(root, place.second, place.first);
    }

    void setValue(const std::string& name, const std::string& bytes) const {
        for (const auto& place : placements())
            fake::setRegistryValue(root, place.second, name, bytes, place.first);
    }

    // A quoted text from `at` (on the opening quote); returns the index after the closing one.
    size_t quoted(const std::string& text, size_t at, std::string* out) const {
        out->clear();
        for (size_t i = at + 1; i < text.size(); i++) {
            if (text[i] == '\\' && i + 1 < text.size()) {
                // Stepping over the escaped character keeps \" from closing the text. A doubled
                // backslash and \" both end in the last branch, which takes the character itself.
                char next = text[++i];
                if (next == 'n') *out += '\n';
                else if (next == 'r') *out += '\r';
                else if (next == '0') *out += '\0';
                else *out += next;
            } else if (text[i] == '"') {
                return i + 1;
            } else {
                *out += text[i];
            }
        }
        fail("a quoted text without its closing quote");
    }

    std::string hexBytes(const std::string& list) const {
        std::string bytes, digits;
        // Runs one step past the end and treats that step as a comma, so the last byte is stored
        // without a copy of the code after the loop.
        for (size_t i = 0; i <= list.size(); i++) {
            char c = i < list.size() ? list[i] : ',';
            if (c == ' ' || c == '\t') continue;
            if (c == ',') {
                // An empty item is accepted only at that extra step: "01,02," gives two bytes and
                // an empty list gives none, while "01,,02" fails.
                if (digits.empty()) {
                    if (i < list.size()) fail("an empty byte in a hex list");
                    continue;
                }
                if (digits.size() > 2) fail("'" + digits + "' is not a byte");
                bytes += static_cast<char>(std::stoul(digits, nullptr, 16));
                digits.clear();
            } else if (std::isxdigit(static_cast<unsigned char>(c))) {
                digits += c;
            } else {
                fail(std::string("'") + c + "' in a hex list");
            }
        }
        return bytes;
    }

    // Version 5 files hold the expandable and multi-string types as UTF-16; the launcher's
    // queries (the "A" calls) see them in 8 bits.
    std::string narrowed(const std::string& bytes) const {
        // The values of a REGEDIT4 file are 8-bit already, and pairing their bytes would garble
        // them.
        if (!version5) return bytes;
        std::u16string units;
        for (size_t i = 0; i + 1 < bytes.size(); i += 2)
            units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                           static_cast<unsigned char>(bytes[i + 1]) << 8);
        return narrow(units);
    }

    // Needs a line that is not empty and has no leading blanks, since it looks at text[0]
    // unchecked. The data is tried as quoted text, dword, plain hex and typed hex in turn; what
    // matches none of them fails.
    void value(const std::string& text) {
        if (!haveKey) fail("a value before the first key");
        std::string name;
        size_t at;
        // "@" leaves the name empty, which stands for the key's default value.
        if (text[0] == '@') {
            at = 1;
        } else {
            at = quoted(text, 0, &name);
        }
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) at++;
        if (at >= text.size() || text[at] != '=') fail("a value line needs '=' after the name");
        at++;
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) at++;
        std::string data = text.substr(at);
        if (data == "-") fail("deleting a value is not supported here");
        if (!data.empty() && data[0] == '"') {
            std::string textValue;
            size_t end = quoted(data, 0, &textValue);
            if (data.find_first_not_of(" \t", end) != std::string::npos)
                fail("text after the closing quote");
            // Registry strings are stored with their ending NUL, so "abc" becomes four bytes.
            setValue(name, textValue + std::string(1, '\0'));
            return;
        }
        std::string lower = data;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower.compare(0, 6, "dword:") == 0) {
            std::string digits = data.substr(6);
            if (digits.empty() || digits.size() > 8 ||
                digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
                fail("'" + digits + "' is not a dword of up to 8 hex digits");
            unsigned long number = std::stoul(digits, nullptr, 16);
            std::string bytes;
            // Lowest byte first, as Windows stores a dword: dword:00000102 becomes 02 01 00 00.
            for (int i = 0; i < 4; i++) bytes += static_cast<char>((number >> (8 * i)) & 0xFF);
            setValue(name, bytes);
            return;
        }
        if (lower.compare(0, 4, "hex:") == 0) {
            setValue(name, hexBytes(data.substr(4)));
            return;
        }
        if (lower.compare(0, 4, "hex(") == 0) {
            // For "hex(2):" the bracket is found at index 5, which leaves "2" as the type; without
            // "):" the type stays empty and is refused.
            size_t close = lower.find("):");
            std::string type = close == std::string::npos ? "" : lower.substr(4, close - 4);
            if (type.empty() || type.size() > 8 || type.find_first_not_of("0123456789abcdef") != std::string::npos)
                fail("'" + data.substr(0, 12) + "' is not a hex(TYPE): value");
            unsigned long kind = std::stoul(type, nullptr, 16);
            std::string bytes = hexBytes(data.substr(close + 2));
            // Types 1, 2 and 7 hold text and go through narrowed(); the bytes of other types are
            // stored untouched.
            setValue(name, kind == 2 || kind == 7 || kind == 1 ? narrowed(bytes) : bytes);
            return;
        }
        fail("'" + data.substr(0, 20) + "' is no value (a quoted text, dword:, hex: or hex(TYPE):)");
    }
};

bool isHexValue(const std::string& text) {
    std::string lower = text;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.find("=hex") != std::string::npos;
}

}  // namespace

void loadRegistryFile(const std::string& path, bool wow64, const Narrowing& narrow) {
    // Binary mode keeps the runtime from translating line ends, which would damage UTF-16 text.
    std::ifstream file(path, std::ios::binary);
    if (!file) throw LoadError(path + ": cannot be read");
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    loadRegistryText(bytes, path, wow64, narrow);
}

void loadRegistryText(const std::string& bytes, const std::string& path, bool wow64, const Narrowing& given) {
    const Narrowing narrow = given ? given : Narrowing(narrowUtf16);
    bool unicode = false;
    std::vector<Line> lines = readLines(bytes, path, &unicode, narrow);
    Loader loader;
    loader.path = path;
    loader.wow64 = wow64;
    loader.narrow = narrow;
    size_t index = 0;
    while (index < lines.size() && lines[index].text.empty()) index++;
    std::string header = index < lines.size() ? lines[index].text : "";
    loader.line = index < lines.size() ? lines[index].number : 1;
    if (header == "Windows Registry Editor Version 5.00")
        loader.version5 = true;
    else if (header != "REGEDIT4")
        loader.fail("not a registry file: the first line must be \"REGEDIT4\" or "
                    "\"Windows Registry Editor Version 5.00\"");
    if (unicode && !loader.version5) loader.fail("a REGEDIT4 file is 8-bit, not UTF-16");
    for (index++; index < lines.size(); index++) {
        loader.line = lines[index].number;
        std::string text = lines[index].text;
        // A value's hex list goes on over lines that end in a backslash. Whether the line is
        // one is decided once, on its first line: asking again of the joined text at each
        // line made the load quadratic in the value's length.
        const bool hexValue = isHexValue(text);
        // The joined text "...=hex:01,\" and "  02" becomes "...=hex:01,02". A backslash on the
        // file's last line has nothing to join and stays, so hexBytes() then refuses it.
        while (hexValue && !text.empty() && text.back() == '\\' && index + 1 < lines.size()) {
            text.pop_back();
            std::string next = lines[++index].text;
            // For a blank line the search gives npos, and substr would throw on that; its size
            // gives an empty text instead.
            text += next.substr(next.find_first_not_of(" \t") == std::string::npos
                                    ? next.size()
                                    : next.find_first_not_of(" \t"));
        }
        size_t first = text.find_first_not_of(" \t");
        if (first == std::string::npos || text[first] == ';') continue;
        text = text.substr(first);
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
        if (text[0] == '[')
            loader.openKey(text);
        else if (text[0] == '"' || text[0] == '@')
            loader.value(text);
        else
            loader.fail("neither a key ([...]) nor a value (\"name\"= or @=)");
    }
}

}  // namespace simulator
