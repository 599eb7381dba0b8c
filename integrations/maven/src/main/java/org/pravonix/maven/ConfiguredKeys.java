// Which keys a configuration file sets, read line by line: enough to let a version written
// in the file stand. The tool itself reads and checks the file.
package org.pravonix.maven;

import java.io.File;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.util.HashSet;
import java.util.List;
import java.util.Set;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

final class ConfiguredKeys {
    private static final Pattern TABLE = Pattern.compile("^\\s*\\[\\s*([A-Za-z0-9_-]+)\\s*\\]");
    private static final Pattern KEY = Pattern.compile("^\\s*([A-Za-z0-9_-]+(?:\\s*\\.\\s*[A-Za-z0-9_-]+)?)\\s*=");

    private final Set<String> keys = new HashSet<>();

    private ConfiguredKeys() {}

    /** The keys of the file; none when it cannot be read (the tool then reports it). */
    static ConfiguredKeys read(File file) {
        ConfiguredKeys found = new ConfiguredKeys();
        List<String> lines;
        try {
            lines = Files.readAllLines(file.toPath(), StandardCharsets.UTF_8);
        } catch (IOException | RuntimeException e) {
            return found;
        }
        String table = "";
        for (String line : lines) {
            Matcher header = TABLE.matcher(line);
            if (header.find()) {
                table = header.group(1);
                continue;
            }
            Matcher key = KEY.matcher(line);
            if (key.find()) {
                String name = key.group(1).replaceAll("\\s", "");
                found.keys.add(name.contains(".") && table.isEmpty() ? name : table + "." + name);
            }
        }
        return found;
    }

    boolean has(String table, String key) {
        return keys.contains(table + "." + key);
    }
}
